#pragma once

#include <string>
#include <vector>

class CMailWatcher;

// The Setup Mailbox dialog without its widgets: the list of mailbox names in
// check order, the button rule, and New, Copy, Delete and the moves. Every
// action works on the watcher's account list at once; the dialog's caller
// saves the list and rebuilds the tree when the dialog closes.
class CMailboxSetup {
public:
    struct CButtons {
        bool bNew = true;
        bool bModify = false;
        bool bCopy = false;
        bool bDelete = false;
        bool bUp = false;
        bool bDown = false;
        bool operator==(const CButtons&) const = default;
    };

    static constexpr const char* kDeleteWhileChecking =
        "A mail check is running. The mailbox can be deleted when the check has finished.";

    // The question Delete asks first, naming the mailbox.
    static std::string DeleteQuestion(const std::string& name);

    explicit CMailboxSetup(CMailWatcher& watcher) : m_watcher(watcher) {}

    std::vector<std::string> Names() const;
    int Count() const;
    // Modify, Copy and Delete need an account; up and down a row above or
    // below the selected one. While a check runs nothing may change the list
    // (the check holds its accounts by index): every button is off.
    CButtons Buttons(int selected) const;

    // A new account with the defaults at the end of the list, but encrypted
    // with TLS on port 995; its index, or -1 when none could be made ("Out of
    // memory" has been shown) or a check runs (it could not be taken back
    // out if the user cancelled).
    int New();
    // A copy of the account at `index` at the end: its name followed by "1"
    // (no name check), server, port, security, timeout, user name and
    // password; the spam flag keeps the default. Its index, or -1.
    int Copy(int index);
    // "" when Delete may remove an account now, else the message to show (a
    // running check holds the accounts).
    std::string DeleteRefusal() const;
    // Removes the account with its records. "" when done, else the message
    // to show (DeleteRefusal).
    std::string Delete(int index);
    // The account moved one place; its new index (unchanged at the end of
    // the list).
    int MoveUp(int index);
    int MoveDown(int index);

private:
    CMailWatcher& m_watcher;
};
