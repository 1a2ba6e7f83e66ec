#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/CMailboxValues.h"

class CProfileStore;

// The authserv-id of each mailbox's mail server: the name that server puts
// first in the Authentication-Results lines it adds (Gmail's "mx.google.com").
// With one named, only an Authentication-Results carrying it counts as the
// server's verdict (CProviderVerdict).
//
// The ids live in the profile, section "AuthservIds", one value per mailbox
// named after the mailbox (CMailboxValues), so the data file keeps its
// layout. A mailbox without one has no value or "".
class CAuthservIds {
public:
    static constexpr const char* kSection = "AuthservIds";
    static constexpr std::size_t kMaxLength = 255;

    explicit CAuthservIds(CProfileStore& profile) : m_values(profile, kSection) {}

    // The value name of a mailbox.
    static std::string Key(std::string_view mailbox) { return CMailboxValues::Key(mailbox); }
    // The text trimmed of blanks; "" when the text is one.
    static std::string Normal(std::string_view text);
    // "" when `text` (after Normal) may be stored: nothing, or up to
    // kMaxLength printable ASCII bytes without blanks and without the
    // characters ( ) < > @ , ; : \ " / [ ] ? =. Else the message to show.
    static std::string Refusal(std::string_view text);

    // The mailbox's id, "" when it has none.
    std::string Of(std::string_view mailbox) const;
    // Stores the id (Normal first; "" forgets it) and writes the profile
    // out. False when the profile refused it.
    bool Set(std::string_view mailbox, std::string_view id);
    // The id goes with a mailbox that is renamed; a removed one loses it.
    bool Rename(std::string_view from, std::string_view to);
    bool Forget(std::string_view mailbox) { return Set(mailbox, ""); }
    // The stored values, for renames and removals that know of other
    // mailboxes of the same name (CMailWatcher).
    CMailboxValues& Values() { return m_values; }

private:
    CMailboxValues m_values;
};
