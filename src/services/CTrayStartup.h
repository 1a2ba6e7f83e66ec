#pragma once

#include <functional>
#include <string>

#include "../records/CMessageSink.h"

class CProfileStore;

// The tray program creates its tray icon at start-up with one delayed second
// attempt; this is the policy around the two attempts, without the icon.
//
// The delay is IconStartDelay (seconds) taken into 10..60. When it needed the
// second attempt and DelayWarn is on, the user is told. When the second
// attempt fails too, the desktop has no notification area (common on Linux):
// the program runs on without a tray icon, nothing is shown here and the
// stored delay stays as it was, since a longer wait would not bring a tray.
// DelayWarn is written back as read, so that the value exists in the profile.
//
// The wait is only worth it when a notification area is on its way (the
// desktop's tray service runs, but its panel has not shown up yet). When
// `expected` says none is, the first failed attempt ends the start-up of
// the icon at once, without a wait: the program runs on without a tray, and
// the tray component keeps looking for one in the background.
class CTrayStartup {
public:
    using Create = std::function<bool()>;
    using Wait = std::function<void(int seconds)>;
    using Show = std::function<void(const std::string& text, CMessageSink::Icon icon)>;
    using Expected = std::function<bool()>;

    // True when the icon exists; false when the desktop has no tray. Without
    // `expected` a tray is always expected.
    static bool Run(CProfileStore& profile, const Create& create, const Wait& wait,
                    const Show& show, const Expected& expected = {});

    static constexpr int kMinDelay = 10;
    static constexpr int kMaxDelay = 60;
};
