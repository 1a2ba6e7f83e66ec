#pragma once

#include <QDir>

#include <memory>

#include "CMainFrame.h"

// The main window as the Qt tests make it: the notification area is there at
// once, the tray retry does not wait, and no timer runs.
inline std::unique_ptr<CMainFrame> MakeTestFrame(CProfileStore& profile, CDialer& dialer,
                                                 CClock& clock) {
    CMainFrame::COptions options;
    options.trayAvailable = [] { return true; };
    options.trayWait = [](int) {};
    options.bTimers = false;
    return std::make_unique<CMainFrame>(profile, dialer, clock, options);
}

// An empty data folder and profile folder in the test's home, so that every
// case starts without data files or a profile file.
inline void ClearTestHome() {
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        QDir(qEnvironmentVariable(variable)).removeRecursively();
        QDir().mkpath(qEnvironmentVariable(variable));
    }
}
