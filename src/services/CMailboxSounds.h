#pragma once

#include <string>

class CProfileStore;

// The new-mail sound of each mailbox, kept in the profile (section
// "MailboxSounds", one value per mailbox name) so that the data file keeps
// its layout. No value, or an empty one, means the global sound
// (`SoundFile`). The value goes with its mailbox: a renamed mailbox takes it
// to its new name, a removed one takes it away, except while another mailbox
// still has the old name (names are the key, and copies share a name until
// one is renamed).
class CMailboxSounds {
public:
    static constexpr const char* kSection = "MailboxSounds";

    explicit CMailboxSounds(CProfileStore& profile) : m_profile(profile) {}

    // The mailbox's sound file, "" for the global sound.
    std::string Sound(const std::string& mailbox) const;
    // Stores it; "" goes back to the global sound. False when the profile
    // refused the value.
    bool SetSound(const std::string& mailbox, const std::string& file);
    // A mailbox was renamed from `from` to `to`; `fromStillUsed` when another
    // mailbox has the old name.
    bool Renamed(const std::string& from, const std::string& to, bool fromStillUsed);
    // A mailbox was removed; `stillUsed` when another one has its name.
    bool Removed(const std::string& mailbox, bool stillUsed);

    // The profile key of a mailbox name: letters, digits, '-', '_' and '.'
    // stay, every other byte becomes %XX, so that no name can reach another
    // section or key of the profile (QSettings reads '/' as a group).
    static std::string Key(const std::string& mailbox);

private:
    CProfileStore& m_profile;
};
