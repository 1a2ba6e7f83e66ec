#pragma once

#include <functional>
#include <string>
#include <vector>

class CMailWatcher;

// "Add to Friends List" and "Add to Blacklist": the senders of messages the
// user chose in one mailbox go to the friends list or to the front of the
// blacklist in one step, with the question before and the confirmation after
// that the user can switch off for good (NoQueryFriendThis,
// NoConfirmFriendThis, NoQueryBlackThis, NoConfirmBlackThis).
//
// The front end only shows the two dialogs and refreshes its rows; Run does
// the rest:
//   1. unless switched off, ask(QuestionText) and store its check box in the
//      setting whatever the answer; unless the answer is Yes stop, saving
//      nothing;
//   2. for each message index in the order given, while it is a message of
//      the account: the address of its From (the part in angle brackets, or
//      the whole text) becomes a friend rule ("Contains", the whole address,
//      case ignored) or a line at the top of the blacklist; each is counted;
//   3. blacklist only: those messages are marked for deletion by the next
//      check (a mark already set stays);
//   4. unless switched off, confirm(CountText) and store its check box;
//   5. the saves: friends SaveFilters then the settings, blacklist the
//      settings then SaveFilters.
// An account index outside the list, or no messages, adds nothing and shows
// no confirmation, but still saves. Nothing looks for a sender already
// listed: the same sender added twice gives two rules or two lines.
//
// A From without an address (blank, a display name alone such as
// "undisclosed sender", or holding control characters or line breaks, which
// would break the blacklist into other lines or make a friend rule that
// matches every sender) is skipped and not counted, and the confirmation
// says how many were left out; on the blacklist its message is still marked.
class CAddSender {
public:
    enum class Target { Friends, Blacklist };

    // Shows the question dialog (title "Tarnwick", buttons Yes and No, check
    // box "Don't ask this question again"); true for Yes. `dontAskAgain`
    // comes in false and goes out as the user left the check box.
    using Ask = std::function<bool(const std::string& text, bool& dontAskAgain)>;
    // Shows the confirmation dialog (button OK, check box "Don't show this
    // confirmation anymore"); `dontShowAgain` as for Ask.
    using Confirm = std::function<void(const std::string& text, bool& dontShowAgain)>;

    struct CResult {
        bool bAnswered = false;     // false: the user said No; nothing changed or saved
        int nAdded = 0;             // senders added
        int nSkipped = 0;           // senders left out: no address in their From
        std::vector<int> arrMarked; // messages marked for deletion, in order (blacklist)
        bool bSaved = false;        // the filter files (and the data they hold) are written
    };

    // Why an add-sender command cannot use a From text.
    // MatchesEverySender: one character, or no letter or digit at all ("@",
    // "."), which as a rule or blacklist entry would catch every sender.
    // NoAddress: a name rather than an address or a domain (a blank in it,
    // or neither an '@' before a domain nor a dot).
    enum class AddressProblem { None, Blank, ControlCharacters, MatchesEverySender, NoAddress };

    explicit CAddSender(CMailWatcher& watcher) : m_watcher(watcher) {}

    // The whole command on messages of the account at `account`. An empty
    // `ask` counts as Yes and an empty `confirm` shows nothing; neither then
    // touches its setting (tarnwick-cli asks nothing).
    CResult Run(Target target, int account, const std::vector<int>& messages, const Ask& ask,
                const Confirm& confirm);

    // The adding (and for the blacklist the marking) alone, without the
    // question, the confirmation or the saves. Returns the count.
    int AddSenders(Target target, int account, const std::vector<int>& messages,
                   std::vector<int>* marked = nullptr, int* skipped = nullptr);
    // Adds one address as Run adds a sender's; false when it has a problem or the rule
    // could not be made ("Out of memory" has been shown).
    bool AddAddress(Target target, const std::string& address);
    // The saves that end the command, in its order.
    bool Save(Target target);

    // The address the command takes from a From text; `address` is set in any case.
    static AddressProblem TakeAddress(const std::string& from, std::string& address);

    // "Are you sure you want to add the selected email sender(s) to the
    // Friends List?" and "... to the blacklist?".
    static std::string QuestionText(Target target);
    // "1 sender added to Friends List", "2 sender(s) added to Friends List";
    // "1 sender added to blacklist", "2 sender(s) added to blacklist"; with
    // senders left out a second line says how many ("1 sender was left out:
    // it has no e-mail address or domain name").
    static std::string CountText(Target target, int count, int skipped = 0);

private:
    CMailWatcher& m_watcher;
};
