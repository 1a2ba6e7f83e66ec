/*
 * Moves the Options sheet's values between the settings and plain fields, and applies the rules
 * that link those fields while the user edits them. FromSettings comes first, then SetConnections,
 * which looks for the connection name that FromSettings has put in place. Clicks then change the
 * fields. Validate has to pass before ToSettings runs, because ToSettings cannot report a bad
 * number and silently keeps the old one.
 */
#include "COptionsPages.h"

#include <algorithm>

#include "CAccountValidation.h"
#include "services/CSettings.h"

namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Fold(x) == Fold(y); });
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

// Any value but 0 becomes 0, so a stored 5 shows as an unticked box and is written back as 1.
std::int32_t Inverted(std::int32_t value) {
    return value == 0 ? 1 : 0;
}

std::int32_t ParsedOr(const std::string& text, int lower, int upper, std::int32_t fallback) {
    std::int64_t value = 0;
    if (!CAccountValidation::ParseNumber(text, lower, upper, value))
        return fallback;
    return static_cast<std::int32_t>(value);
}

} // namespace

void COptionsPages::FromSettings(const CSettings& s) {
    LoadOnStartup = s.LoadOnStartup;
    CheckOnStartup = s.CheckOnStartup;
    StartMinimized = s.StartMinimized;
    ZeroHitCount = s.ZeroHitCount;
    PlaySound = s.PlaySound;
    SoundFile = s.SoundFile;
    StartEmail = s.StartEmail;
    EmailClient = s.EmailClient;
    ClientHideDisplay = s.ClientHideDisplay;
    ShowDisplay = s.ShowDisplay;
    Message = s.Message;
    NotifyTopmost = s.NotifyTopmost;
    FlashIcon = s.FlashIcon;
    Progress = s.Progress;
    DesktopNotify = s.DesktopNotify;

    HorizGrid = s.HorizGrid;
    VertGrid = s.VertGrid;
    AltColors = s.AltColors;
    MonoTrayIcon = s.MonoTrayIcon;
    QueryBlackThis = Inverted(s.NoQueryBlackThis);
    ConfirmBlackThis = Inverted(s.NoConfirmBlackThis);
    QueryFriendThis = Inverted(s.NoQueryFriendThis);
    ConfirmFriendThis = Inverted(s.NoConfirmFriendThis);
    DownloadAlways = s.DownloadAlways;
    AbortOnSize = s.AbortOnSize;
    AbortLimit = std::to_string(s.AbortLimit);
    DisplayType = s.DisplayType;
    DisplayAlways = s.DisplayAlways;

    // Only 1 counts as dial-up; a stored 2, say, becomes 0 here and is saved as 0 by ToSettings.
    UseDun = s.UseDun == 1 ? 1 : 0;
    NoDial = s.NoDial;
    DialStartup = s.DialStartup;
    DropLine = s.DropLine;
    NoDropIfMail = s.NoDropIfMail;
    DialUpService = s.DialUpService;

    CheckAuto = s.CheckAuto;
    CheckInterval = std::to_string(s.CheckInterval);
    m_bScheduleChanged = false;

    EnableLog = s.EnableLog;
    LogNewMail = s.LogNewMail;
    LogSpam = s.LogSpam;
    LogUserDelete = s.LogUserDelete;
    LogAutoDelete = s.LogAutoDelete;
}

void COptionsPages::ToSettings(CSettings& s) const {
    s.LoadOnStartup = LoadOnStartup;
    s.CheckOnStartup = CheckOnStartup;
    s.StartMinimized = StartMinimized;
    s.ZeroHitCount = ZeroHitCount;
    s.PlaySound = PlaySound;
    s.SoundFile = SoundFile;
    s.StartEmail = StartEmail;
    s.EmailClient = EmailClient;
    // EmailClient keeps the text as typed, while MailClient loses leading spaces and tabs: "  mutt
    // -y" is stored there as "mutt -y". Empty or all-blank text gives npos, on which substr would
    // throw, so "" is stored instead.
    const std::size_t first = EmailClient.find_first_not_of(" \t");
    s.MailClient = first == std::string::npos ? "" : EmailClient.substr(first);
    s.ClientHideDisplay = ClientHideDisplay;
    s.ShowDisplay = ShowDisplay;
    s.Message = Message;
    s.NotifyTopmost = NotifyTopmost;
    s.FlashIcon = FlashIcon;
    s.Progress = Progress;
    s.DesktopNotify = DesktopNotify;

    s.HorizGrid = HorizGrid;
    s.VertGrid = VertGrid;
    s.AltColors = AltColors;
    s.MonoTrayIcon = MonoTrayIcon;
    s.NoQueryBlackThis = Inverted(QueryBlackThis);
    s.NoConfirmBlackThis = Inverted(ConfirmBlackThis);
    s.NoQueryFriendThis = Inverted(QueryFriendThis);
    s.NoConfirmFriendThis = Inverted(ConfirmFriendThis);
    s.DownloadAlways = DownloadAlways;
    s.AbortOnSize = AbortOnSize;
    // The setting's present value is the fallback, so with the limits 1 to 32767 a typed 40000
    // leaves a stored 25 as it is.
    s.AbortLimit = ParsedOr(AbortLimit, kMinAbortLimit, kMaxAbortLimit, s.AbortLimit);
    s.DisplayType = DisplayType;
    s.DisplayAlways = DisplayAlways;

    s.UseDun = UseDun == 1 ? 1 : 0;
    s.NoDial = NoDial;
    s.DialStartup = DialStartup;
    s.DropLine = DropLine;
    s.NoDropIfMail = NoDropIfMail;
    s.DialUpService = DialUpService;

    s.CheckAuto = CheckAuto;
    s.CheckInterval = ParsedOr(CheckInterval, kMinInterval, kMaxInterval, s.CheckInterval);

    s.EnableLog = EnableLog;
    s.LogNewMail = LogNewMail;
    s.LogSpam = LogSpam;
    s.LogUserDelete = LogUserDelete;
    s.LogAutoDelete = LogAutoDelete;
}

void COptionsPages::SetConnections(std::vector<std::string> entries) {
    // The stable sort keeps names that differ only in case in the order they came, and the search
    // below takes the first of them.
    std::stable_sort(entries.begin(), entries.end(), LessNoCase);
    m_arrConnections = std::move(entries);
    if (m_arrConnections.empty())
        return;
    auto match =
        std::find_if(m_arrConnections.begin(), m_arrConnections.end(),
                     [this](const std::string& e) { return EqualsNoCase(e, DialUpService); });
    // The list's own spelling replaces the stored one: a stored "office" becomes "Office" when
    // that is the entry. ChosenConnection compares exactly and depends on this.
    DialUpService = match != m_arrConnections.end() ? *match : m_arrConnections.front();
}

int COptionsPages::ChosenConnection() const {
    for (std::size_t i = 0; i < m_arrConnections.size(); ++i)
        if (m_arrConnections[i] == DialUpService)
            return static_cast<int>(i);
    return -1;
}

void COptionsPages::ChooseConnection(int index) {
    if (index >= 0 && index < static_cast<int>(m_arrConnections.size()))
        DialUpService = m_arrConnections[static_cast<std::size_t>(index)];
}

void COptionsPages::ClickHideMainWindow(int ticked) {
    ClientHideDisplay = ticked;
    if (ticked != 0)
        ShowDisplay = 0;
}

void COptionsPages::ClickStartEmailClient(int ticked) {
    StartEmail = ticked;
    // ClientHideDisplay does not stay on without StartEmail; ticking StartEmail again leaves it at
    // 0 until the user ticks it.
    if (ticked == 0 && ClientHideDisplay != 0)
        ClientHideDisplay = 0;
}

std::string COptionsPages::RangeMessage(int lower, int upper) {
    return CAccountValidation::RangeMessage(lower, upper);
}

// The parsed number is dropped here. ToSettings parses the text again with the same limits, so
// after a pass its fallback is not used.
std::string COptionsPages::ValidateMessages() const {
    std::int64_t value = 0;
    if (!CAccountValidation::ParseNumber(AbortLimit, kMinAbortLimit, kMaxAbortLimit, value))
        return RangeMessage(kMinAbortLimit, kMaxAbortLimit);
    return "";
}

std::string COptionsPages::ValidateSchedule() const {
    std::int64_t value = 0;
    if (!CAccountValidation::ParseNumber(CheckInterval, kMinInterval, kMaxInterval, value))
        return RangeMessage(kMinInterval, kMaxInterval);
    return "";
}

std::string COptionsPages::Validate(int* page) const {
    std::string message = ValidateMessages();
    // The first failure wins: with both numbers wrong, the message and page 1 are about
    // AbortLimit, and the interval is not looked at yet.
    int failed = message.empty() ? -1 : 1;
    if (message.empty()) {
        message = ValidateSchedule();
        failed = message.empty() ? -1 : 3;
    }
    if (page)
        *page = failed;
    return message;
}

int COptionsPages::SpinStep(const std::string& value, int step, int lower, int upper) {
    std::int64_t current = 0;
    // The wide limits let a number outside [lower, upper] be read and then pulled to the nearer
    // end, while text that is no number starts from lower. With 1 to 999 and step 1, "1500" is
    // pulled to 999 and wraps to 1; "abc" starts at 1 and gives 2.
    if (!CAccountValidation::ParseNumber(value, -999999999999, 999999999999, current))
        current = lower;
    current = std::clamp<std::int64_t>(current, lower, upper);
    std::int64_t next = current + step;
    // A step past one end lands exactly on the other, whatever its size: with 1 to 999, 998 moved
    // by 5 gives 1, not 4.
    if (next > upper)
        next = lower;
    else if (next < lower)
        next = upper;
    return static_cast<int>(next);
}
