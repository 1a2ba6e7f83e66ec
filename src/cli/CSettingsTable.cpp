/*
 * Maps the section and value names of the profile to members of CSettings, so that settings can be
 * read and changed as text. The table is built once, Find picks an entry by name, and Get and Set
 * reach the member through the pointer the entry carries. Apart from the read-only MainPath, an
 * entry has exactly one of three member pointers set: a number, a string, or one half of a 32-bit
 * size. Set checks ranges, while Get prints whatever the settings hold.
 */
#include "CSettingsTable.h"

#include "CCliText.h"

#include "forms/COptionsPages.h"
#include "services/CSettings.h"

namespace {
using Entry = CSettingsTable::CEntry;
using Kind = CSettingsTable::Kind;

// A switch is a Number with the fixed range 0 to 1, so Set refuses 2 or "yes".
Entry Switch(const char* section, const char* name, std::int32_t CSettings::*member) {
    return Entry{section, name, Kind::Integer, member, nullptr, nullptr, false, 0, 1, false};
}
// Both bounds are themselves allowed values: StartDelay takes 1 and 30.
Entry Number(const char* section, const char* name, std::int32_t CSettings::*member,
             std::int32_t lower, std::int32_t upper) {
    return Entry{section, name,  Kind::Integer, member, nullptr,
                 nullptr, false, lower,         upper,  false};
}
// The bounds stay 0 because Set returns for Kind::Text before it looks at them.
Entry Text(const char* section, const char* name, std::string CSettings::*member) {
    return Entry{section, name, Kind::Text, nullptr, member, nullptr, false, 0, 0, false};
}
// The profile keeps a 32-bit size as two 16-bit values, so two entries share one member and differ
// in the high flag. A size of 100000 is 1 in the HI entry and 34464 in the LO entry, as 1 * 65536
// + 34464 = 100000.
Entry Half(const char* name, std::uint32_t CSettings::*member, bool high) {
    return Entry{"Filters", name, Kind::Integer, nullptr, nullptr, member, high, 0, 0xFFFF, false};
}

std::vector<Entry> BuildEntries() {
    const char* s = "Settings";
    // MainPath has no member behind it: its three pointers are null and its last field makes it
    // read-only. That flag is what keeps Set from using the null string pointer.
    std::vector<Entry> e = {
        Switch(s, "FirstRun", &CSettings::FirstRun),
        Entry{s, "MainPath", Kind::Text, nullptr, nullptr, nullptr, false, 0, 0, true},
        Text(s, "Mail Client", &CSettings::MailClient),
        Switch(s, "LoadOnStartup", &CSettings::LoadOnStartup),
        Switch(s, "CheckOnStartup", &CSettings::CheckOnStartup),
        Switch(s, "PlaySound", &CSettings::PlaySound),
        Text(s, "SoundFile", &CSettings::SoundFile),
        Switch(s, "StartEmail", &CSettings::StartEmail),
        Text(s, "EmailClient", &CSettings::EmailClient),
        Switch(s, "Message", &CSettings::Message),
        Switch(s, "FlashIcon", &CSettings::FlashIcon),
        Switch(s, "ShowDisplay", &CSettings::ShowDisplay),
        Switch(s, "ClientHideDisplay", &CSettings::ClientHideDisplay),
        Switch(s, "Progress", &CSettings::Progress),
        Switch(s, "StartMinimized", &CSettings::StartMinimized),
        Switch(s, "ZeroHitCount", &CSettings::ZeroHitCount),
        Number(s, "StartDelay", &CSettings::StartDelay, 1, 30),
        Switch(s, "NotifyTopmost", &CSettings::NotifyTopmost),
        Switch(s, "NoQueryBlackThis", &CSettings::NoQueryBlackThis),
        Switch(s, "NoConfirmBlackThis", &CSettings::NoConfirmBlackThis),
        Switch(s, "NoQueryFriendThis", &CSettings::NoQueryFriendThis),
        Switch(s, "NoConfirmFriendThis", &CSettings::NoConfirmFriendThis),
        Switch(s, "DesktopNotify", &CSettings::DesktopNotify),
        Switch("Dun", "UseDun", &CSettings::UseDun),
        Switch("Dun", "DropLine", &CSettings::DropLine),
        Switch("Dun", "NoDropIfMail", &CSettings::NoDropIfMail),
        Switch("Dun", "NoDial", &CSettings::NoDial),
        Switch("Dun", "DialStartup", &CSettings::DialStartup),
        Text("Dun", "DialUpService", &CSettings::DialUpService),
        Switch("View", "HorizGrid", &CSettings::HorizGrid),
        Switch("View", "VertGrid", &CSettings::VertGrid),
        Switch("View", "AltColors", &CSettings::AltColors),
        Switch("View", "MonoTrayIcon", &CSettings::MonoTrayIcon),
        Switch("View", "DownloadAlways", &CSettings::DownloadAlways),
        Switch("View", "DisplayAlways", &CSettings::DisplayAlways),
        Number("View", "DisplayType", &CSettings::DisplayType, 0, 1),
        Number("View", "AbortLimit", &CSettings::AbortLimit, COptionsPages::kMinAbortLimit,
               COptionsPages::kMaxAbortLimit),
        Switch("View", "AbortOnSize", &CSettings::AbortOnSize),
        Switch("Log", "EnableLog", &CSettings::EnableLog),
        Switch("Log", "LogAutoDelete", &CSettings::LogAutoDelete),
        Switch("Log", "LogUserDelete", &CSettings::LogUserDelete),
        Switch("Log", "LogNewMail", &CSettings::LogNewMail),
        Switch("Log", "LogSpam", &CSettings::LogSpam),
        Switch("Schedule", "CheckAuto", &CSettings::CheckAuto),
        Number("Schedule", "CheckInterval", &CSettings::CheckInterval, COptionsPages::kMinInterval,
               COptionsPages::kMaxInterval),
        Switch("Filters", "SmallMsgCheck", &CSettings::SmallMsgCheck),
        Switch("Filters", "LargeMsgCheck", &CSettings::LargeMsgCheck),
        Number("Filters", "SmallMsgAction", &CSettings::SmallMsgAction, 1, 2),
        Number("Filters", "LargeMsgAction", &CSettings::LargeMsgAction, 1, 2),
        Half("MinSizeHI", &CSettings::MinSize, true),
        Half("MinSizeLO", &CSettings::MinSize, false),
        Half("MaxSizeHI", &CSettings::MaxSize, true),
        Half("MaxSizeLO", &CSettings::MaxSize, false),
        Switch("Filters", "AttachmentCheck", &CSettings::AttachmentCheck),
        Number("Filters", "AttachmentAction", &CSettings::AttachmentAction, 1, 2),
        Number("Filters", "InvalidAction", &CSettings::InvalidAction, 0, 2),
        Number("Filters", "EqualsAction", &CSettings::EqualsAction, 0, 2),
        Number("Filters", "NotEqualsAction", &CSettings::NotEqualsAction, 0, 2),
        Switch("Filters", "BlacklistCheck", &CSettings::BlacklistCheck),
        Number("Filters", "BlacklistAction", &CSettings::BlacklistAction, 1, 2),
        Switch("Filters", "BlacklistDomainCheck", &CSettings::BlacklistDomainCheck),
        Switch("Filters", "BListDomainQuery", &CSettings::BListDomainQuery),
        Switch("Filters", "AuthFailCheck", &CSettings::AuthFailCheck),
        Number("Filters", "AuthFailAction", &CSettings::AuthFailAction, 1, 2),
        Switch("Filters", "ProviderSpamCheck", &CSettings::ProviderSpamCheck),
        Number("Filters", "ProviderSpamAction", &CSettings::ProviderSpamAction, 1, 2),
    };
    // The order of the entries is also the order in which "settings list" prints them.
    return e;
}
} // namespace

const std::vector<CSettingsTable::CEntry>& CSettingsTable::Entries() {
    // Built on the first call and not changed afterwards, so the pointers that Find returns stay
    // valid while the program runs.
    static const std::vector<CEntry> entries = BuildEntries();
    return entries;
}

const CSettingsTable::CEntry* CSettingsTable::Find(const std::string& section,
                                                   const std::string& name) {
    // Upper and lower case do not matter, so "schedule checkinterval" finds Schedule
    // CheckInterval. Both names have to match in full.
    for (const CEntry& entry : Entries())
        if (CCliText::EqualsNoCase(section, entry.m_pszSection) &&
            CCliText::EqualsNoCase(name, entry.m_pszName))
            return &entry;
    return nullptr;
}

// Goes by which member pointer is set, not by m_kind, since numbers and size halves are both
// Kind::Integer.
std::string CSettingsTable::Get(const CEntry& entry, const CSettings& settings) {
    if (entry.m_pstrValue)
        return settings.*entry.m_pstrValue;
    if (entry.m_pnValue)
        return std::to_string(settings.*entry.m_pnValue);
    if (entry.m_pdwSize) {
        const std::uint32_t size = settings.*entry.m_pdwSize;
        // For a size of 100000 the high entry gives 1 and the low entry 34464.
        return std::to_string(entry.m_bHigh ? size >> 16 : size & 0xFFFF);
    }
    return ""; // MainPath: every save writes it empty
}

// On false, error holds a line for the user and settings is untouched, because each refusal comes
// before the first write.
bool CSettingsTable::Set(const CEntry& entry, CSettings& settings, const std::string& text,
                         std::string& error) {
    const std::string name = std::string(entry.m_pszSection) + " " + entry.m_pszName;
    // Has to come first: MainPath is Kind::Text and would otherwise reach the string branch with a
    // null member pointer.
    if (entry.m_bReadOnly) {
        error = name + " cannot be set: every save writes it empty";
        return false;
    }
    // A text is stored without any check, so an empty one is accepted too.
    if (entry.m_kind == Kind::Text) {
        settings.*entry.m_pstrValue = text;
        return true;
    }
    std::int64_t value = 0;
    // Parsed into 64 bits and held to the entry's own bounds, which makes the narrowing casts
    // below lossless.
    if (!CCliText::ParseInt(text, entry.m_nLower, entry.m_nUpper, value)) {
        error = name + " must be a whole number from " + std::to_string(entry.m_nLower) + " to " +
                std::to_string(entry.m_nUpper) + ", not '" + text + "'";
        return false;
    }
    if (entry.m_pnValue) {
        settings.*entry.m_pnValue = static_cast<std::int32_t>(value);
        return true;
    }
    // Only the size halves get this far. Working through a reference lets the new value be joined
    // with the half that stays.
    std::uint32_t& size = settings.*entry.m_pdwSize;
    const auto half = static_cast<std::uint32_t>(value);
    // Replaces one half and keeps the other. With a size of 100000, setting the HI entry to 2
    // gives 2 * 65536 + 34464 = 165536, and setting the LO entry to 0 gives 65536. The half is
    // unsigned before the shift, so even 0xFFFF does not overflow. A new size that differs in both
    // halves takes two calls, with a mixed size in between.
    size = entry.m_bHigh ? (half << 16) | (size & 0xFFFF) : (size & 0xFFFF0000u) | half;
    return true;
}
