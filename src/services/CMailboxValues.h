#pragma once

#include <string>
#include <string_view>

class CProfileStore;

// Values the profile keeps for each mailbox (its own new-mail sound, its
// server's authserv-id), so that the data file keeps its layout: a section
// of their own with one value per mailbox, named after the mailbox (a '%',
// '/', '\' or control byte of the name written as '%' and two hex digits, so
// that no name reaches another key or group of the profile). No value, or
// "", means none.
//
// A value goes with its mailbox: a renamed mailbox takes it to its new name,
// a removed one takes it away; while another mailbox still has the old name
// (names are the key, and two copies share one until one is renamed) that
// one keeps it.
class CMailboxValues {
public:
    CMailboxValues(CProfileStore& profile, std::string section)
        : m_profile(profile), m_strSection(std::move(section)) {}

    const std::string& Section() const { return m_strSection; }
    // The value name of a mailbox.
    static std::string Key(std::string_view mailbox);

    // The mailbox's value, "" when it has none (and for a mailbox without a
    // name, a new one).
    std::string Get(std::string_view mailbox) const;
    // Stores the value ("" forgets it) and writes the profile out; nothing is
    // written when it does not change. False when the profile refused it.
    bool Set(std::string_view mailbox, std::string_view value);
    // The mailbox was renamed; `fromStillUsed` when another one has the old name.
    bool Renamed(std::string_view from, std::string_view to, bool fromStillUsed);
    // The mailbox was removed; `stillUsed` when another one has its name.
    bool Removed(std::string_view mailbox, bool stillUsed);

private:
    CProfileStore& m_profile;
    std::string m_strSection;
};
