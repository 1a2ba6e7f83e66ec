// check: the check of all mailboxes, or of one, exactly as the tray program
// runs it (dial rules included), with its status texts on standard error and
// its report and summary on standard output.
#include <chrono>
#include <cstdio>

#include "CCliCommand.h"
#include "CCliProgress.h"
#include "CCliSession.h"
#include "CCliText.h"
#include "check/CCertificateTrust.h"
#include "check/CMailWatcher.h"
#include "records/CPopAccounts.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialRules.h"
#include "services/CStatusText.h"

namespace {
// The connection monitor as the tray program runs it: once before the check,
// so the dial rules know whether a connection is up, and then at the check's
// checkpoints at most once a poll interval, and at once after a dial of this
// check, so that the line the check brought up is seen and taken down again.
class CCheckMonitor {
public:
    explicit CCheckMonitor(CCliSession& session)
        : m_session(session), m_monitor(session.Dialer(), session.Watcher().DialRules()) {}

    void Start() {
        CMailWatcher& watcher = m_session.Watcher();
        // Start-up has already tested for the dial-up library.
        if (watcher.DialRules().m_bRasMissing || watcher.Settings().UseDun != 1)
            return;
        m_monitor.StartMonitor();
        Poll();
        m_session.Host().m_onCheckpoint = [this] { OnCheckpoint(); };
    }
    ~CCheckMonitor() { m_session.Host().m_onCheckpoint = nullptr; }
    CCheckMonitor(const CCheckMonitor&) = delete;
    CCheckMonitor& operator=(const CCheckMonitor&) = delete;

private:
    void OnCheckpoint() {
        const bool bDialled = !m_session.Watcher().DialRules().m_hRasConn.empty();
        const bool bFirstAfterDial = bDialled && !m_bPolledAfterDial;
        m_bPolledAfterDial = bDialled;
        const auto now = std::chrono::steady_clock::now();
        if (bFirstAfterDial ||
            now - m_lastPoll >= std::chrono::milliseconds(CConnectionMonitor::kPollIntervalMs))
            Poll();
    }
    void Poll() {
        m_lastPoll = std::chrono::steady_clock::now();
        m_monitor.Poll();
    }

    CCliSession& m_session;
    CConnectionMonitor m_monitor;
    std::chrono::steady_clock::time_point m_lastPoll;
    bool m_bPolledAfterDial = false;
};

int RunCheck(CCliSession& session, const CCommandLine& args) {
    // The first mailbox is logged in to while the records load; Ctrl-C
    // cancels that login as it cancels any other.
    const bool loginAhead = !args.Has("mailbox");
    if (loginAhead) {
        session.Watcher().LogInAheadOfLoad();
        CCliHost::CatchInterrupt();
    }
    if (!session.Open(true))
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    int index = -1;
    if (args.Has("mailbox")) {
        index = session.FindAccount(args.Value("mailbox"));
        if (index < 0)
            return EXIT_BAD;
    }
    CCheckMonitor monitor(session);
    monitor.Start();
    if (!loginAhead)
        CCliHost::CatchInterrupt();
    const int fileErrorsBefore = session.Host().FileErrors();
    const bool quiet = args.Has("quiet");
    {
        CCliProgress progress(CCliProgress::ModeFor(quiet, stderr), stderr);
        session.Host().SetProgress(&progress, &watcher.State());
        if (index < 0)
            watcher.CheckAll();
        else
            watcher.CheckAccount(index);
        session.Host().SetProgress(nullptr, nullptr);
    }

    const CWatcherState& state = watcher.State();
    // "Out of memory" has been shown; nothing was saved, and the report of
    // an unfinished check would be taken for a finished one.
    if (state.m_bOutOfMemory)
        return EXIT_BAD;
    // A check that ran always leaves its report heading; none means the dial
    // rules stopped it before any mailbox was contacted.
    if (state.m_strCheckReport.empty() && !state.m_bGeneralError) {
        CCliSession::Fail("the check did not run: dial-up is chosen with \"never dial\" and "
                          "no connection is up");
        return EXIT_CHECK_FAILED;
    }
    if (!quiet)
        std::fputs(CCliText::ToUnixLines(state.m_strCheckReport).c_str(), stdout);
    std::printf("%s\n", watcher.Status().SummaryText(watcher.Accounts()).c_str());
    std::fflush(stdout);
    if (state.m_bGeneralError) {
        CCliSession::Fail("dialling failed: " + state.m_strGeneralError);
        return EXIT_CHECK_FAILED;
    }
    // Each mailbox that failed, with the reason the tree's tooltip shows.
    for (int i = 0; i < watcher.AccountCount(); ++i) {
        const CPopAccounts& account = *watcher.AccountAt(i);
        if (account.m_bError == 0)
            continue;
        const std::string reason = account.GetError().empty()
                                       ? std::string("the server gave no reason")
                                       : account.GetError();
        CCliSession::Fail("mailbox " + CCliText::ForTerminal(account.GetAccountName()) +
                          " failed: " + CCliText::ForTerminal(reason));
        session.SuggestTrust(i);
    }
    // A mailbox its server lets be checked only now and then is no failure.
    for (const std::string& skipped : state.m_arrSkipped)
        std::fprintf(stderr, "tarnwick-cli: not checked: %s\n",
                     CCliText::ForTerminal(skipped).c_str());
    if (session.Host().FileErrors() != fileErrorsBefore)
        return EXIT_BAD;
    // What a cancelled check did not reach is neither new nor gone.
    if (state.m_bCancelled) {
        CCliSession::Fail("the check was cancelled");
        return EXIT_CHECK_FAILED;
    }
    return state.m_nErrorTotal > 0 ? EXIT_CHECK_FAILED : EXIT_OK;
}
} // namespace

void AddCheckCommands(std::vector<CCliCommand>& table) {
    table.push_back(
        {"check",
         "",
         "check [--mailbox NAME] [--quiet]",
         "check all mailboxes, or one, for new mail",
         "Checks every mailbox in list order, or only the named one, as the tray "
         "program does: the dial rules, the spam checks, the deletions and "
         "downloads that marks ask for, the activity log, and the data and filter "
         "files saved at the end. On a terminal one progress line on standard "
         "error shows the mailbox and the message being read; elsewhere each "
         "status text is printed once. The check report and the summary go to "
         "standard output; with --quiet only the summary and errors are printed. Sound, the "
         "e-mail client and windows are never started. Ctrl-C stops the check at "
         "its next checkpoint when the Progress setting is on; a second Ctrl-C "
         "ends it at once. Exit status 1 when "
         "a mailbox failed, dialling failed or the check was cancelled.",
         {{"mailbox", true}, {"quiet", false}},
         0,
         0,
         true,
         RunCheck});
}
