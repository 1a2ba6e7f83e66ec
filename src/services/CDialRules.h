#pragma once

#include <string>

class CClock;
class CDialer;
class CNotifier;
class CSettings;
class CStatusText;
struct CWatcherState;

// The dial rules a check applies at its start and end, and the dial and
// hang-up operations. Only a connection this program brought up itself is
// ever taken down.
class CDialRules {
public:
    // Monitor notifications.
    enum class MonitorEvent { FirstSeenNotConnected = 1, Connected = 2, Gone = 3, Polled = 4 };

    CDialRules(CWatcherState& state, CSettings& settings, CDialer& dialer, CClock& clock,
               CStatusText& status, CNotifier& notifier);

    // Rule 1: true when the check must end at once (dial-up only, never dial,
    // no connection, and not a start-up check that may dial).
    bool GateStopsCheck(bool startupExceptionApplies) const;
    // Rule 3: dials when dial-up is used and no connection is up. Returns false
    // when dialling failed; the general error, "Connection Error" and the
    // 500 ms wait are done, the caller finishes the check's error path.
    bool DialIfNeeded();
    // Rule 4, after the last mailbox.
    void HangUpIfNeeded(bool foundNewMail);

    // 0 on success, else an error code with the system's text in m_strGeneralError.
    int DialConnection();
    void AbandonDial();
    void DisconnectLine();
    void OnMonitorEvent(MonitorEvent event);

    // The connection this program dialled itself; "" when none.
    std::string m_hRasConn;
    bool m_bRasMissing = false;

private:
    CWatcherState& m_state;
    CSettings& m_settings;
    CDialer& m_dialer;
    CClock& m_clock;
    CStatusText& m_status;
    CNotifier& m_notifier;
};
