#pragma once

#include <cstdint>

// Profile values that live beside the settings but are read and written by
// their owners, not by CSettings::LoadSettings/SaveSettings. Each has its
// section, its value name and, where it has one, its default.
class CProfileValues {
public:
    static constexpr const char* kSettingsSection = "Settings";

    // Seconds before the second attempt to create the tray icon.
    static constexpr const char* kIconStartDelay = "IconStartDelay";
    static constexpr std::int32_t kIconStartDelayDefault = 15;
    // Switch: tell the user when the tray icon took a second attempt.
    static constexpr const char* kDelayWarn = "DelayWarn";
    static constexpr std::int32_t kDelayWarnDefault = 0;
    // Layout stamp of the toolbars and shortcuts; anything else resets them.
    static constexpr const char* kRegVersion = "RegVersion";
    static constexpr std::int32_t kRegVersionCurrent = 1420;
    // Column layout of the e-mail list (no default: missing means "as built").
    static constexpr const char* kReportCtrl = "ReportCtrl";
    // Screen position of the progress window.
    static constexpr const char* kX = "X";
    static constexpr const char* kY = "Y";
    static constexpr std::int32_t kPositionDefault = -1;

    // Version of the window-layout state; the saved layout is kept only when
    // these read kLayoutMajor and kLayoutMinor.
    static constexpr const char* kLayoutVersionSection = "BCGControlBarVersion";
    static constexpr const char* kLayoutMajorName = "Major";
    static constexpr const char* kLayoutMinorName = "Minor";
    static constexpr std::int32_t kLayoutVersionDefault = 0;
    static constexpr std::int32_t kLayoutMajor = 6;
    static constexpr std::int32_t kLayoutMinor = 0;
};
