#pragma once

#include <string>
#include <vector>

#include "services/CDesktopNotice.h"

class CMailWatcher;
class CPopAccounts;

// Gathers, during a check, what the desktop notification at its end tells,
// and hands it to the host when the DesktopNotify setting is on and there is
// something to tell.
//
// A failure is told only when it is new: the mailbox had no error before
// this check, or had another error text. The error state and text are kept
// in the data file, so a failure already told is not told again after a
// restart either.
//
// The check calls CheckStarted() before the first mailbox, MailboxChecked()
// after each one and CheckEnded() after the last.
class CDesktopNotices {
public:
    explicit CDesktopNotices(CMailWatcher& watcher);

    void CheckStarted();
    // newMessages: the records this check added to the account (the newest
    // ones, at the end of its list).
    void MailboxChecked(const CPopAccounts& account, int newMessages);
    void CheckEnded();

    // The notification's "Mark as Seen": every unseen record of the
    // mailboxes that received new mail counts as seen, and the tray leaves
    // its new-mail state. Does nothing while a check runs (the next
    // notification replaces this one); skips a mailbox whose index now holds
    // another name (it was removed or renamed).
    void MarkSeen(const CDesktopNotice& notice);

    // What the last check gathered (also when nothing was handed on).
    const CDesktopNotice& Last() const { return m_notice; }

private:
    int IndexOf(const CPopAccounts& account) const;

    struct CBefore {
        const CPopAccounts* m_pAccount = nullptr;
        bool m_bError = false;
        std::string m_strError;
    };

    CMailWatcher& m_watcher;
    CDesktopNotice m_notice;
    std::vector<CBefore> m_arrBefore;
};
