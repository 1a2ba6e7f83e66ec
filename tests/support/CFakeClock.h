#pragma once

#include <cstdlib>
#include <ctime>

#include "services/CClock.h"

// The one clock of the tests: it only moves when told to. Sleeping moves it
// on at once, to the millisecond (whole seconds show once 1000 ms have added
// up), and is added up, so tests can check the waits without taking them.
class CFakeClock : public CClock {
public:
    // 27 Nov 2002 14:03:05 UTC, the start the check tests use.
    static constexpr std::time_t kSampleTime = 1038405785;

    explicit CFakeClock(std::time_t start = kSampleTime) : m_now(start) {}

    std::time_t Now() const override { return m_now; }
    void SleepMs(int milliseconds) override {
        m_nSleptMs += milliseconds;
        m_nPendingMs += milliseconds;
        m_now += m_nPendingMs / 1000;
        m_nPendingMs %= 1000;
    }

    void Advance(std::time_t seconds) { m_now += seconds; }
    long long SleptMs() const { return m_nSleptMs; }

    // Local time is UTC in these tests, so that expected clock texts are fixed.
    static void UseUtc() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

private:
    std::time_t m_now;
    long long m_nSleptMs = 0;
    long long m_nPendingMs = 0;
};
