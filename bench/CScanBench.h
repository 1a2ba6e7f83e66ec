#pragma once

// What the header-scan benchmarks share: the scan a minimal client makes
// (the check's commands, one at a time), the same scan by Python's poplib,
// and the best of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"

namespace ScanBench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double Best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// After a login on `pop3`: STAT (which must count `messages`), a TOP for
// each message and QUIT, as the check's one-at-a-time scan reads headers.
// False when a step failed.
inline bool ReadEveryHeader(CPop3Connection& pop3, int messages) {
    std::int32_t count = 0, size = 0;
    if (!pop3.QueryStat(count, size) || count != messages)
        return false;
    CRawMessage header;
    for (int number = 1; number <= count; ++number) {
        if (!pop3.FetchHeader(number, header))
            return false;
    }
    return pop3.Quit();
}

// USER, PASS, STAT twice, LIST, a TOP for each of `messages`, QUIT, one
// command at a time on `client` (anything with Connect(host, port) and
// Command(text, terminator)). The seconds it took; -1 when a step failed.
template <typename Client>
double ScanMinimally(Client& client, const std::string& host, int port, const std::string& user,
                     const std::string& password, int messages) {
    const auto start = Clock::now();
    if (!client.Connect(host, port) || !client.Command("USER " + user + "\r\n", "\r\n") ||
        !client.Command("PASS " + password + "\r\n", "\r\n") ||
        !client.Command("STAT\r\n", "\r\n") || !client.Command("STAT\r\n", "\r\n") ||
        !client.Command("LIST\r\n", "\r\n.\r\n"))
        return -1;
    for (int number = 1; number <= messages; ++number) {
        if (!client.Command("TOP " + std::to_string(number) + " 0\r\n", "\r\n.\r\n"))
            return -1;
    }
    if (!client.Command("QUIT\r\n", "\r\n"))
        return -1;
    return Seconds(start);
}

// The same scan by Python's poplib, which times itself so that its start-up
// is not counted. `setup` is Python that leaves the connection in `p` (e.g.
// "p = poplib.POP3('127.0.0.1', 110, timeout=10)\n"); the script is kept as
// $HOME/`name`. The seconds; -1 when it failed or saw another count.
inline double ScanWithPoplib(const std::string& setup, const std::string& user,
                             const std::string& password, int messages, const std::string& name) {
    const std::string script = "import poplib, ssl, time\n"
                               "t = time.perf_counter()\n" +
                               setup + "p.user('" + user + "')\np.pass_('" + password +
                               "')\n"
                               "count = p.stat()[0]\n"
                               "p.stat()\np.list()\n"
                               "for n in range(1, count + 1):\n    p.top(n, 0)\n"
                               "p.quit()\n"
                               "print(time.perf_counter() - t if count == " +
                               std::to_string(messages) + " else -1)\n";
    const std::string path = std::string(std::getenv("HOME")) + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), file);
        std::fclose(file);
    } else {
        return -1;
    }
    FILE* pipe = ::popen(("python3 '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::atof(line) : -1;
}

} // namespace ScanBench
