// The mail check against the bare protocol work it cannot avoid, on a local
// Dovecot in one run:
//   bare scan   login, STAT, TOP and the listed size of every message, QUIT
//   first check a check of 2,000 new messages (DownloadAlways off, default
//               filters, log on): screening, records, log lines, saves
//   re-check    a check of 20,000 messages that are all known already
// Each check is timed against the bare scan of the same mailbox and should
// take at most 1.3 times as long. Each figure is the best of several runs.
//
// Usage: tarnwick_bench_check   (prints the figures, exit 1 when a target is missed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "CBenchWorld.h"
#include "CDovecotServer.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "check/CMailWatcher.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CDialer.h"
#include "services/CMemoryProfileStore.h"
#include "services/CNoOpHost.h"

namespace {

constexpr int kNewMessages = 2000;
constexpr int kKnownMessages = 20000;
constexpr int kRuns = 5;
constexpr double kTarget = 1.3;
const char* const kPassword = "bench";

// The best times of a and b, measured in alternating rounds so that a change
// in the machine's load touches both alike.
std::pair<double, double> BestOfPair(const std::function<void()>& runA,
                                     const std::function<void()>& prepareB,
                                     const std::function<void()>& runB) {
    double bestA = 1e30;
    double bestB = 1e30;
    auto timed = [](const std::function<void()>& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < kRuns; ++i) {
        bestA = std::min(bestA, timed(runA));
        prepareB();
        bestB = std::min(bestB, timed(runB));
    }
    return {bestA, bestB};
}

// What every check must do on the wire, and nothing else.
bool BareScan(const CDovecotServer& server, const std::string& user, int expected) {
    CPop3Connection pop3;
    pop3.SetReplyTimeout(30000);
    if (!pop3.Login(server.Host(), user, kPassword, server.Port()))
        return false;
    std::int32_t count = 0, bytes = 0;
    bool ok = pop3.QueryStat(count, bytes) && count == expected;
    CRawMessage header;
    for (int i = 1; ok && i <= count; ++i) {
        std::uint32_t size = 0;
        ok = pop3.FetchHeader(i, header) && pop3.SizeOf(i, size);
    }
    pop3.Quit();
    return ok;
}

bool Fill(CDovecotServer& server, const std::string& user, int count, unsigned seed) {
    CTestMailGenerator generator(seed);
    return server.AddUser(user, kPassword) &&
           server.DeliverAll(user, CTestMailGenerator::Texts(generator.Make(count)));
}

bool Report(const char* name, int messages, double bare, double check) {
    const double ratio = check / bare;
    const bool met = ratio <= kTarget;
    std::printf("%-12s %6d messages: bare scan %8.1f ms, check %8.1f ms, ratio %.2f "
                "(target <= %.1f) %s\n",
                name, messages, bare * 1000, check * 1000, ratio, kTarget, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main() {
    CTestHome home;
    CDovecotServer server;
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }
    if (!Fill(server, "fresh", kNewMessages, 7) || !Fill(server, "known", kKnownMessages, 11)) {
        std::fprintf(stderr, "cannot fill the mailboxes\n");
        return 1;
    }

    CBenchWorld world;
    CMailWatcher& watcher = world.watcher;
    if (watcher.StartUp() != CMailWatcher::StartUpResult::Ready)
        return 1;
    watcher.Settings().DownloadAlways = 0;
    watcher.Settings().EnableLog = 1;
    watcher.Settings().LogNewMail = 1;
    for (const char* user : {"fresh", "known"}) {
        CPopAccounts* account = watcher.NewAccount();
        account->SetAccountName(user);
        account->SetServer(server.Host());
        account->SetUserName(user);
        account->m_nPort = server.Port();
        account->SetPassword(kPassword);
    }
    CPopAccounts& fresh = *watcher.AccountAt(0);
    CPopAccounts& known = *watcher.AccountAt(1);
    const int freshIndex = 0;
    const int knownIndex = 1;

    bool scanned = true;
    auto nothing = [] {};
    const auto [bareFresh, firstCheck] =
        BestOfPair([&] { scanned = BareScan(server, "fresh", kNewMessages) && scanned; },
                   [&] { fresh.RemoveAllMessages(); }, [&] { watcher.CheckAccount(freshIndex); });
    const bool firstComplete = fresh.MessageCount() > 0 && fresh.m_bError == 0;

    watcher.CheckAccount(knownIndex); // records every message once
    const int knownRecords = known.MessageCount();
    const auto [bareKnown, recheck] =
        BestOfPair([&] { scanned = BareScan(server, "known", kKnownMessages) && scanned; }, nothing,
                   [&] { watcher.CheckAccount(knownIndex); });
    const bool recheckComplete = known.MessageCount() == knownRecords && known.m_bError == 0 &&
                                 !watcher.State().m_bNewMailArrived;

    if (!scanned || !firstComplete || !recheckComplete) {
        std::fprintf(stderr, "a scan or check did not complete (%s)\n",
                     watcher.State().m_strLastMailError.c_str());
        return 1;
    }
    std::printf("first check: %d of %d new messages recorded, %d deleted as spam\n",
                fresh.MessageCount(), kNewMessages, kNewMessages - fresh.MessageCount());
    const bool firstMet = Report("first check", kNewMessages, bareFresh, firstCheck);
    const bool recheckMet = Report("re-check", kKnownMessages, bareKnown, recheck);
    return firstMet && recheckMet ? 0 : 1;
}
