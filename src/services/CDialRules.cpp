#include "CDialRules.h"

#include <algorithm>

#include "CClock.h"
#include "CDialer.h"
#include "CNotifier.h"
#include "CSettings.h"
#include "CStatusText.h"
#include "CWatcherState.h"

namespace {
// The longest connection name a dial takes; a longer one is cut.
constexpr std::size_t kMaxEntryName = 256;
// Time the system gets to close the line before anything dials again.
constexpr int kHangUpWaitMs = 3000;
// How long "Connection Error" stays readable before the check ends.
constexpr int kDialErrorWaitMs = 500;
// Slice of a pause while a wait hook is set.
constexpr int kPauseSliceMs = 50;
} // namespace

CDialRules::CDialRules(CWatcherState& state, CSettings& settings, CDialer& dialer, CClock& clock,
                       CStatusText& status, CNotifier& notifier)
    : m_state(state), m_settings(settings), m_dialer(dialer), m_clock(clock), m_status(status),
      m_notifier(notifier) {}

bool CDialRules::DetectMissingDialer() {
    m_bRasMissing = !m_dialer.Available();
    if (m_bRasMissing)
        m_settings.UseDun = 0;
    return !m_bRasMissing;
}

bool CDialRules::GateStopsCheck(bool startupExceptionApplies) const {
    if (m_settings.UseDun != 1 || m_settings.NoDial != 1 || m_state.m_bConnected)
        return false;
    const bool startupMayDial =
        startupExceptionApplies && m_state.m_bStartupCheck && m_settings.DialStartup == 1;
    return !startupMayDial;
}

bool CDialRules::DialIfNeeded() {
    if (m_settings.UseDun == 1 && !m_state.m_bConnected && DialConnection() != 0) {
        m_state.m_bGeneralError = true;
        m_status.SetStatusText("Connection Error");
        Pause(kDialErrorWaitMs);
        return false;
    }
    m_state.m_strGeneralError.clear();
    m_state.m_bGeneralError = false;
    return true;
}

void CDialRules::HangUpIfNeeded(bool foundNewMail) {
    // m_bConnected is what the monitor last reported: a line it has not seen
    // come up yet is left alone by this check.
    if (m_settings.UseDun == 1 && m_state.m_bConnected && m_settings.DropLine == 1 &&
        (m_settings.NoDropIfMail == 0 || !foundNewMail))
        DisconnectLine();
}

int CDialRules::DialConnection() {
    m_hRasConn.clear();
    m_status.SetStatusText("Dialing...");
    m_state.m_bDialing = true;
    m_notifier.UpdateTrayIcon();

    const std::string entry = m_settings.DialUpService.substr(0, kMaxEntryName);
    std::string error;
    int code = kDialOk;
    if (m_dialer.Dial(entry, error)) {
        m_hRasConn = entry;
    } else {
        code = kDialFailed;
        m_state.m_strGeneralError = error;
        // A failed attempt can leave the connection half made; that one is
        // ours to take down.
        if (IsActive(entry)) {
            m_hRasConn = entry;
            AbandonDial();
        }
    }

    m_state.m_bDialing = false;
    m_notifier.UpdateTrayIcon();
    return code;
}

void CDialRules::AbandonDial() {
    if (m_hRasConn.empty())
        return;
    m_dialer.HangUp(m_hRasConn);
    Pause(kHangUpWaitMs);
    m_hRasConn.clear();
}

void CDialRules::DisconnectLine() {
    // Only a connection this program dialled is ever taken down.
    if (!m_hRasConn.empty()) {
        m_status.SetStatusText("Disconnecting...");
        m_dialer.HangUp(m_hRasConn);
        Pause(kHangUpWaitMs);
    }
    m_hRasConn.clear();
}

void CDialRules::SetWaitHook(CDialer::WaitHook hook) {
    m_dialer.SetWaitHook(hook);
    m_waitHook = std::move(hook);
}

void CDialRules::Pause(int milliseconds) {
    if (!m_waitHook) {
        m_clock.SleepMs(milliseconds);
        return;
    }
    // A pause is never cut short; the hook only keeps the window alive.
    for (int left = milliseconds; left > 0; left -= kPauseSliceMs) {
        m_clock.SleepMs(std::min(left, kPauseSliceMs));
        m_waitHook();
    }
}

void CDialRules::OnMonitorEvent(MonitorEvent event) {
    if (event == MonitorEvent::Connected)
        m_state.m_bConnected = true;
    else if (event == MonitorEvent::Gone)
        m_state.m_bConnected = false;
}

bool CDialRules::IsActive(const std::string& entry) {
    for (const CActiveConnection& active : m_dialer.ActiveConnectionStates())
        if (active.strName == entry)
            return true;
    return false;
}
