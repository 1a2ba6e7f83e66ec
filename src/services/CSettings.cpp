/*
 * Moves the options between the members of CSettings and a profile store, driven by three tables
 * that pair each value name with a pointer to its member. Loading and saving walk the same tables,
 * so one new row makes an option both read and written. After the tables are read, LoadSettings
 * corrects values that are out of range or conflict with others. The next SaveSettings therefore
 * writes the corrected values, not those first found in the profile.
 */
#include "CSettings.h"

#include "CProfileStore.h"

namespace {

// The pointer to member lets a single loop reach every integer option; it names a field of the
// class and is bound to an object only through this->*.
struct IntValue {
    const char* section;
    const char* name;
    std::int32_t CSettings::*member;
    std::int32_t defaultValue;
};

// There is no default column because LoadSettings passes the same default for every string.
struct StringValue {
    const char* section;
    const char* name;
    std::string CSettings::*member;
};

// An unsigned 32-bit size kept as two integers of 16 bits each. No section is given, as both
// halves are read from and written to kFilters.
struct SizeValue {
    const char* hiName;
    const char* loName;
    std::uint32_t CSettings::*member;
    std::uint32_t defaultValue;
};

constexpr const char* kSettings = "Settings";
constexpr const char* kDun = "Dun";
constexpr const char* kView = "View";
constexpr const char* kLog = "Log";
constexpr const char* kSchedule = "Schedule";
constexpr const char* kFilters = "Filters";

// Used by the table and again by the rules in LoadSettings, so a missing value and an unusable one
// end up the same.
constexpr std::int32_t kStartDelayDefault = 5;
constexpr std::int32_t kStartDelayMax = 30;
constexpr std::int32_t kCheckIntervalDefault = 20;

// The defaults here repeat the member initialisers in CSettings.h. Change both together, or a
// fresh object and one loaded from an empty profile will differ. Renaming a value makes existing
// profiles fall back to its default.
const IntValue kIntValues[] = {
    {kSettings, "FirstRun", &CSettings::FirstRun, 1},
    {kSettings, "LoadOnStartup", &CSettings::LoadOnStartup, 1},
    {kSettings, "CheckOnStartup", &CSettings::CheckOnStartup, 0},
    {kSettings, "PlaySound", &CSettings::PlaySound, 0},
    {kSettings, "StartEmail", &CSettings::StartEmail, 0},
    {kSettings, "Message", &CSettings::Message, 0},
    {kSettings, "FlashIcon", &CSettings::FlashIcon, 1},
    {kSettings, "ShowDisplay", &CSettings::ShowDisplay, 0},
    {kSettings, "ClientHideDisplay", &CSettings::ClientHideDisplay, 0},
    {kSettings, "Progress", &CSettings::Progress, 1},
    {kSettings, "StartMinimized", &CSettings::StartMinimized, 0},
    {kSettings, "ZeroHitCount", &CSettings::ZeroHitCount, 0},
    {kSettings, "StartDelay", &CSettings::StartDelay, kStartDelayDefault},
    {kSettings, "NotifyTopmost", &CSettings::NotifyTopmost, 1},
    {kSettings, "NoQueryBlackThis", &CSettings::NoQueryBlackThis, 0},
    {kSettings, "NoConfirmBlackThis", &CSettings::NoConfirmBlackThis, 0},
    {kSettings, "NoQueryFriendThis", &CSettings::NoQueryFriendThis, 0},
    {kSettings, "NoConfirmFriendThis", &CSettings::NoConfirmFriendThis, 0},
    {kSettings, "DesktopNotify", &CSettings::DesktopNotify, 1},
    {kDun, "UseDun", &CSettings::UseDun, 0},
    {kDun, "DropLine", &CSettings::DropLine, 1},
    {kDun, "NoDropIfMail", &CSettings::NoDropIfMail, 0},
    {kDun, "NoDial", &CSettings::NoDial, 0},
    {kDun, "DialStartup", &CSettings::DialStartup, 0},
    {kView, "HorizGrid", &CSettings::HorizGrid, 0},
    {kView, "VertGrid", &CSettings::VertGrid, 0},
    {kView, "AltColors", &CSettings::AltColors, 0},
    {kView, "MonoTrayIcon", &CSettings::MonoTrayIcon, 0},
    {kView, "DownloadAlways", &CSettings::DownloadAlways, 1},
    {kView, "DisplayAlways", &CSettings::DisplayAlways, 1},
    {kView, "DisplayType", &CSettings::DisplayType, 0},
    {kView, "AbortLimit", &CSettings::AbortLimit, 25},
    {kView, "AbortOnSize", &CSettings::AbortOnSize, 1},
    {kLog, "EnableLog", &CSettings::EnableLog, 1},
    {kLog, "LogAutoDelete", &CSettings::LogAutoDelete, 1},
    {kLog, "LogUserDelete", &CSettings::LogUserDelete, 1},
    {kLog, "LogNewMail", &CSettings::LogNewMail, 0},
    {kLog, "LogSpam", &CSettings::LogSpam, 0},
    {kSchedule, "CheckAuto", &CSettings::CheckAuto, 0},
    {kSchedule, "CheckInterval", &CSettings::CheckInterval, kCheckIntervalDefault},
    {kFilters, "SmallMsgCheck", &CSettings::SmallMsgCheck, 1},
    {kFilters, "LargeMsgCheck", &CSettings::LargeMsgCheck, 1},
    {kFilters, "SmallMsgAction", &CSettings::SmallMsgAction, 1},
    {kFilters, "LargeMsgAction", &CSettings::LargeMsgAction, 1},
    {kFilters, "AttachmentCheck", &CSettings::AttachmentCheck, 1},
    {kFilters, "AttachmentAction", &CSettings::AttachmentAction, 1},
    {kFilters, "InvalidAction", &CSettings::InvalidAction, 1},
    {kFilters, "EqualsAction", &CSettings::EqualsAction, 1},
    {kFilters, "NotEqualsAction", &CSettings::NotEqualsAction, 1},
    {kFilters, "BlacklistCheck", &CSettings::BlacklistCheck, 1},
    {kFilters, "BlacklistAction", &CSettings::BlacklistAction, 2},
    {kFilters, "BlacklistDomainCheck", &CSettings::BlacklistDomainCheck, 0},
    {kFilters, "BListDomainQuery", &CSettings::BListDomainQuery, 1},
    {kFilters, "AuthFailCheck", &CSettings::AuthFailCheck, 1},
    {kFilters, "AuthFailAction", &CSettings::AuthFailAction, 1},
    {kFilters, "ProviderSpamCheck", &CSettings::ProviderSpamCheck, 1},
    {kFilters, "ProviderSpamAction", &CSettings::ProviderSpamAction, 1},
};

// "Mail Client", with a blank, and "EmailClient" are two separate values with separate members.
const StringValue kStringValues[] = {
    {kSettings, "Mail Client", &CSettings::MailClient},
    {kSettings, "SoundFile", &CSettings::SoundFile},
    {kSettings, "EmailClient", &CSettings::EmailClient},
    {kDun, "DialUpService", &CSettings::DialUpService},
};

// Defaults are whole sizes, split when loading: 25000 is below 65536, so its high half is 0 and
// its low half 25000.
const SizeValue kSizeValues[] = {
    {"MinSizeHI", "MinSizeLO", &CSettings::MinSize, 100},
    {"MaxSizeHI", "MaxSizeLO", &CSettings::MaxSize, 25000},
};

// Written as "" by every save and never read.
constexpr const char* kMainPath = "MainPath";

// High 1 and low 34464 give 65536 + 34464 = 100000. The mask matters when the low half was stored
// as a negative number: -31072 has the same lower 16 bits as 34464, and without the mask its sign
// bits would overwrite the high half.
std::uint32_t JoinSize(std::int32_t hi, std::int32_t lo) {
    return (static_cast<std::uint32_t>(hi) << 16) | (static_cast<std::uint32_t>(lo) & 0xFFFF);
}

} // namespace

void CSettings::LoadSettings(const CProfileStore& store) {
    // All tables are read before the rules below, since the last rule looks at several loaded
    // options together.
    for (const IntValue& v : kIntValues)
        this->*v.member = store.GetInt(v.section, v.name, v.defaultValue);
    for (const StringValue& v : kStringValues)
        this->*v.member = store.GetString(v.section, v.name, "");
    // Each half falls back on its own: with MaxSizeHI stored as 1 and MaxSizeLO missing, the
    // result is 65536 + 25000 = 90536.
    for (const SizeValue& v : kSizeValues)
        this->*v.member = JoinSize(store.GetInt(kFilters, v.hiName, v.defaultValue >> 16),
                                   store.GetInt(kFilters, v.loName, v.defaultValue & 0xFFFF));

    // A value out of range goes back to the default and not to the nearest limit: 30 stays, but 31
    // becomes 5.
    if (StartDelay <= 0 || StartDelay > kStartDelayMax)
        StartDelay = kStartDelayDefault;
    // No editor takes less than a minute; a profile edited by hand that holds
    // less would have every tick of the minute timer start a check.
    if (CheckInterval <= 0)
        CheckInterval = kCheckIntervalDefault;
    // The main window is never brought up for new mail that starts a client
    // which is to hide it again.
    if (StartEmail && !EmailClient.empty() && ClientHideDisplay)
        ShowDisplay = 0;
}

void CSettings::SaveSettings(CProfileStore& store) const {
    // A value that does not take is skipped; the member stays in effect.
    store.WriteString(kSettings, kMainPath, "");
    for (const IntValue& v : kIntValues)
        store.WriteInt(v.section, v.name, this->*v.member);
    for (const StringValue& v : kStringValues)
        store.WriteString(v.section, v.name, this->*v.member);
    for (const SizeValue& v : kSizeValues) {
        const std::uint32_t size = this->*v.member;
        // The reverse of JoinSize: 100000 is written as 1 and 34464. Neither half can exceed
        // 65535, so both fit a signed integer without changing sign.
        store.WriteInt(kFilters, v.hiName, static_cast<std::int32_t>(size >> 16));
        store.WriteInt(kFilters, v.loName, static_cast<std::int32_t>(size & 0xFFFF));
    }
    // Comes last because a store backed by a file holds the values only in memory until then. The
    // result is not needed here, as the store tells its listener of a failure.
    store.Flush();
}
