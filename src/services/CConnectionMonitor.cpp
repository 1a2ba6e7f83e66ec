/*
 * Turns successive snapshots of the active connections into events by comparing each one with the
 * list kept from the previous poll. Poll drops what has vanished, then adds or updates what is
 * present. Report updates the dial rules before it calls the observer, so the observer runs with
 * the new state in place.
 */
#include "CConnectionMonitor.h"

#include <algorithm>

namespace {
using Event = CDialRules::MonitorEvent;

const CActiveConnection* FindByName(const std::vector<CActiveConnection>& list,
                                    const std::string& name) {
    for (const CActiveConnection& connection : list)
        if (connection.strName == name)
            return &connection;
    return nullptr;
}
} // namespace

void CConnectionMonitor::StopMonitor() {
    m_bStarted = false;
    m_arrKnown.clear();
}

void CConnectionMonitor::Poll() {
    if (!m_bStarted)
        return;
    const std::vector<CActiveConnection> now = m_dialer.ActiveConnectionStates();
    // Departures first: an arrival in the same poll then leaves the program connected.
    const bool anyGone = ReportGone(now);

    for (const CActiveConnection& current : now) {
        auto known =
            std::find_if(m_arrKnown.begin(), m_arrKnown.end(),
                         [&](const CActiveConnection& k) { return k.strName == current.strName; });
        if (known == m_arrKnown.end()) {
            m_arrKnown.push_back(current);
            Report(current.bConnected ? Event::Connected : Event::FirstSeenNotConnected,
                   current.strName);
            continue;
        }
        // Must be worked out before the next line overwrites the stored state.
        const bool becameConnected = current.bConnected && !known->bConnected;
        known->bConnected = current.bConnected;
        // Gone clears the rules' connected flag whichever connection left. If A and B are
        // connected and A vanishes, Gone for A is followed by Connected for B, which sets the flag
        // again.
        if (becameConnected || (anyGone && current.bConnected))
            Report(Event::Connected, current.strName);
    }
    Report(Event::Polled, "");
}

bool CConnectionMonitor::ReportGone(const std::vector<CActiveConnection>& now) {
    bool anyGone = false;
    for (auto it = m_arrKnown.begin(); it != m_arrKnown.end();) {
        if (FindByName(now, it->strName)) {
            ++it;
            continue;
        }
        // Copied because erase destroys the element while Report still needs its name.
        const std::string name = it->strName;
        it = m_arrKnown.erase(it);
        anyGone = true;
        Report(Event::Gone, name);
    }
    return anyGone;
}

void CConnectionMonitor::Report(CDialRules::MonitorEvent event, const std::string& name) {
    m_rules.OnMonitorEvent(event);
    if (m_observer)
        m_observer(event, name);
}
