#pragma once

#include <chrono>
#include <ctime>

// The time as the scheduler and the check see it. The system clock in the
// program; tests move a fake one by hand instead of sleeping.
class CClock {
public:
    virtual ~CClock() = default;
    // Seconds since the epoch; local time is derived with localtime_r.
    virtual std::time_t Now() const = 0;
    // Blocks for the given time (the waits after a hang-up); a fake clock
    // just moves its time on.
    virtual void SleepMs(int milliseconds) = 0;
};

class CSystemClock : public CClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
    void SleepMs(int milliseconds) override;
};
