// Header scan of a 2,000-message mailbox on a local Dovecot: Login, STAT,
// FetchHeader for every message, Quit. Measured in the same run against
//   (a) a minimal sequential client: blocking socket, one command at a time,
//       each reply read to its terminator, the same commands on the wire;
//   (b) Python's poplib doing the same commands.
// Targets: within 1.2x of (a) and faster than (b). Exit status 1 when missed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CDovecotServer.h"
#include "CScanBench.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 2000;
// Rounds alternate between the clients; each client's best round counts, as
// the one least disturbed by whatever else the machine is doing.
constexpr int kRounds = 7;
const char* const kUser = "bench";
const char* const kPassword = "bench-password";

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the seconds taken, or a negative value on failure.
double ScanWithConnection(const CDovecotServer& server) {
    const auto start = Clock::now();
    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    if (!pop3.Login(server.Host(), kUser, kPassword, server.Port()))
        return -1;
    if (!ScanBench::ReadEveryHeader(pop3, kMessages))
        return -1;
    return Seconds(start);
}

// The simplest client that could work.
class CMinimalClient {
public:
    ~CMinimalClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Connect(const std::string& host, int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        return m_fd >= 0 &&
               ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               Read("\r\n");
    }
    bool Command(const std::string& line, const char* terminator) {
        return ::send(m_fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
               Read(terminator);
    }
    const std::string& Reply() const { return m_strReply; }

private:
    bool Read(const std::string& terminator) {
        m_strReply.clear();
        char buffer[65536];
        while (m_strReply.size() < terminator.size() ||
               m_strReply.compare(m_strReply.size() - terminator.size(), terminator.size(),
                                  terminator) != 0) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            m_strReply.append(buffer, static_cast<std::size_t>(got));
        }
        return m_strReply.compare(0, 3, "+OK") == 0;
    }

    int m_fd = -1;
    std::string m_strReply;
};

double ScanMinimally(const CDovecotServer& server) {
    CMinimalClient client;
    return ScanBench::ScanMinimally(client, server.Host(), server.Port(), kUser, kPassword,
                                    kMessages);
}

double ScanWithPoplib(const CDovecotServer& server) {
    return ScanBench::ScanWithPoplib("p = poplib.POP3('" + server.Host() + "', " +
                                         std::to_string(server.Port()) + ", timeout=10)\n",
                                     kUser, kPassword, kMessages, "scan.py");
}

} // namespace

int main() {
    CTestHome home;
    CDovecotServer server;
    CTestMailGenerator generator(11);
    if (!server.AddUser(kUser, kPassword) ||
        !server.DeliverAll(kUser, CTestMailGenerator::Texts(generator.Make(kMessages)))) {
        std::fprintf(stderr, "cannot prepare the mailbox\n");
        return 1;
    }
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }
    // The first login moves the new mail into place and builds the server's
    // indexes; no client should pay for that.
    if (ScanMinimally(server) < 0) {
        std::fprintf(stderr, "the warm-up scan failed\n");
        return 1;
    }
    std::vector<double> ours, minimal, python;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(ScanWithConnection(server));
        minimal.push_back(ScanMinimally(server));
        python.push_back(ScanWithPoplib(server));
        if (ours.back() < 0 || minimal.back() < 0 || python.back() < 0) {
            std::fprintf(stderr, "a scan failed in round %d\n", round + 1);
            return 1;
        }
    }
    const double t = ScanBench::Best(ours), a = ScanBench::Best(minimal),
                 b = ScanBench::Best(python);
    std::printf("header scan of %d messages (best of %d rounds)\n", kMessages, kRounds);
    std::printf("  CPop3Connection : %8.0f messages/s (%.3f s)\n", kMessages / t, t);
    std::printf("  minimal client  : %8.0f messages/s (%.3f s)\n", kMessages / a, a);
    std::printf("  Python poplib   : %8.0f messages/s (%.3f s)\n", kMessages / b, b);
    const bool nearMinimal = t <= 1.2 * a;
    const bool beatsPython = t < b;
    std::printf("  time vs minimal client: %.2fx (target <= 1.20x) %s\n", t / a,
                nearMinimal ? "met" : "MISSED");
    std::printf("  time vs Python poplib : %.2fx (target < 1.00x) %s\n", t / b,
                beatsPython ? "met" : "MISSED");
    return nearMinimal && beatsPython ? 0 : 1;
}
