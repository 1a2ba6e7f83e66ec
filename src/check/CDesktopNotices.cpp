/*
 * Turns the results of one check into a single desktop notice. A snapshot of each account's error
 * state is taken first, each visited mailbox is then compared with it, and the notice goes to the
 * host at the end. Accounts are matched by address during the check, but a finished notice carries
 * only indices and names, which are checked again when the user acts on it.
 */
#include "CDesktopNotices.h"

#include <algorithm>

#include "CMailWatcher.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CWatcherHost.h"

CDesktopNotices::CDesktopNotices(CMailWatcher& watcher) : m_watcher(watcher) {}

void CDesktopNotices::CheckStarted() {
    m_notice = CDesktopNotice{};
    // A check that runs out of memory never reaches CheckEnded(), so entries of that check can
    // still be here.
    m_arrBefore.clear();
    // The check clears an account's error flag as it starts on it, so the
    // state to compare with is taken now.
    for (int i = 0; i < m_watcher.AccountCount(); ++i) {
        const CPopAccounts* account = m_watcher.AccountAt(i);
        m_arrBefore.push_back({account, account->m_bError != 0, account->GetError()});
    }
}

int CDesktopNotices::IndexOf(const CPopAccounts& account) const {
    for (int i = 0; i < m_watcher.AccountCount(); ++i) {
        if (m_watcher.AccountAt(i) == &account)
            return i;
    }
    return -1;
}

void CDesktopNotices::MailboxChecked(const CPopAccounts& account, int newMessages) {
    const int index = IndexOf(account);
    if (index < 0)
        return;
    if (newMessages > 0) {
        CDesktopNotice::CNewMail mailbox;
        mailbox.m_nMailbox = index;
        mailbox.m_strName = account.GetAccountName();
        mailbox.m_nNew = newMessages;
        const int count = account.MessageCount();
        // New records sit at the end: with 10 messages and 3 new, first is 7. The lower bound of 0
        // covers a count larger than the list.
        const int first = std::max(0, count - newMessages);
        const int last = std::min(count, first + CDesktopNotice::kFirstMessages);
        for (int i = first; i < last; ++i) {
            const CMessageInfo* message = account.MessageAt(i);
            mailbox.m_arrFirst.push_back(
                {std::string(message->GetFrom()), std::string(message->GetSubject())});
        }
        m_notice.m_arrNewMail.push_back(std::move(mailbox));
    }
    if (account.m_bError == 0)
        return;
    const auto before = std::find_if(m_arrBefore.begin(), m_arrBefore.end(),
                                     [&](const CBefore& b) { return b.m_pAccount == &account; });
    // A mailbox skipped for its login delay keeps its old flag and text, so it matches here and is
    // not told again.
    const bool known =
        before != m_arrBefore.end() && before->m_bError && before->m_strError == account.GetError();
    if (!known)
        m_notice.m_arrFailures.push_back({index, account.GetAccountName(), account.GetError()});
}

void CDesktopNotices::CheckEnded() {
    // The entries hold bare account pointers, so they are dropped with the check; m_notice stays
    // for Last().
    m_arrBefore.clear();
    if (m_watcher.Settings().DesktopNotify != 0 && !m_notice.Empty())
        m_watcher.Host().ShowDesktopNotice(m_notice);
}

void CDesktopNotices::MarkSeen(const CDesktopNotice& notice) {
    CWatcherState& state = m_watcher.State();
    if (state.m_bChecking)
        return;
    for (const CDesktopNotice::CNewMail& mailbox : notice.m_arrNewMail) {
        CPopAccounts* account = m_watcher.AccountAt(mailbox.m_nMailbox);
        if (!account || account->GetAccountName() != mailbox.m_strName)
            continue;
        for (int i = 0; i < account->MessageCount(); ++i)
            account->MessageAt(i)->m_dwFlags |= MI_SEEN;
    }
    // The count is cleared as a whole, even when a mailbox was skipped above.
    state.m_nNewMail = 0;
    state.m_bNewMailShown = false;
    m_watcher.Notifier().UpdateTrayIcon();
    m_watcher.Host().MailboxesChanged();
}
