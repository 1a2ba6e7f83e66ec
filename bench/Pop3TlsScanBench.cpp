// Header scan of a 2,000-message mailbox on a local Dovecot over TLS, done
// as the check does it: Login, CAPA, and with PIPELINING (which Dovecot
// lists) STAT, STAT, LIST and every TOP through CPop3Pipeline, then Quit.
// Measured in the same run against
//   (a) the same scan by CPop3Connection in plain text;
//   (b) Python's poplib.POP3_SSL doing the same commands, verifying the
//       certificate as we do;
//   (c) for reference, the simplest TLS client: a blocking socket under a
//       blocking OpenSSL stream, the same commands on the wire. What it
//       loses against plain text is the server's cost of TLS (Dovecot's
//       login process carries every encrypted byte to the POP3 process and
//       back), which no client can save while it sends one command at a time.
// The same scan one command at a time (FetchHeader for every message) is
// shown too, in plain text and over TLS: there each command waits for the
// server's round trip, and the TLS one pays Dovecot's hop through its login
// process every time, as (c) does.
// Targets: the check's TLS scan within 1.3x of its plain-text scan and faster
// than (b). Exit status 1 when missed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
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
#include "CTestCertificates.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "pop3/CRawMessage.h"

namespace {

using Clock = std::chrono::steady_clock;
using Security = CPop3Connection::Security;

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
double Scan(const CDovecotServer& server, Security security) {
    const auto start = Clock::now();
    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    pop3.SetSecurity(security);
    const int port = security == Security::Tls ? server.TlsPort() : server.Port();
    if (!pop3.Login(server.Host(), kUser, kPassword, port))
        return -1;
    if ((security == Security::None) == pop3.IsEncrypted())
        return -1;
    if (!ScanBench::ReadEveryHeader(pop3, kMessages))
        return -1;
    return Seconds(start);
}

// The scan as the check does it.
double ScanPipelined(const CDovecotServer& server, Security security) {
    using Kind = CPop3Pipeline::Kind;
    const auto start = Clock::now();
    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    pop3.SetSecurity(security);
    const int port = security == Security::Tls ? server.TlsPort() : server.Port();
    if (!pop3.Login(server.Host(), kUser, kPassword, port) || !pop3.QueryCapabilities() ||
        !pop3.Capabilities().Has("PIPELINING"))
        return -1;
    {
        CPop3Pipeline pipeline(pop3, true);
        pipeline.Queue(Kind::Stat);
        pipeline.Queue(Kind::SizeStat);
        pipeline.Queue(Kind::List);
        std::int32_t count = 0, size = 0;
        if (!pipeline.ReadStat(count, size) || count != kMessages)
            return -1;
        for (int number = 1; number <= count; ++number)
            pipeline.Queue(Kind::Top, number);
        if (!pipeline.ReadSizeStat() || !pipeline.ReadList())
            return -1;
        CRawMessage header;
        for (int number = 1; number <= count; ++number) {
            if (!pipeline.ReadText(header))
                return -1;
        }
    }
    if (!pop3.Quit())
        return -1;
    return Seconds(start);
}

// The simplest TLS client that could work.
class CMinimalTlsClient {
public:
    ~CMinimalTlsClient() {
        if (m_pSsl)
            SSL_free(m_pSsl);
        if (m_pContext)
            SSL_CTX_free(m_pContext);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Connect(const std::string& host, int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        // As ours: a command is not held back to merge with the next.
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_pContext = SSL_CTX_new(TLS_client_method());
        if (!m_pContext || SSL_CTX_set_default_verify_paths(m_pContext) != 1)
            return false;
        SSL_CTX_set_verify(m_pContext, SSL_VERIFY_PEER, nullptr);
        m_pSsl = SSL_new(m_pContext);
        return m_pSsl && SSL_set_fd(m_pSsl, m_fd) == 1 && SSL_set1_host(m_pSsl, host.c_str()) &&
               SSL_connect(m_pSsl) == 1 && Read("\r\n");
    }
    bool Command(const std::string& line, const char* terminator) {
        return SSL_write(m_pSsl, line.data(), static_cast<int>(line.size())) ==
                   static_cast<int>(line.size()) &&
               Read(terminator);
    }

private:
    bool Read(const std::string& terminator) {
        m_strReply.clear();
        char buffer[65536];
        while (m_strReply.size() < terminator.size() ||
               m_strReply.compare(m_strReply.size() - terminator.size(), terminator.size(),
                                  terminator) != 0) {
            const int got = SSL_read(m_pSsl, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_strReply.append(buffer, static_cast<std::size_t>(got));
        }
        return m_strReply.compare(0, 3, "+OK") == 0;
    }

    int m_fd = -1;
    SSL_CTX* m_pContext = nullptr;
    SSL* m_pSsl = nullptr;
    std::string m_strReply;
};

double ScanMinimally(const CDovecotServer& server) {
    CMinimalTlsClient client;
    return ScanBench::ScanMinimally(client, server.Host(), server.TlsPort(), kUser, kPassword,
                                    kMessages);
}

double ScanWithPoplib(const CDovecotServer& server, const std::string& authority) {
    return ScanBench::ScanWithPoplib(
        "c = ssl.create_default_context(cafile='" + authority + "')\np = poplib.POP3_SSL('" +
            server.Host() + "', " + std::to_string(server.TlsPort()) + ", timeout=10, context=c)\n",
        kUser, kPassword, kMessages, "scan-tls.py");
}

} // namespace

int main() {
    CTestHome home;
    CTestCertificates certificates;
    std::string error;
    if (!certificates.Make(error)) {
        std::fprintf(stderr, "cannot make the test certificates: %s\n", error.c_str());
        return 1;
    }
    certificates.UseAsTrustStore();
    CDovecotServer server;
    server.EnableTls(certificates.CertificateFile(CTestCertificates::Kind::Valid),
                     certificates.KeyFile());
    CTestMailGenerator generator(11);
    if (!server.AddUser(kUser, kPassword) ||
        !server.DeliverAll(kUser, CTestMailGenerator::Texts(generator.Make(kMessages)))) {
        std::fprintf(stderr, "cannot prepare the mailbox\n");
        return 1;
    }
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }
    // The first login moves the new mail into place and builds the server's
    // indexes; no client should pay for that.
    if (Scan(server, Security::None) < 0) {
        std::fprintf(stderr, "the warm-up scan failed\n");
        return 1;
    }
    std::vector<double> plain, tls, python, minimal, serialPlain, serialTls;
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(ScanPipelined(server, Security::None));
        tls.push_back(ScanPipelined(server, Security::Tls));
        serialPlain.push_back(Scan(server, Security::None));
        serialTls.push_back(Scan(server, Security::Tls));
        python.push_back(ScanWithPoplib(server, certificates.AuthorityFile()));
        minimal.push_back(ScanMinimally(server));
        if (plain.back() < 0 || tls.back() < 0 || python.back() < 0 || minimal.back() < 0 ||
            serialPlain.back() < 0 || serialTls.back() < 0) {
            std::fprintf(stderr, "a scan failed in round %d\n", round + 1);
            return 1;
        }
    }
    const double p = ScanBench::Best(plain), t = ScanBench::Best(tls), b = ScanBench::Best(python),
                 m = ScanBench::Best(minimal);
    const double sp = ScanBench::Best(serialPlain), st = ScanBench::Best(serialTls);
    std::printf("header scan of %d messages over TLS (best of %d rounds)\n", kMessages, kRounds);
    std::printf("  the check's scan, SSL/TLS : %8.0f messages/s (%.3f s)\n", kMessages / t, t);
    std::printf("  the check's scan, plain   : %8.0f messages/s (%.3f s)\n", kMessages / p, p);
    std::printf("  one at a time, SSL/TLS    : %8.0f messages/s (%.3f s), %.2fx plain text\n",
                kMessages / st, st, st / sp);
    std::printf("  one at a time, plain      : %8.0f messages/s (%.3f s)\n", kMessages / sp, sp);
    std::printf("  Python poplib.POP3_SSL    : %8.0f messages/s (%.3f s)\n", kMessages / b, b);
    std::printf("  minimal TLS client        : %8.0f messages/s (%.3f s), %.2fx plain text one "
                "at a time\n",
                kMessages / m, m, m / sp);
    const bool nearPlain = t <= 1.3 * p;
    const bool beatsPython = t < b;
    std::printf("  TLS vs plain text     : %.2fx (target <= 1.30x) %s\n", t / p,
                nearPlain ? "met" : "MISSED");
    std::printf("  TLS vs Python poplib  : %.2fx (target < 1.00x) %s\n", t / b,
                beatsPython ? "met" : "MISSED");
    return nearPlain && beatsPython ? 0 : 1;
}
