#pragma once

#include <cstdlib>
#include <ctime>

#include "services/CClock.h"

// A clock that only moves when told to: sleeping moves it on at once and is
// added up, so tests can check the waits without taking them.
class CFakeClock : public CClock {
public:
    explicit CFakeClock(std::time_t start) : m_now(start) {}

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
