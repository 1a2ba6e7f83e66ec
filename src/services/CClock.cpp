/*
 * Real sleep for the system clock; zero or negative durations return at once.
 */
#include "CClock.h"

#include <thread>

void CSystemClock::SleepMs(int milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
