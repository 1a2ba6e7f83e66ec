// The re-check of a mailbox whose messages are all known, over TLS from the
// first byte against the same re-check in plain text, on a local Dovecot
// (no delay) in one run, at 200 and 2,000 messages. The check verifies the
// server's certificate against the system's authorities: the system's
// bundle and certificate folder, with the test authority added to a copy of
// the bundle. A third run checks with the certificate pinned.
// Target: TLS at most 1.2x plain. Each figure is the best of several runs,
// the kinds alternating.
//
// Usage: tarnwick_bench_tls_recheck   (exit 1 when a target is missed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CBenchWorld.h"
#include "CDovecotServer.h"
#include "CTestCertificates.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "check/CCertificateTrust.h"
#include "check/CMailWatcher.h"
#include "records/CPopAccounts.h"

namespace {

constexpr int kRuns = 9;
constexpr double kTarget = 1.2;
const char* const kPassword = "bench";

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    CTestHome home;
    CTestCertificates certificates;
    std::string error;
    if (!certificates.Make(error)) {
        std::fprintf(stderr, "cannot make the certificates: %s\n", error.c_str());
        return 1;
    }
    // The system's bundle as a system holds it, and the test authority.
    const std::string bundle = home.Root() + "/bundle.pem";
    {
        std::ofstream out(bundle, std::ios::binary);
        out << std::ifstream("/etc/ssl/certs/ca-certificates.crt", std::ios::binary).rdbuf();
        out << std::ifstream(certificates.AuthorityFile(), std::ios::binary).rdbuf();
    }
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    ::setenv("SSL_CERT_DIR", "/etc/ssl/certs", 1);
    CDovecotServer server;
    server.EnableTls(certificates.CertificateFile(CTestCertificates::Kind::Valid),
                     certificates.KeyFile());
    const int sizes[] = {200, 2000};
    for (const int count : sizes) {
        const std::string user = "box" + std::to_string(count);
        CTestMailGenerator generator(static_cast<unsigned>(count));
        if (!server.AddUser(user, kPassword) ||
            !server.DeliverAll(user, CTestMailGenerator::Texts(generator.Make(count)))) {
            std::fprintf(stderr, "cannot fill the mailboxes\n");
            return 1;
        }
    }
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }

    CBenchWorld world;
    CMailWatcher& watcher = world.watcher;
    if (watcher.StartUp() != CMailWatcher::StartUpResult::Ready)
        return 1;
    const std::string pin = certificates.Fingerprint(CTestCertificates::Kind::Valid);
    bool met = true;
    for (const int count : sizes) {
        // Three accounts on one mailbox: plain, TLS verified, TLS pinned.
        const std::string user = "box" + std::to_string(count);
        const int first = watcher.AccountCount();
        for (int kind = 0; kind < 3; ++kind) {
            CPopAccounts* account = watcher.NewAccount();
            account->SetAccountName(user + "-" + std::to_string(kind));
            // The pinned one by the other name the certificate bears, since a
            // pin is kept per server name and port.
            account->SetServer(kind == 2 ? "localhost" : "127.0.0.1");
            account->SetUserName(user);
            account->SetPassword(kPassword);
            account->m_nSecurity =
                kind == 0 ? CPopAccounts::SECURITY_NONE : CPopAccounts::SECURITY_TLS;
            account->m_nPort = kind == 0 ? server.Port() : server.TlsPort();
        }
        if (!watcher.CertificateTrust().Trust("localhost", server.TlsPort(), pin)) {
            std::fprintf(stderr, "cannot pin the certificate\n");
            return 1;
        }
        for (int kind = 0; kind < 3; ++kind)
            watcher.CheckAccount(first + kind); // records every message
        double best[3] = {1e30, 1e30, 1e30};
        for (int run = 0; run < kRuns; ++run) {
            for (int kind = 0; kind < 3; ++kind) {
                const auto start = std::chrono::steady_clock::now();
                watcher.CheckAccount(first + kind);
                best[kind] = std::min(best[kind], Seconds(start));
            }
        }
        for (int kind = 0; kind < 3; ++kind) {
            const CPopAccounts& account = *watcher.AccountAt(first + kind);
            if (account.MessageCount() != count || account.m_bError != 0) {
                std::fprintf(stderr, "a re-check did not complete (%s)\n",
                             account.GetError().c_str());
                return 1;
            }
        }
        const double ratio = best[1] / best[0];
        const bool thisMet = ratio <= kTarget;
        met = met && thisMet;
        std::printf("re-check %5d messages: plain %7.2f ms, TLS %7.2f ms, ratio %.2f "
                    "(target <= %.1f) %s; TLS pinned %7.2f ms, ratio %.2f\n",
                    count, best[0] * 1000, best[1] * 1000, ratio, kTarget,
                    thisMet ? "met" : "MISSED", best[2] * 1000, best[2] / best[0]);
    }
    return met ? 0 : 1;
}
