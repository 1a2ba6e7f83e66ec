#include "CCheckCycle.h"

#include <cstdio>
#include <functional>
#include <new>

#include "CCertificateTrust.h"
#include "CLoginSecret.h"
#include "CMailWatcher.h"
#include "CMessageProcessor.h"
#include "CPipelinedPass.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "records/CSecureWipe.h"
#include "services/CClock.h"
#include "services/CMailboxSignIn.h"
#include "services/CWatcherHost.h"

namespace {

// Indexed by tm_mon, which counts from 0, so 2 gives March; the heading stays English whatever the
// locale.
const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};

// The wait hooks of the POP3 client and the dial rules for as long as the
// object lives.
class CWaitHooks {
public:
    // The hook goes to two owners, so the first call copies it and only the last may move it.
    CWaitHooks(CMailWatcher& watcher, std::function<bool()> hook) : m_watcher(watcher) {
        m_watcher.Pop3().SetWaitHook(hook);
        m_watcher.DialRules().SetWaitHook(std::move(hook));
    }
    // The hook holds a pointer to the check cycle. Clearing it here covers early returns and
    // exceptions too, so neither owner can call it after the check.
    ~CWaitHooks() {
        m_watcher.Pop3().SetWaitHook({});
        m_watcher.DialRules().SetWaitHook({});
    }
    CWaitHooks(const CWaitHooks&) = delete;
    CWaitHooks& operator=(const CWaitHooks&) = delete;

private:
    CMailWatcher& m_watcher;
};
} // namespace

std::string CCheckCycle::ReportHeading(std::time_t now) {
    std::tm local{};
    ::localtime_r(&now, &local);
    // The longest month and a four-digit year make 48 characters with the line ends, so the text
    // fits.
    char text[96];
    std::snprintf(text, sizeof text, "Message Report - %s %02d, %04d %02d:%02d:%02d\r\n\r\n",
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

std::string CCheckCycle::ReportLine(const std::string& accountName, int newMessages) {
    return accountName + " " + std::to_string(newMessages) + " new message(s)\r\n";
}

void CCheckCycle::CheckAllMailboxes() {
    Run(0, m_watcher.AccountCount(), true);
}

void CCheckCycle::CheckAccount(int index) {
    if (index < 0 || index >= m_watcher.AccountCount())
        return;
    // The range excludes its end, so index 2 runs as 2 to 3 and visits one mailbox.
    Run(index, index + 1, false);
}

void CCheckCycle::Run(int first, int last, bool all) {
    // Cleared first, so that a set flag afterwards speaks of this check and not of an earlier one.
    m_watcher.State().m_bOutOfMemory = false;
    try {
        RunCheck(first, last, all);
    } catch (const std::bad_alloc&) {
        // The unwinding has already destroyed the wait hooks, so the Quit in here runs without
        // them.
        EndOutOfMemory();
    }
}

void CCheckCycle::EndOutOfMemory() {
    // Nothing is saved: the files keep what they held before this check.
    // The session ends, the records lose the marks of the unfinished pass,
    // and the user is told.
    m_watcher.Pop3().Quit();
    for (int a = 0; a < m_watcher.AccountCount(); ++a) {
        CPopAccounts& account = *m_watcher.AccountAt(a);
        for (int i = 0; i < account.MessageCount(); ++i)
            account.MessageAt(i)->m_dwFlags &= ~MI_UNCONFIRMED;
    }
    // The exception may have come between BeginMailbox and EndMailbox, so the processor's mailbox
    // is closed here.
    m_processor.EndMailbox();
    CWatcherState& state = m_watcher.State();
    state.m_bProgressShown = false;
    state.m_bChecking = false;
    state.m_bOutOfMemory = true;
    m_watcher.Host().EndProgress();
    m_watcher.Host().ShowMessage("Out of memory", CMessageSink::Icon::Stop);
    m_watcher.Host().MailboxesChanged();
    m_watcher.Notifier().UpdateTrayIcon();
}

void CCheckCycle::RunCheck(int first, int last, bool all) {
    CWatcherState& state = m_watcher.State();
    m_watcher.Host().ApplySpamSettings();
    m_watcher.SaveFilters();
    if (state.m_bChecking) {
        SaveAndShowReport();
        return;
    }
    state.m_bChecking = true;
    const CWaitHooks hooks(m_watcher, [this] { return KeepWaiting(); });
    m_watcher.Host().RedrawNow();
    if (!Prepare(last - first, all)) {
        EndLoginAhead();
        return;
    }

    int newThisCheck = 0;
    for (int index = first; index < last; ++index) {
        CPopAccounts* account = m_watcher.AccountAt(index);
        if (!account || !VisitMailbox(*account, newThisCheck))
            break;
    }
    Finish(newThisCheck);
}

bool CCheckCycle::Prepare(int accountCount, bool all) {
    CWatcherState& state = m_watcher.State();
    const CSettings& settings = m_watcher.Settings();
    CWatcherHost& host = m_watcher.Host();

    // The check of one mailbox is never the start-up check.
    if (m_watcher.DialRules().GateStopsCheck(all)) {
        state.m_bChecking = false;
        return false;
    }
    m_watcher.Scheduler().StampLastCheck();
    state.m_bGeneralError = false;
    if (settings.Message)
        m_watcher.Notifier().ShowPendingReport(0);
    if (settings.Progress) {
        host.BeginProgress();
        host.ShowProgress();
        state.m_bProgressShown = true;
        host.SetProgressRange(0, 2 * accountCount);
        host.SetProgressStep(1);
    } else {
        host.EndProgress();
    }
    if (!m_watcher.DialRules().DialIfNeeded()) {
        EndAfterFailedDial(all);
        return false;
    }

    state.m_nWaitingTotal = 0;
    state.m_nErrorTotal = 0;
    state.m_bCancelled = false;
    state.m_arrSkipped.clear();
    state.m_nMailboxCount = 0;
    state.m_bNewMailArrived = false;
    state.m_strCheckSound.clear();
    state.m_strCheckReport = ReportHeading(m_watcher.Clock().Now());
    m_watcher.DesktopNotices().CheckStarted();
    m_watcher.Notifier().UpdateTrayIcon();
    return true;
}

void CCheckCycle::EndAfterFailedDial(bool all) {
    CWatcherState& state = m_watcher.State();
    CWatcherHost& host = m_watcher.Host();
    // The dial rules have set the general error, shown "Connection Error"
    // and waited; no mailbox is contacted and nothing is saved.
    host.EndProgress();
    state.m_bProgressShown = false;
    host.MailboxesChanged();
    state.m_bChecking = false;
    m_watcher.Notifier().UpdateTrayIcon();
    host.RedrawNow();
    if (all && m_watcher.Settings().Message)
        m_watcher.Notifier().ShowPendingReport(1);
}

bool CCheckCycle::VisitMailbox(CPopAccounts& account, int& newThisCheck) {
    CWatcherState& state = m_watcher.State();
    CWatcherHost& host = m_watcher.Host();
    host.RedrawNow();
    const CMailboxResult result = CheckMailbox(account);
    state.m_nWaitingTotal += result.nCount;
    state.m_nErrorTotal += result.nErrors;
    m_watcher.DesktopNotices().MailboxChecked(account, result.nNew);
    if (result.nNew > 0) {
        host.RedrawNow();
        state.m_nNewMail += result.nNew;
        newThisCheck += result.nNew;
        state.m_strCheckReport += ReportLine(account.GetAccountName(), result.nNew);
        if (state.m_strCheckSound.empty())
            state.m_strCheckSound = m_watcher.MailboxSounds().Get(account.GetAccountName());
    }
    if (!m_watcher.Settings().Progress)
        return true;
    PumpAndStep();
    return !host.UserCancelled();
}

void CCheckCycle::Finish(int newThisCheck) {
    CWatcherState& state = m_watcher.State();
    CWatcherHost& host = m_watcher.Host();
    state.m_bCancelled = Cancelled();
    m_watcher.DialRules().HangUpIfNeeded(newThisCheck > 0);
    state.m_bProgressShown = false;
    if (m_watcher.Settings().Progress) {
        host.BeginProgress();
        host.EndProgress();
    }
    state.m_bChecking = false;
    m_watcher.Status().SetStatusText(m_watcher.Status().SummaryText(m_watcher.Accounts()));
    host.MailboxesChanged();
    m_watcher.Notifier().UpdateTrayIcon();
    if (state.m_bNewMailArrived)
        m_watcher.Notifier().NotifyNewMail();
    m_watcher.DesktopNotices().CheckEnded();
    SaveAndShowReport();
}

void CCheckCycle::SaveAndShowReport() {
    m_watcher.SaveMailData();
    m_watcher.Host().ApplySpamSettings();
    m_watcher.SaveFilters();
    m_watcher.Host().RedrawNow();
    if (m_watcher.Settings().Message)
        m_watcher.Notifier().ShowPendingReport(1);
}

// A cancel counts only while the progress setting is on; otherwise the host is not even asked.
bool CCheckCycle::Cancelled() const {
    return m_watcher.Settings().Progress && m_watcher.Host().UserCancelled();
}

// The user's actions are handled first, so that a cancel made during this very wait is seen in the
// answer.
bool CCheckCycle::KeepWaiting() {
    m_watcher.Host().LetUserAct();
    return !Cancelled();
}

void CCheckCycle::PumpAndStep() {
    m_watcher.Host().LetUserAct();
    m_watcher.Host().AdvanceProgress();
}

CMailboxResult CCheckCycle::CheckMailbox(CPopAccounts& account) {
    CWatcherState& state = m_watcher.State();
    CPop3Connection& pop3 = m_watcher.Pop3();
    CMailboxResult result;
    state.m_nMailboxCount = 0;
    const CLoginAhead ahead = TakeLoginAhead(account);
    // A mailbox not checked keeps what its last check found.
    if (WaitsForLoginDelay(account)) {
        if (ahead.m_bLoggedIn)
            pop3.Quit();
        result.nCount = account.MessageCount();
        return result;
    }
    account.m_bError = 0;
    if (m_watcher.Settings().Progress)
        PumpAndStep();
    pop3.SetReplyTimeout(account.m_dwTimeout);
    m_watcher.Status().SetStatusText("Connecting to " + account.GetServer());
    const std::string& name = account.GetAccountName();
    m_watcher.Status().SetCheckStage(name, "Connecting to " + account.GetServer());

    bool loggedIn = false;
    std::time_t loginTime = 0;
    if (ahead.m_pAccount) {
        // Logged in before the records were read: what that login showed
        // is shown now.
        if (ahead.m_bSignedIn)
            m_watcher.Status().SetCheckStage(name, "Signing in");
        loggedIn = ahead.m_bLoggedIn;
        loginTime = ahead.m_loginTime;
        if (!loggedIn)
            state.m_strLastMailError = ahead.m_strError;
    } else {
        UseSecurityOf(account);
        std::string secret;
        bool renewable = false;
        const CLoginSecret& secrets = m_watcher.LoginSecret();
        if (!secrets.Prepare(
                account, pop3, secret, state.m_strLastMailError, [this] { return KeepWaiting(); },
                &renewable)) {
            CSecureWipe::Wipe(secret);
            // A token command the user cancelled is no failure of the mailbox.
            if (!Cancelled())
                result.Fail(state.m_strLastMailError);
            return Applied(account, result);
        }
        pop3.SetSignInHook([this, &name] { m_watcher.Status().SetCheckStage(name, "Signing in"); });
        loggedIn = pop3.Login(account.GetServer(), account.GetUserName(), secret, account.m_nPort);
        // A stored token the server refused before its expiry (revoked, ended
        // by the provider) is renewed once through the refresh token, and the
        // login tried once more; a token refused again fails the mailbox.
        if (!loggedIn && renewable && pop3.TokenRefused() && !Cancelled()) {
            CSecureWipe::Wipe(secret);
            std::string renewError;
            if (secrets.Renew(account, secret, renewError))
                loggedIn =
                    pop3.Login(account.GetServer(), account.GetUserName(), secret, account.m_nPort);
            else
                state.m_strLastMailError = renewError;
        }
        pop3.SetSignInHook({});
        CSecureWipe::Wipe(secret);
        loginTime = m_watcher.Clock().Now();
    }
    m_watcher.CertificateTrust().NoteOutcome(account.GetServer(), account.m_nPort,
                                             pop3.LastTlsOutcome());
    // A wait the user cancelled is no server error: the check just ends.
    if (!loggedIn) {
        if (!Cancelled())
            result.Fail(state.m_strLastMailError);
        return Applied(account, result);
    }
    m_watcher.Status().SetStatusText("Checking for mail at " + account.GetAccountName());
    m_watcher.Status().SetCheckStage(name, "Reading the message list");
    for (int i = 0; i < account.MessageCount(); ++i)
        account.MessageAt(i)->m_dwFlags |= MI_UNCONFIRMED;
    bool complete = ReadMailbox(account, loginTime, result);
    pop3.Quit();
    // A reply cut off at its bound ended the session wherever it came (a
    // listing, a download the loop no longer waited for): the mailbox fails
    // with that text, and what was not read is not taken for gone.
    if (pop3.ReplyWasTooLong()) {
        complete = false;
        if (result.nErrors == 0)
            result.nErrors = 1;
        state.m_strLastMailError = pop3.LastError();
        result.Mark(state.m_strLastMailError);
    }
    result.bComplete = complete;
    if (complete)
        PruneUnconfirmed(account);
    return Applied(account, result);
}

CMailboxResult CCheckCycle::Applied(CPopAccounts& account, const CMailboxResult& result) {
    if (result.bFailed) {
        account.m_bError = 1;
        account.SetError(result.strError);
    }
    return result;
}

bool CCheckCycle::WaitsForLoginDelay(const CPopAccounts& account) {
    const std::string key = CLoginPace::Key(account.GetServer(), account.GetUserName());
    const std::time_t next = m_loginPace.NextLogin(key, m_watcher.Clock().Now());
    if (next == 0)
        return false;
    const std::string text =
        account.GetAccountName() + ": " + CLoginPace::WaitText(m_loginPace.Delay(key), next);
    m_watcher.State().m_arrSkipped.push_back(text);
    m_watcher.Status().SetStatusText(text);
    return true;
}

bool CCheckCycle::ReadMailbox(CPopAccounts& account, std::time_t loginTime,
                              CMailboxResult& result) {
    CWatcherState& state = m_watcher.State();
    CPop3Connection& pop3 = m_watcher.Pop3();
    // What the server says it can do after the login decides how many
    // commands may be on their way at once, whether messages are known by
    // their ids, whether headers come in UTF-8 and how long the next check
    // waits. A server that refuses CAPA gets one command at a time and is
    // asked for ids once: the exchange of the oldest servers with UIDL.
    // A server that falls silent or goes away here is not asked again.
    const bool capabilities = pop3.QueryCapabilities();
    // The next check waits as long as the server asks (LOGIN-DELAY); a
    // server that lists no delay is checked whenever a check comes.
    m_loginPace.NoteLogin(CLoginPace::Key(account.GetServer(), account.GetUserName()), loginTime,
                          CLoginPace::AdvertisedDelay(pop3.Capabilities()));
    if (!capabilities && !pop3.LostError().empty()) {
        if (!Cancelled()) {
            state.m_strLastMailError = pop3.LostError();
            result.Fail(state.m_strLastMailError);
        }
        return false;
    }
    // A server that can send headers in UTF-8 may hold back those it cannot
    // send otherwise (a notice in place of the message's own header): the
    // screen must judge the real one. A refusal changes nothing else.
    if (capabilities && pop3.Capabilities().Has("UTF8") && !pop3.EnableUtf8() &&
        !pop3.LostError().empty()) {
        if (!Cancelled()) {
            state.m_strLastMailError = pop3.LostError();
            result.Fail(state.m_strLastMailError);
        }
        return false;
    }
    const std::size_t window =
        pop3.Capabilities().Has("PIPELINING") ? m_watcher.CommandWindow() : 0;
    // A server that refuses CAPA may still give ids: it is asked once, and
    // a listing that is not sound is not used (twins with one id among them).
    const bool uids = pop3.Capabilities().Has("UIDL") || !capabilities;
    const CPipelinedPass::SNeeds needs{m_watcher.State(), m_watcher.Settings(), m_watcher.Host(),
                                       m_watcher.Status()};
    CPipelinedPass pass(needs, m_processor, pop3, window, uids, result);
    switch (pass.Run(account)) {
    case CPipelinedPass::Result::StatFailed:
        if (!Cancelled())
            result.Fail(state.m_strLastMailError);
        return false;
    case CPipelinedPass::Result::Complete:
        return true;
    case CPipelinedPass::Result::Incomplete:
        break;
    }
    return false;
}

// The client takes the record's value as it is.
static_assert(CPopAccounts::SECURITY_NONE ==
              static_cast<std::int32_t>(CPop3Connection::Security::None));
static_assert(CPopAccounts::SECURITY_STARTTLS ==
              static_cast<std::int32_t>(CPop3Connection::Security::StartTls));
static_assert(CPopAccounts::SECURITY_TLS ==
              static_cast<std::int32_t>(CPop3Connection::Security::Tls));

void CCheckCycle::LogInAhead(const std::string& dataFile) {
    EndLoginAhead();
    std::unique_ptr<CPopAccounts> account = CLoginAhead::ReadFirstAccount(dataFile);
    // A dial-up rule may have to bring up the line first, or stop the check;
    // a token may come from a program or the provider's server, and a
    // renewal of it needs the records' account: those log in in the check.
    if (!account || m_watcher.Settings().UseDun == 1)
        return;
    const CMailboxSignIn::Method method =
        CMailboxSignIn::Load(m_watcher.Profile(), account->GetAccountName()).m_method;
    if (method != CMailboxSignIn::Method::Password && method != CMailboxSignIn::Method::Plain)
        return;
    CPop3Connection& pop3 = m_watcher.Pop3();
    CWatcherState& state = m_watcher.State();
    std::string secret, error;
    pop3.SetReplyTimeout(account->m_dwTimeout);
    UseSecurityOf(*account);
    if (!m_watcher.LoginSecret().Prepare(*account, pop3, secret, error)) {
        // The check says why, when it comes to the mailbox.
        CSecureWipe::Wipe(secret);
        CSecureWipe::Wipe(error);
        return;
    }
    // The client's error texts go to the state through its sink; they are
    // the check's to show, with the login's other texts.
    const std::string errorBefore = state.m_strLastMailError;
    bool signedIn = false;
    pop3.SetSignInHook([&signedIn] { signedIn = true; });
    // A cancel during this login ends it as it ends a login in the check.
    const CWaitHooks hooks(m_watcher, [this] { return KeepWaiting(); });
    m_ahead.m_bLoggedIn =
        pop3.Login(account->GetServer(), account->GetUserName(), secret, account->m_nPort);
    pop3.SetSignInHook({});
    CSecureWipe::Wipe(secret);
    m_ahead.m_loginTime = m_watcher.Clock().Now();
    m_ahead.m_bSignedIn = signedIn;
    m_ahead.m_strError = state.m_strLastMailError;
    state.m_strLastMailError = errorBefore;
    m_ahead.m_pAccount = std::move(account);
}

void CCheckCycle::KeepLoginAhead(const CAccountList& accounts) {
    if (!m_ahead.m_pAccount)
        return;
    const CPopAccounts* first = accounts.AccountAt(0);
    if (first && CLoginAhead::SameLogin(*m_ahead.m_pAccount, *first))
        m_ahead.m_pLoaded = first;
    else
        EndLoginAhead();
}

CLoginAhead CCheckCycle::TakeLoginAhead(const CPopAccounts& account) {
    if (m_ahead.m_pLoaded != &account) {
        EndLoginAhead();
        return {};
    }
    CLoginAhead taken = std::move(m_ahead);
    m_ahead = {};
    return taken;
}

void CCheckCycle::EndLoginAhead() {
    if (m_ahead.m_bLoggedIn)
        m_watcher.Pop3().Quit();
    m_ahead = {};
}

// Called for each mailbox because they share one connection object, which would otherwise keep the
// mode and pin of the mailbox before.
void CCheckCycle::UseSecurityOf(const CPopAccounts& account) {
    // A mailbox in plain text has no certificate to trust.
    const std::string pinned =
        account.m_nSecurity == CPopAccounts::SECURITY_NONE
            ? std::string()
            : m_watcher.CertificateTrust().PinnedFingerprint(account.GetServer(), account.m_nPort);
    m_watcher.Pop3().SetSecurityValue(account.m_nSecurity, pinned);
}

// Call this only after a complete pass. After a broken one the mark also sits on messages the pass
// never reached, and their records would be lost together with flags such as MI_DELETE.
void CCheckCycle::PruneUnconfirmed(CPopAccounts& account) {
    // From the end, so that the indices still to visit do not move.
    for (int i = account.MessageCount() - 1; i >= 0; --i)
        if (account.MessageAt(i)->HasFlag(MI_UNCONFIRMED))
            account.RemoveMessage(i);
}
