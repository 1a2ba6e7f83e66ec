/*
 * Keeps one text per mailbox in the profile section given at construction. Changes pass through
 * Set, which compares with the stored value first and flushes only after a write that succeeded.
 */
#include "CMailboxValues.h"

#include "CProfileStore.h"

// "a/b" becomes "a%2Fb", while a mailbox really named "a%2Fb" becomes "a%252Fb", so the two stay
// apart. Bytes from 0x80 up, as in UTF-8 names, are kept as they are.
std::string CMailboxValues::Key(std::string_view mailbox) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    key.reserve(mailbox.size());
    for (char c : mailbox) {
        const auto byte = static_cast<unsigned char>(c);
        // The profile takes '/' and '\' as a path within the section.
        if (c == '%' || c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            key += '%';
            key += kHex[byte >> 4];
            key += kHex[byte & 0xF];
        } else {
            key += c;
        }
    }
    return key;
}

std::string CMailboxValues::Get(std::string_view mailbox) const {
    if (mailbox.empty())
        return {};
    return m_profile.GetString(m_strSection, Key(mailbox), "");
}

bool CMailboxValues::Set(std::string_view mailbox, std::string_view value) {
    if (mailbox.empty())
        return value.empty();
    // Get gives "" for a missing value, so forgetting one that was never stored writes nothing.
    if (value == Get(mailbox))
        return true;
    if (!m_profile.WriteString(m_strSection, Key(mailbox), std::string(value)))
        return false;
    m_profile.Flush();
    return true;
}

bool CMailboxValues::Renamed(std::string_view from, std::string_view to, bool fromStillUsed) {
    if (from == to)
        return true;
    // The new name's value is replaced, also by none.
    bool stored = Set(to, Get(from));
    // With the old name still in use its value stays, and both names then hold the same text.
    if (!fromStillUsed)
        stored = Set(from, "") && stored;
    return stored;
}

bool CMailboxValues::Removed(std::string_view mailbox, bool stillUsed) {
    return stillUsed || Set(mailbox, "");
}
