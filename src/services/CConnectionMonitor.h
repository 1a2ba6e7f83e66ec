#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CDialRules.h"
#include "CDialer.h"

// Watches the system's active connections while started and tells the dial
// rules what changed. The Qt layer calls Poll() every kPollIntervalMs from a
// timer; Poll() does nothing while the monitor is stopped.
//
// Per poll, compared by connection name with the connections it knows:
// Gone for each known connection no longer present; FirstSeenNotConnected or
// Connected for each new one; Connected for a known one that has become
// connected; Polled at the end. When a connection went away while another
// known one is still connected, Connected is reported for that one again, so
// that one connection going does not make the program believe none is up.
class CConnectionMonitor {
public:
    static constexpr int kPollIntervalMs = 1000;
    // Sees every notification, with the connection's name ("" for Polled).
    using Observer = std::function<void(CDialRules::MonitorEvent, const std::string& name)>;

    CConnectionMonitor(CDialer& dialer, CDialRules& rules) : m_dialer(dialer), m_rules(rules) {}

    void StartMonitor() { m_bStarted = true; }
    // Stops and forgets every connection; harmless when not started.
    void StopMonitor();
    bool IsStarted() const { return m_bStarted; }
    void Poll();

    const std::vector<CActiveConnection>& Known() const { return m_arrKnown; }
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

private:
    void Report(CDialRules::MonitorEvent event, const std::string& name);
    bool ReportGone(const std::vector<CActiveConnection>& now);

    CDialer& m_dialer;
    CDialRules& m_rules;
    Observer m_observer;
    bool m_bStarted = false;
    std::vector<CActiveConnection> m_arrKnown;
};
