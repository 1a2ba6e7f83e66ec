#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

// The largest resident size of the process while it lives, sampled every
// millisecond by a thread of its own, in bytes above the size at its start.
class CPeakMemory {
public:
    CPeakMemory() : m_nStart(Resident()), m_nPeak(m_nStart) {
        m_thread = std::thread([this] {
            while (!m_bStop) {
                const long now = Resident();
                if (now > m_nPeak)
                    m_nPeak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~CPeakMemory() { Stop(); }
    CPeakMemory(const CPeakMemory&) = delete;
    CPeakMemory& operator=(const CPeakMemory&) = delete;

    long GrowthBytes() {
        Stop();
        return m_nPeak - m_nStart;
    }

private:
    static long Resident() {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * ::sysconf(_SC_PAGESIZE);
    }
    void Stop() {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    const long m_nStart;
    std::atomic<long> m_nPeak;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
