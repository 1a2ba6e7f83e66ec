#pragma once

#include "CMainFrame.h"

// The main window's start-up as tests, benchmarks and review pictures want
// it: a notification area that is there at once, and no timers.
inline CMainFrame::COptions TestFrameOptions() {
    CMainFrame::COptions options;
    options.trayAvailable = [] { return true; };
    options.trayWait = [](int) {};
    options.bTimers = false;
    return options;
}
