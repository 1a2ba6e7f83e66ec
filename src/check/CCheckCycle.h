#pragma once

#include <ctime>
#include <string>

#include "CLoginAhead.h"
#include "CLoginPace.h"
#include "CMailboxResult.h"

class CAccountList;
class CMailWatcher;
class CMessageProcessor;
class CPopAccounts;

// The mail check: all mailboxes in list order, or one, from the dial gate to
// the saves at the end. It refuses to run twice (m_bChecking): a request that
// arrives while a check lets window messages through only saves the data and
// filter files and shows the pending report again.
//
// A mailbox's records are brought in line with the server only after a
// complete pass over its messages: a failed login, STAT or header, or a cancel
// from the progress window, leaves them as they were.
class CCheckCycle {
public:
    CCheckCycle(CMailWatcher& watcher, CMessageProcessor& processor)
        : m_watcher(watcher), m_processor(processor) {}

    void CheckAllMailboxes();
    // The check of the account at `index`; an index outside the list does nothing.
    void CheckAccount(int index);
    // One mailbox from login to QUIT (and the pruning after a complete
    // pass); the account is marked failed here when the result says so.
    CMailboxResult CheckMailbox(CPopAccounts& account);

    // Before the records are read, for a check of all mailboxes that follows
    // start-up at once: logs in to the first mailbox of the data file at
    // `dataFile` (CLoginAhead), when it signs in with its password and no
    // dial-up rule applies. Nothing is shown: the check shows the login's
    // texts when it comes to the mailbox, as if it logged in then.
    void LogInAhead(const std::string& dataFile);
    // After the records are read: the session is kept for the check when the
    // first of `accounts` is the mailbox logged in to, and ended with QUIT
    // otherwise. The check uses it only for that mailbox, and only as the
    // first it visits; any other visit ends it first.
    void KeepLoginAhead(const CAccountList& accounts);

    // "Message Report - " + "%B %d, %Y %H:%M:%S" of the local time + CR LF CR LF,
    // with English month names whatever the locale.
    static std::string ReportHeading(std::time_t now);
    // name + " %d new message(s)\r\n"
    static std::string ReportLine(const std::string& accountName, int newMessages);

private:
    // Runs the check of accounts [first, last). `all` marks the check of all
    // mailboxes (start-up exception of the gate, cancel between mailboxes,
    // report shown again after a failed dial).
    // Lack of memory anywhere in it ends the check without saving, with
    // "Out of memory" shown and m_bOutOfMemory set (cleared at the start).
    void Run(int first, int last, bool all);
    void RunCheck(int first, int last, bool all);
    void EndOutOfMemory();
    // The start of a check: the dial gate, the time of this check, the
    // pending report, the progress, the dial, and the counters set to 0;
    // false when the check ended there.
    bool Prepare(int accountCount, bool all);
    void EndAfterFailedDial(bool all);
    // One mailbox with its counters added to the check's; false on cancel.
    bool VisitMailbox(CPopAccounts& account, int& newThisCheck);
    void Finish(int newThisCheck);
    // The saves that end every check, refused ones included.
    void SaveAndShowReport();

    // Sets the POP3 client's security and trusted certificate for the account.
    void UseSecurityOf(const CPopAccounts& account);
    // The login made ahead for `account`, taken from the cycle; any other
    // one is ended with QUIT, and an empty one given back.
    CLoginAhead TakeLoginAhead(const CPopAccounts& account);
    void EndLoginAhead();
    // STAT and the message loop of a mailbox logged in at `loginTime` (CAPA
    // first, for the window, the ids and the delay the server asks for
    // between logins); true when every message was met.
    bool ReadMailbox(CPopAccounts& account, std::time_t loginTime, CMailboxResult& result);
    // True, with the status text shown and noted for the check, when the
    // server of `account` asked for a longer pause between logins than has
    // passed since the last one: the mailbox is not checked this time.
    bool WaitsForLoginDelay(const CPopAccounts& account);
    // Marks the account failed when `result` says so; gives `result` back.
    static CMailboxResult Applied(CPopAccounts& account, const CMailboxResult& result);
    static void PruneUnconfirmed(CPopAccounts& account);
    void PumpAndStep();
    // Whether the user has cancelled the check from the progress window.
    bool Cancelled() const;
    // While a check runs, the POP3 client and the dial rules call this
    // between short slices of every wait: window messages get through as at
    // the check's own checkpoints, and Cancel ends the wait.
    bool KeepWaiting();

    CMailWatcher& m_watcher;
    CMessageProcessor& m_processor;
    CLoginPace m_loginPace;
    CLoginAhead m_ahead;
};
