#pragma once

#include <string>

class CMailWatcher;
class CPopAccounts;

// The bounds of a mailbox's message loop: the server's own answers bound it,
// not the count it claimed. A number past its size list, a session it ended,
// the same failure again and again, or a reply cut off at its bound end the
// pass (which is then not complete). Both message loops keep them alike.
class CPassBounds {
public:
    // Failed header reads in a row after which a mailbox's pass ends.
    static constexpr int kMaxFailuresInARow = 5;

    CPassBounds(CMailWatcher& watcher, CPopAccounts& account)
        : m_watcher(watcher), m_account(account) {}

    // Before message `number`: false when the pass ends here. A number past
    // the size list cuts the count to the list, with "The POP3 server listed
    // fewer messages than its STAT reply counted" as the mailbox's failure.
    bool MayRead(int number);
    // After a message was read and processed: false when a reply of its
    // processing ran past its bound and ended the session (one more failure).
    bool Processed();
    // A message that could not be read: one more failure of the mailbox.
    void Failed();

private:
    CMailWatcher& m_watcher;
    CPopAccounts& m_account;
    int m_nFailuresInARow = 0;
};
