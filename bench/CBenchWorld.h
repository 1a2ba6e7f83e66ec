#pragma once

// What the check benchmarks give a CMailWatcher from outside: a user
// interface that does nothing but report messages, and a dialer that is never
// asked to dial.
#include <cstdio>
#include <string>
#include <vector>

#include "check/CMailWatcher.h"
#include "services/CClock.h"
#include "services/CDialer.h"
#include "services/CMemoryProfileStore.h"
#include "services/CNoOpHost.h"

// A user interface that does nothing, as fast as one can be.
class CSilentHost : public CNoOpHost {
public:
    void ShowMessage(const std::string& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void ShowFileError(const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "file error: %s: %s\n", path.c_str(), reason.c_str());
    }
};

class CNoDialer : public CDialer {
public:
    bool Available() const override { return true; }
    std::vector<std::string> Entries() override { return {}; }
    bool Dial(const std::string&, std::string&) override { return false; }
    void HangUp(const std::string&) override {}
    std::vector<std::string> ActiveConnections() override { return {}; }
};

// A core as the check benchmarks run it: the silent host, an in-memory
// profile, no dialer and the system clock.
struct CBenchWorld {
    CSilentHost host;
    CMemoryProfileStore profile;
    CNoDialer dialer;
    CSystemClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
};
