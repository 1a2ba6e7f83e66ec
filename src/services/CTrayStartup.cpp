#include "CTrayStartup.h"

#include "CProfileStore.h"
#include "CProfileValues.h"

namespace {
const std::string kShuttingDown =
    "Tarnwick was unable to create the System Tray Icon and is shutting down.\n";
} // namespace

bool CTrayStartup::Run(CProfileStore& profile, const Create& create, const Wait& wait,
                       const Show& show) {
    const char* section = CProfileValues::kSettingsSection;
    const int delaySetting = profile.GetInt(section, CProfileValues::kIconStartDelay,
                                            CProfileValues::kIconStartDelayDefault);
    const int delayWarn =
        profile.GetInt(section, CProfileValues::kDelayWarn, CProfileValues::kDelayWarnDefault);
    profile.WriteInt(section, CProfileValues::kDelayWarn, delayWarn);

    if (create())
        return true;

    int delay = delaySetting;
    if (delay < kMinDelay || delay > kMaxDelay)
        delay = kMinDelay;
    wait(delay);
    if (create()) {
        if (delayWarn)
            show("Tarnwick had to wait before Windows could create the system tray icon.",
                 CMessageSink::Icon::Information);
        return true;
    }

    std::string text;
    if (delay + 2 > kMaxDelay) {
        delay = kMaxDelay;
        text = kShuttingDown + "Maximum startup delay is now in use, please contact "
                               "your system administrator for more information.";
    } else {
        delay += 5;
        text = kShuttingDown +
               "The startup delay has been adjusted to try and avoid this happening again.";
    }
    profile.WriteInt(section, CProfileValues::kIconStartDelay, delay);
    profile.Flush();
    show(text, CMessageSink::Icon::Stop);
    return false;
}
