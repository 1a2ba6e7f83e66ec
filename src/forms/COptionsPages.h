#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSettings;

// The values and rules of the Options sheet's five pages, without widgets.
// The sheet is filled from a copy of the settings, the widgets show and edit
// these values, and only a successful OK writes them back (ToSettings).
// Check boxes hold 0 or 1; the two typed numbers are kept as the text typed,
// so that a letter or a 20-digit number reaches the range check.
class COptionsPages {
public:
    static constexpr int kMinAbortLimit = 1;
    static constexpr int kMaxAbortLimit = 32767;
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 1500;
    // The interval's spin runs to 999 only; larger values are typed.
    static constexpr int kMaxIntervalSpin = 999;

    // Copies every setting the pages show; the four add-sender boxes are
    // ticked when their "no" settings are 0. The connection name starts as
    // the stored DialUpService.
    void FromSettings(const CSettings& settings);
    // Writes every page value back: the e-mail client into EmailClient and,
    // left-trimmed, into Mail Client. Call only after Validate() passed.
    void ToSettings(CSettings& settings) const;

    // The NetworkManager connections for the Connection page: sorted (ASCII
    // case ignored), and the one matching the stored name (case ignored)
    // chosen, else the first. With no entries the name stays as it was.
    void SetConnections(std::vector<std::string> entries);
    // Index of the chosen connection in Connections(), -1 for none.
    int ChosenConnection() const;
    void ChooseConnection(int index);
    const std::vector<std::string>& Connections() const { return m_arrConnections; }

    // The General page's click rules.
    void ClickHideMainWindow(int ticked);
    void ClickStartEmailClient(int ticked);

    // Enabling rules, one answer per rule.
    bool SoundControlsEnabled() const { return PlaySound != 0; }
    bool ShowDisplayEnabled() const { return !(ClientHideDisplay != 0 && StartEmail != 0); }
    bool TopmostEnabled() const { return Message != 0; }
    bool DownloadControlsEnabled() const { return DownloadAlways != 0; }
    bool DialRadioEnabled() const { return !m_bDialerMissing; }
    bool DialOptionsEnabled() const { return UseDun == 1 && !m_bDialerMissing; }
    bool DialStartupEnabled() const { return DialOptionsEnabled() && NoDial != 0; }
    bool IntervalEnabled() const { return CheckAuto != 0; }
    bool LogChoicesEnabled() const { return EnableLog != 0; }
    bool LogSpamEnabled() const { return EnableLog != 0 && LogNewMail == 0; }

    // "" when the page may be left, else the message to show (the field's
    // range in the standard wording).
    std::string ValidateMessages() const;
    std::string ValidateSchedule() const;
    // The first page's message, with the index of that page (1 Messages,
    // 3 Schedule in tab order), or "" and -1.
    std::string Validate(int* page = nullptr) const;

    // A spin arrow: `value` moved by `step`, wrapping at the ends of [lower,
    // upper]. Text that is not a number in range starts from the nearer end.
    static int SpinStep(const std::string& value, int step, int lower, int upper);
    // "Please enter an integer between L and U."
    static std::string RangeMessage(int lower, int upper);

    // General
    std::int32_t LoadOnStartup = 1, CheckOnStartup = 0, StartMinimized = 0, ZeroHitCount = 0;
    std::int32_t PlaySound = 0;
    std::string SoundFile;
    std::int32_t StartEmail = 0;
    std::string EmailClient;
    std::int32_t ClientHideDisplay = 0, ShowDisplay = 0, Message = 0, NotifyTopmost = 1;
    std::int32_t FlashIcon = 1, Progress = 1, DesktopNotify = 1;
    // Messages (the four "Always ..." add-sender boxes, ticked = 1)
    std::int32_t HorizGrid = 0, VertGrid = 0, AltColors = 0, MonoTrayIcon = 0;
    std::int32_t QueryBlackThis = 1, ConfirmBlackThis = 1, QueryFriendThis = 1,
                 ConfirmFriendThis = 1;
    std::int32_t DownloadAlways = 1, AbortOnSize = 1, DisplayType = 0, DisplayAlways = 1;
    std::string AbortLimit = "25";
    // Connection
    std::int32_t UseDun = 0, NoDial = 0, DialStartup = 0, DropLine = 1, NoDropIfMail = 0;
    std::string DialUpService;
    bool m_bDialerMissing = false;
    // Schedule
    std::int32_t CheckAuto = 0;
    std::string CheckInterval = "20";
    bool m_bScheduleChanged = false;
    // Activity Log
    std::int32_t EnableLog = 1, LogNewMail = 0, LogSpam = 0, LogUserDelete = 1, LogAutoDelete = 1;

private:
    std::vector<std::string> m_arrConnections;
};
