#pragma once

#include <string>

#include "CDialer.h"

class CClock;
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

    // DialConnection's results.
    static constexpr int kDialOk = 0;
    static constexpr int kDialFailed = 1;

    CDialRules(CWatcherState& state, CSettings& settings, CDialer& dialer, CClock& clock,
               CStatusText& status, CNotifier& notifier);

    // Start-up: sets m_bRasMissing when the dialer is not available and then
    // forces UseDun to 0 in memory. Returns true when dialling is possible.
    bool DetectMissingDialer();

    // The gate at the start of a check: true when the check must end at once (dial-up only, never
    // dial, no connection, and not a start-up check that may dial).
    bool GateStopsCheck(bool startupExceptionApplies) const;
    // The dial before the first mailbox: dials when dial-up is used and no connection is up.
    // Returns false when dialling failed; the general error, "Connection Error" and the 500 ms wait
    // are done, the caller finishes the check's error path. Returns true with the general error
    // cleared otherwise.
    bool DialIfNeeded();
    // The hang-up after the last mailbox: hangs up (DisconnectLine) when dial-up is
    // used, the monitor reported a connection, DropLine is on and not
    // (NoDropIfMail and new mail found).
    void HangUpIfNeeded(bool foundNewMail);

    // Dials DialUpService (cut to 256 bytes) and returns when it is up or has
    // failed, with "Dialing..." shown and the tray in its dialling state
    // meanwhile. kDialOk on success with m_hRasConn set; else kDialFailed with
    // the system's text in m_strGeneralError, and a connection the failed
    // attempt left active is taken down again.
    int DialConnection();
    // Takes down our own connection, if any, without a status text.
    void AbandonDial();
    // Takes down our own connection, if any, with "Disconnecting..."; either
    // way m_hRasConn is "" afterwards. Both wait 3000 ms after a hang-up.
    void DisconnectLine();
    // Connected sets m_bConnected, Gone clears it, the others change nothing.
    void OnMonitorEvent(MonitorEvent event);
    // Called between short slices while a dial, a hang-up or a pause waits
    // (the dialer gets it too); false from it cancels a dial. Empty: plain waits.
    void SetWaitHook(CDialer::WaitHook hook);

    // The connection this program dialled itself; "" when none.
    std::string m_hRasConn;
    bool m_bRasMissing = false;

private:
    bool IsActive(const std::string& entry);
    // Sleeps on the clock; with a wait hook in slices, asking it between them.
    void Pause(int milliseconds);

    CWatcherState& m_state;
    CSettings& m_settings;
    CDialer& m_dialer;
    CClock& m_clock;
    CStatusText& m_status;
    CNotifier& m_notifier;
    CDialer::WaitHook m_waitHook;
};
