#pragma once

// What the check benchmarks give a CMailWatcher from outside: a user
// interface that does nothing but report messages, and a dialer that is never
// asked to dial.
#include <string>
#include <vector>

#include "CPrintingHost.h"
#include "CScriptedDialer.h"
#include "check/CMailWatcher.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

// A dialer that is there but has no connection to dial.
inline CScriptedDialer NoDialer() {
    CScriptedDialer dialer;
    dialer.m_arrEntries.clear();
    dialer.m_bDialSucceeds = false;
    return dialer;
}

// A core as the check benchmarks run it: the printing host, an in-memory
// profile, no dialer and the system clock.
struct CBenchWorld {
    CPrintingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer = NoDialer();
    CSystemClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
};
