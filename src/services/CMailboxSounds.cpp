/*
 * Stores a sound file per mailbox name in the profile, with an empty text standing for no sound of
 * its own. Renamed and Removed do their work through SetSound, so its rules for nameless mailboxes
 * and unneeded writes hold there too.
 */
#include "CMailboxSounds.h"

#include "CProfileStore.h"

// "My Box" becomes "My%20Box", and a '%' becomes "%25", which keeps different names apart.
std::string CMailboxSounds::Key(const std::string& mailbox) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (const char c : mailbox) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                           byte == '.';
        if (plain) {
            key += c;
        } else {
            key += '%';
            key += kHex[byte >> 4];
            key += kHex[byte & 0x0f];
        }
    }
    return key;
}

std::string CMailboxSounds::Sound(const std::string& mailbox) const {
    if (mailbox.empty())
        return {};
    return m_profile.GetString(kSection, Key(mailbox), "");
}

bool CMailboxSounds::SetSound(const std::string& mailbox, const std::string& file) {
    // Without a name there is no key to store under, so only "no sound" can succeed.
    if (mailbox.empty())
        return file.empty();
    // Nothing is written for a mailbox that keeps the global sound, so that
    // the profile does not fill with empty values.
    if (file.empty() && Sound(mailbox).empty())
        return true;
    return m_profile.WriteString(kSection, Key(mailbox), file);
}

bool CMailboxSounds::Renamed(const std::string& from, const std::string& to, bool fromStillUsed) {
    if (from == to)
        return true;
    // Read before anything is cleared. An empty sound is carried over too and replaces one already
    // stored under `to`.
    const std::string sound = Sound(from);
    bool stored = SetSound(to, sound);
    if (!fromStillUsed)
        stored = SetSound(from, "") && stored;
    return stored;
}

bool CMailboxSounds::Removed(const std::string& mailbox, bool stillUsed) {
    return stillUsed || SetSound(mailbox, "");
}
