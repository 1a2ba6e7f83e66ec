// The first check of 2,000 new messages with a blacklist of 100,000 entries
// and the domain check on, against the same check with an empty blacklist, on
// a local Dovecot in one run. No entry names a sender of the mailbox, so every
// message is looked up twice (address and domain) and found in neither. The
// blacklist is read from its file before every run with it, as start-up and
// the settings form read it; that load (with the indexing) is timed on its
// own. Target: the check at most 1.2 times the check without the blacklist.
// Each figure is the best of several runs, the two kinds alternating.
//
// Usage: tarnwick_bench_blacklist_check   (exit 1 when the target is missed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "CBenchWorld.h"
#include "CDovecotServer.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "check/CMailWatcher.h"
#include "filter/CFilterEngine.h"
#include "records/CPopAccounts.h"
#include "records/CSafeFile.h"

namespace {

constexpr int kMessages = 2000;
constexpr int kEntries = 100000;
constexpr int kRuns = 5;
constexpr double kTarget = 1.2;
const char* const kPassword = "bench";

// Addresses and domains as a real list holds them: every tenth entry a
// domain with its at sign, the rest whole addresses, about 27 bytes a line.
std::string MakeBlacklist() {
    std::mt19937 random(30);
    const char* const tlds[] = {"net", "info", "biz", "ru", "cn", "top"};
    auto word = [&](int length) {
        std::string w;
        for (int i = 0; i < length; ++i)
            w.push_back(static_cast<char>('a' + random() % 26));
        return w;
    };
    std::string text;
    for (int i = 0; i < kEntries; ++i) {
        const std::string domain = word(6 + random() % 6) + "." + tlds[random() % 6];
        text += (i % 10 == 0 ? "@" + domain : word(5 + random() % 8) + "@" + domain) + "\r\n";
    }
    return text;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    CTestMailGenerator generator(7);
    if (!server.AddUser("fresh", kPassword) ||
        !server.DeliverAll("fresh", CTestMailGenerator::Texts(generator.Make(kMessages)))) {
        std::fprintf(stderr, "cannot fill the mailbox\n");
        return 1;
    }

    CBenchWorld world;
    CMailWatcher& watcher = world.watcher;
    if (watcher.StartUp() != CMailWatcher::StartUpResult::Ready)
        return 1;
    watcher.Settings().DownloadAlways = 0;
    watcher.Settings().BlacklistCheck = 1;
    watcher.Settings().BlacklistDomainCheck = 1;
    CPopAccounts* account = watcher.NewAccount();
    account->SetAccountName("fresh");
    account->SetServer(server.Host());
    account->SetUserName("fresh");
    account->m_nPort = server.Port();
    account->SetPassword(kPassword);

    const std::string blacklist = MakeBlacklist();
    const std::string listPath = watcher.DataFolder() + CFilterEngine::kBlacklistFile;
    const std::string noList = watcher.DataFolder() + "missing/";
    double bestPlain = 1e30;
    double bestListed = 1e30;
    double bestLoad = 1e30;
    int plainRecords = -1;
    int listedRecords = -1;
    for (int run = 0; run < kRuns; ++run) {
        account->RemoveAllMessages();
        watcher.Engine().LoadBlacklist(noList);
        auto start = std::chrono::steady_clock::now();
        watcher.CheckAccount(0);
        bestPlain = std::min(bestPlain, Seconds(start));
        plainRecords = account->MessageCount();

        if (!CSafeFile::Write(listPath, blacklist, error)) {
            std::fprintf(stderr, "cannot write the blacklist: %s\n", error.c_str());
            return 1;
        }
        start = std::chrono::steady_clock::now();
        watcher.Engine().LoadBlacklist(watcher.DataFolder());
        bestLoad = std::min(bestLoad, Seconds(start));
        if (watcher.Engine().Blacklist() != blacklist)
            return 1;
        account->RemoveAllMessages();
        start = std::chrono::steady_clock::now();
        watcher.CheckAccount(0);
        bestListed = std::min(bestListed, Seconds(start));
        listedRecords = account->MessageCount();
    }
    if (plainRecords != kMessages || listedRecords != kMessages || account->m_bError != 0) {
        std::fprintf(stderr, "a check did not record every message (%d, %d: %s)\n", plainRecords,
                     listedRecords, watcher.State().m_strLastMailError.c_str());
        return 1;
    }
    const double ratio = bestListed / bestPlain;
    const bool met = ratio <= kTarget;
    std::printf("first check %d messages, blacklist of %d entries (%zu bytes), domain check on:\n"
                "  without blacklist %8.1f ms, with it %8.1f ms, ratio %.2f "
                "(target <= %.1f) %s\n"
                "  loading the blacklist file (read, decoded, indexed) %.1f ms\n",
                kMessages, kEntries, blacklist.size(), bestPlain * 1000, bestListed * 1000, ratio,
                kTarget, met ? "met" : "MISSED", bestLoad * 1000);
    return met ? 0 : 1;
}
