// A re-check from the command line of a mailbox whose every message is known
// already, at 20,000 and 200,000 messages on a local Dovecot, straight and
// through a relay that makes each round trip 50 ms, against the least a
// client with unique ids must do in the same run:
//   uidl floor   login, UIDL, LIST, QUIT, one command at a time
//   re-check     `tarnwick-cli check` as a user runs it: start, read the
//                data file, check, save, end
// The records come from a first check in this process (default settings:
// texts downloaded). Target: the re-check of 200,000 records at most 1.5x the
// floor at both round trips. Each figure is the best of a few runs, the two
// kinds alternating. The command's peak memory and whether the data file was
// rewritten are shown too (a re-check that changes nothing leaves it alone).
//
// Usage: tarnwick_bench_recheck [MESSAGES...]   (default 20000 200000)
#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CBenchWorld.h"
#include "CDelayProxy.h"
#include "CDovecotServer.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "check/CMailWatcher.h"
#include "records/CPopAccounts.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr double kTarget = 1.5;
constexpr int kRoundTripsMs[] = {0, 50};
const char* const kPassword = "bench";

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A blocking client that counts replies by their terminators.
class CFloorClient {
public:
    ~CFloorClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Connect(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        return m_fd >= 0 &&
               ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               Reply(false);
    }
    bool Command(const std::string& line, bool multiLine) {
        return ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(line.size()) &&
               Reply(multiLine);
    }

private:
    bool Reply(bool multiLine) {
        const char* end = multiLine ? "\r\n.\r\n" : "\r\n";
        const std::size_t length = std::char_traits<char>::length(end);
        std::size_t from = 0;
        for (;;) {
            const std::size_t found = m_strData.find(end, from, length);
            if (found != std::string::npos) {
                const bool ok = m_strData.compare(0, 3, "+OK") == 0;
                m_strData.erase(0, found + length);
                return ok;
            }
            from = m_strData.size() > length ? m_strData.size() - length : 0;
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            m_strData.append(buffer, static_cast<std::size_t>(got));
        }
    }

    int m_fd = -1;
    std::string m_strData;
};

bool UidlFloor(int port, const std::string& user) {
    CFloorClient client;
    return client.Connect(port) && client.Command("USER " + user + "\r\n", false) &&
           client.Command(std::string("PASS ") + kPassword + "\r\n", false) &&
           client.Command("UIDL\r\n", true) && client.Command("LIST\r\n", true) &&
           client.Command("QUIT\r\n", false);
}

// Runs tarnwick-cli with the arguments, its output thrown away; its exit
// status, and its peak memory in kB.
int RunCli(const std::vector<std::string>& args, long& peakKb) {
    // TARNWICK_BENCH_WRAP puts a program before the command (strace, perf,
    // /usr/bin/time), its words split at blanks, to see where a re-check's
    // time goes. Its figures then include the wrapper's cost.
    std::vector<std::string> words;
    if (const char* wrap = std::getenv("TARNWICK_BENCH_WRAP")) {
        std::string word;
        for (const char* c = wrap;; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                if (*c == '\0')
                    break;
            } else {
                word += *c;
            }
        }
    }
    words.push_back(TARNWICK_CLI_PATH);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // A fork, not a spawn: a spawned child shares this process's memory
    // until its exec and inherits its peak; a forked one starts from what
    // this process holds now.
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // The peak counts what this process held at the fork too: the first
    // check's memory is given back before the runs.
    peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Points the data file's one account at `port` (a save of the records as
// they are, with that port).
bool PointAccountAt(int port) {
    CBenchWorld world;
    CMailWatcher& watcher = world.watcher;
    if (watcher.StartUp() != CMailWatcher::StartUpResult::Ready || watcher.AccountCount() != 1)
        return false;
    CPopAccounts* account = watcher.AccountAt(0);
    if (account->m_nPort == port)
        return true;
    account->m_nPort = port;
    return watcher.SaveMailData();
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {20000, 200000};

    CTestHome home;
    CDovecotServer server;
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }
    bool met = true;
    for (const int count : sizes) {
        const std::string user = "box" + std::to_string(count);
        auto start = Clock::now();
        CTestMailGenerator generator(static_cast<unsigned>(count));
        if (!server.AddUser(user, kPassword) ||
            !server.DeliverAll(user, CTestMailGenerator::Texts(generator.Make(count)))) {
            std::fprintf(stderr, "cannot fill the mailbox\n");
            return 1;
        }
        std::printf("%d messages delivered in %.1f s\n", count, Since(start));

        // The first check, in this process: the account and every record.
        std::string dataFile;
        {
            CBenchWorld world;
            CMailWatcher& watcher = world.watcher;
            if (watcher.StartUp() != CMailWatcher::StartUpResult::Ready)
                return 1;
            while (watcher.AccountCount() > 0)
                watcher.RemoveAccount(0);
            CPopAccounts* account = watcher.NewAccount();
            account->SetAccountName(user);
            account->SetServer(server.Host());
            account->SetUserName(user);
            account->m_nPort = server.Port();
            account->SetPassword(kPassword);
            start = Clock::now();
            watcher.CheckAccount(0);
            if (account->MessageCount() != count || account->m_bError) {
                std::fprintf(stderr, "the first check recorded %d of %d (%s)\n",
                             account->MessageCount(), count,
                             watcher.State().m_strLastMailError.c_str());
                return 1;
            }
            dataFile = watcher.DataFile();
            std::printf("first check in %.1f s\n", Since(start));
        }
        ::malloc_trim(0);
        struct stat info {};
        ::stat(dataFile.c_str(), &info);

        for (const int roundTripMs : kRoundTripsMs) {
            // The account in the data file goes to the server through the
            // relay, or straight.
            CDelayProxy proxy;
            int port = server.Port();
            if (roundTripMs > 0) {
                if (!proxy.Start(server.Host(), server.Port(), roundTripMs / 2, error)) {
                    std::fprintf(stderr, "cannot start the relay: %s\n", error.c_str());
                    return 1;
                }
                port = proxy.Port();
            }
            if (!PointAccountAt(port))
                return 1;
            double floor = 1e30;
            double recheck = 1e30;
            long peakKb = 0;
            bool ok = true;
            const ino_t before = InodeOf(dataFile);
            for (int run = 0; run < kRuns; ++run) {
                start = Clock::now();
                ok = UidlFloor(port, user) && ok;
                floor = std::min(floor, Since(start));
                start = Clock::now();
                long peak = 0;
                ok = RunCli({"check"}, peak) == 0 && ok;
                recheck = std::min(recheck, Since(start));
                peakKb = std::max(peakKb, peak);
            }
            if (!ok) {
                std::fprintf(stderr, "a floor run or a re-check failed\n");
                return 1;
            }
            const double ratio = recheck / floor;
            const bool hasTarget = count >= 200000;
            const bool thisMet = !hasTarget || ratio <= kTarget;
            met = met && thisMet;
            std::printf("re-check %6d records (data file %.1f MB), %2d ms round trip: uidl floor "
                        "%7.1f ms, tarnwick-cli check %7.1f ms, ratio %.2f",
                        count, static_cast<double>(info.st_size) / 1e6, roundTripMs, floor * 1000,
                        recheck * 1000, ratio);
            if (hasTarget)
                std::printf(" (target <= %.1f) %s", kTarget, thisMet ? "met" : "MISSED");
            std::printf("\n  peak memory of the command %.1f MB; data file %s\n",
                        static_cast<double>(peakKb) / 1024.0,
                        InodeOf(dataFile) == before ? "left alone" : "REWRITTEN");
        }
        std::remove(dataFile.c_str());
    }
    return met ? 0 : 1;
}
