#pragma once

#include "CFakeClock.h"
#include "CRecordingHost.h"
#include "DialFakeNmcli.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialRules.h"
#include "services/CNmcliDialer.h"
#include "services/CNotifier.h"
#include "services/CSettings.h"
#include "services/CStatusText.h"
#include "services/CWatcherState.h"

// The dial rules, the nmcli dialer and the connection monitor wired together
// as the program wires them, over a fake nmcli first on PATH and a fake clock.
struct CDialWorld {
    CFakeNmcli nmcli;
    CWatcherState state;
    CSettings settings;
    CFakeClock clock{1700000000};
    CRecordingHost host;
    CStatusText status{state, host};
    CNotifier notifier{state, settings, host};
    CNmcliDialer dialer;
    CDialRules rules{state, settings, dialer, clock, status, notifier};
    CConnectionMonitor monitor{dialer, rules};
};
