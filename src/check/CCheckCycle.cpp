#include "CCheckCycle.h"

#include <cstdio>
#include <functional>
#include <new>

#include "CCertificateTrust.h"
#include "CLoginSecret.h"
#include "CMailWatcher.h"
#include "CMessageProcessor.h"
#include "CPassBounds.h"
#include "CPipelinedPass.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "records/CSecureWipe.h"
#include "services/CClock.h"
#include "services/CWatcherHost.h"

namespace {

const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};

// The wait hooks of the POP3 client and the dial rules for as long as the
// object lives.
class CWaitHooks {
public:
    CWaitHooks(CMailWatcher& watcher, std::function<bool()> hook) : m_watcher(watcher) {
        m_watcher.Pop3().SetWaitHook(hook);
        m_watcher.DialRules().SetWaitHook(std::move(hook));
    }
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
    Run(index, index + 1, false);
}

void CCheckCycle::Run(int first, int last, bool all) {
    m_watcher.State().m_bOutOfMemory = false;
    try {
        RunCheck(first, last, all);
    } catch (const std::bad_alloc&) {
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
    if (!Prepare(last - first, all))
        return;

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
    state.m_nMailboxNew = state.m_nMailboxCount = state.m_nMailboxBytes = 0;
    state.m_nMailboxErrors = 0;
    state.m_bNewMailArrived = false;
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
    CheckMailbox(account);
    state.m_nWaitingTotal += state.m_nMailboxCount;
    state.m_nErrorTotal += state.m_nMailboxErrors;
    m_watcher.DesktopNotices().MailboxChecked(account, state.m_nMailboxNew);
    if (state.m_nMailboxNew > 0) {
        host.RedrawNow();
        state.m_nNewMail += state.m_nMailboxNew;
        newThisCheck += state.m_nMailboxNew;
        state.m_strCheckReport += ReportLine(account.GetAccountName(), state.m_nMailboxNew);
    }
    if (!m_watcher.Settings().Progress)
        return true;
    PumpAndStep();
    return !host.UserCancelled();
}

void CCheckCycle::Finish(int newThisCheck) {
    CWatcherState& state = m_watcher.State();
    CWatcherHost& host = m_watcher.Host();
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

bool CCheckCycle::Cancelled() const {
    return m_watcher.Settings().Progress && m_watcher.Host().UserCancelled();
}

bool CCheckCycle::KeepWaiting() {
    m_watcher.Host().LetUserAct();
    return !Cancelled();
}

void CCheckCycle::PumpAndStep() {
    m_watcher.Host().LetUserAct();
    m_watcher.Host().AdvanceProgress();
}

void CCheckCycle::CheckMailbox(CPopAccounts& account) {
    CWatcherState& state = m_watcher.State();
    CPop3Connection& pop3 = m_watcher.Pop3();
    state.m_nMailboxNew = state.m_nMailboxCount = state.m_nMailboxBytes = 0;
    state.m_nMailboxErrors = 0;
    account.m_bError = 0;
    if (m_watcher.Settings().Progress)
        PumpAndStep();
    pop3.SetReplyTimeout(account.m_dwTimeout);
    m_watcher.Status().SetStatusText("Connecting to " + account.GetServer());

    UseSecurityOf(account);
    std::string secret;
    if (!m_watcher.LoginSecret().Prepare(account, pop3, secret, state.m_strLastMailError,
                                         [this] { return KeepWaiting(); })) {
        CSecureWipe::Wipe(secret);
        if (Cancelled())
            return;
        state.m_nMailboxErrors = 1;
        m_watcher.MarkMailboxFailed(account);
        return;
    }
    const bool loggedIn =
        pop3.Login(account.GetServer(), account.GetUserName(), secret, account.m_nPort);
    CSecureWipe::Wipe(secret);
    m_watcher.CertificateTrust().NoteOutcome(account.GetServer(), account.m_nPort,
                                             pop3.LastTlsOutcome());
    // A wait the user cancelled is no server error: the check just ends.
    if (!loggedIn) {
        if (Cancelled())
            return;
        state.m_nMailboxErrors = 1;
        m_watcher.MarkMailboxFailed(account);
        return;
    }
    m_watcher.Status().SetStatusText("Checking for mail at " + account.GetAccountName());
    for (int i = 0; i < account.MessageCount(); ++i)
        account.MessageAt(i)->m_dwFlags |= MI_UNCONFIRMED;
    if (m_watcher.FastChecks() && CheckWithExtensions(account))
        return;
    if (!pop3.QueryStat(state.m_nMailboxCount, state.m_nMailboxBytes)) {
        if (!Cancelled()) {
            state.m_nMailboxErrors = 1;
            m_watcher.MarkMailboxFailed(account);
        }
        pop3.Quit();
        return;
    }
    const bool complete = ReadMessages(account);
    pop3.Quit();
    if (complete)
        PruneUnconfirmed(account);
}

bool CCheckCycle::CheckWithExtensions(CPopAccounts& account) {
    CWatcherState& state = m_watcher.State();
    CPop3Connection& pop3 = m_watcher.Pop3();
    // The capabilities after the login are those that hold for the commands
    // of the check. A server that refuses CAPA, or lists neither, gets the
    // plain exchange.
    if (!pop3.QueryCapabilities())
        return false;
    const bool pipelining = pop3.Capabilities().Has("PIPELINING");
    const bool uids = pop3.Capabilities().Has("UIDL");
    if (!pipelining && !uids)
        return false;
    bool complete = false;
    {
        CPipelinedPass pass(m_watcher, m_processor, pop3, pipelining, uids,
                            [this] { return KeepWaiting(); });
        switch (pass.Run(account)) {
        case CPipelinedPass::Result::StatFailed:
            if (!Cancelled()) {
                state.m_nMailboxErrors = 1;
                m_watcher.MarkMailboxFailed(account);
            }
            break;
        case CPipelinedPass::Result::NoSizeList:
            complete = ReadMessages(account);
            break;
        case CPipelinedPass::Result::Complete:
            complete = true;
            break;
        case CPipelinedPass::Result::Incomplete:
            break;
        }
    }
    pop3.Quit();
    if (complete)
        PruneUnconfirmed(account);
    return true;
}

// The client takes the record's value as it is.
static_assert(CPopAccounts::SECURITY_NONE ==
              static_cast<std::int32_t>(CPop3Connection::Security::None));
static_assert(CPopAccounts::SECURITY_STARTTLS ==
              static_cast<std::int32_t>(CPop3Connection::Security::StartTls));
static_assert(CPopAccounts::SECURITY_TLS ==
              static_cast<std::int32_t>(CPop3Connection::Security::Tls));

void CCheckCycle::UseSecurityOf(const CPopAccounts& account) {
    // A mailbox in plain text has no certificate to trust.
    const std::string pinned =
        account.m_nSecurity == CPopAccounts::SECURITY_NONE
            ? std::string()
            : m_watcher.CertificateTrust().PinnedFingerprint(account.GetServer(), account.m_nPort);
    m_watcher.Pop3().SetSecurityValue(account.m_nSecurity, pinned);
}

bool CCheckCycle::ReadMessages(CPopAccounts& account) {
    CWatcherState& state = m_watcher.State();
    CPop3Connection& pop3 = m_watcher.Pop3();
    CWatcherHost& host = m_watcher.Host();
    const bool progress = m_watcher.Settings().Progress != 0;
    const std::string status = "Reading headers from " + account.GetAccountName();
    bool complete = true;

    m_processor.BeginMailbox(account);
    CRawMessage header;
    CPassBounds bounds(m_watcher, account);
    for (int number = 1; number <= state.m_nMailboxCount; ++number) {
        if (!bounds.MayRead(number)) {
            complete = false;
            break;
        }
        state.m_nMessageNumber = number;
        m_watcher.Status().SetStatusText(status);
        std::uint32_t size = 0;
        if (pop3.FetchHeader(number, header) && pop3.SizeOf(number, size)) {
            m_processor.ProcessMessage(account, header, size, number);
            if (!bounds.Processed()) {
                complete = false;
                break;
            }
        } else if (Cancelled()) {
            complete = false;
            break;
        } else {
            bounds.Failed();
            complete = false;
        }
        if (progress) {
            host.LetUserAct();
            if (host.UserCancelled()) {
                complete = false;
                break;
            }
        }
    }
    state.m_nMessageNumber = 0;
    m_processor.EndMailbox();
    return complete;
}

void CCheckCycle::PruneUnconfirmed(CPopAccounts& account) {
    // From the end, so that the indices still to visit do not move.
    for (int i = account.MessageCount() - 1; i >= 0; --i)
        if (account.MessageAt(i)->HasFlag(MI_UNCONFIRMED))
            account.RemoveMessage(i);
}
