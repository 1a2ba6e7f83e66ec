#include "CTrayStartup.h"

#include "CProfileStore.h"
#include "CProfileValues.h"

bool CTrayStartup::Run(CProfileStore& profile, const Create& create, const Wait& wait,
                       const Show& show, const Expected& expected) {
    const char* section = CProfileValues::kSettingsSection;
    const int delaySetting = profile.GetInt(section, CProfileValues::kIconStartDelay,
                                            CProfileValues::kIconStartDelayDefault);
    const int delayWarn =
        profile.GetInt(section, CProfileValues::kDelayWarn, CProfileValues::kDelayWarnDefault);
    profile.WriteInt(section, CProfileValues::kDelayWarn, delayWarn);

    if (create())
        return true;
    if (expected && !expected())
        return false;

    int delay = delaySetting;
    if (delay < kMinDelay || delay > kMaxDelay)
        delay = kMinDelay;
    wait(delay);
    if (create()) {
        if (delayWarn)
            show("Tarnwick had to wait before the desktop could show its icon in the notification "
                 "area.",
                 CMessageSink::Icon::Information);
        return true;
    }
    // No tray after the wait: the program runs on with its window on the
    // task bar; raising the delay would only make every start slower.
    return false;
}
