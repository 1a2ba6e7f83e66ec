/*
 * Starts automatic checks of all mailboxes from a countdown in minutes, backed by a due time on
 * the clock. Ticks come in from outside, are tested against the settings and the shared watcher
 * state, and end in the check callback. ScheduleNextCheck has to run once before the first minute
 * tick, because the countdown starts at 0 and a tick decrements before it compares.
 */
#include "CScheduler.h"

#include "CClock.h"
#include "CNotifier.h"
#include "CSettings.h"
#include "CStatusText.h"
#include "CWatcherState.h"

namespace {
// "%H:%M:%S" in local time.
std::string ClockText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}
} // namespace

CScheduler::CScheduler(CWatcherState& state, const CSettings& settings, CClock& clock,
                       CStatusText& status, CNotifier& notifier)
    : m_state(state), m_settings(settings), m_clock(clock), m_status(status), m_notifier(notifier) {
}

void CScheduler::ScheduleNextCheck() {
    m_nMinutesLeft = m_settings.CheckInterval;
    if (m_settings.CheckAuto == 0) {
        // The old due time stays; only the pane says there is none.
        m_strNextCheck = "Next Check: Manual";
        return;
    }
    // The cast comes before the multiplication, so the seconds are computed as time_t; an interval
    // of 20 adds 1200.
    m_dtNextDue = m_clock.Now() + static_cast<std::time_t>(m_settings.CheckInterval) * 60;
    m_strNextCheck = "Next Check: " + ClockText(m_dtNextDue);
}

void CScheduler::StampLastCheck() {
    m_strLastCheck = "Last Check: " + ClockText(m_clock.Now());
}

void CScheduler::StartupCheck() {
    if (m_settings.CheckOnStartup == 0 || !m_accountCount || m_accountCount() <= 0)
        return;
    // The flag is set only while the callback runs, so the callback must read it before it
    // returns.
    m_state.m_bStartupCheck = true;
    RunCheckAll();
    m_state.m_bStartupCheck = false;
}

void CScheduler::ToggleSuspend() {
    m_state.m_bSuspended = !m_state.m_bSuspended;
    m_notifier.UpdateTrayIcon();
    m_status.SetStatusText(m_state.m_bSuspended ? "Suspended" : "");
}

bool CScheduler::AutoCheckAllowed() const {
    return m_settings.CheckAuto != 0 && !m_state.m_bSuspended;
}

void CScheduler::OnMinuteTick() {
    // Both the countdown and the due time run: the due time catches ticks
    // that never came (a sleeping machine, a long check holding the thread),
    // the countdown renews the pane text even while checks are off.
    --m_nMinutesLeft;
    if (m_nMinutesLeft == 0) {
        // Rescheduling first makes the interval count from the start of the check, not from its
        // end.
        ScheduleNextCheck();
        if (AutoCheckAllowed())
            RunCheckAll();
    } else if (AutoCheckAllowed() && m_clock.Now() > m_dtNextDue) {
        // With 14 of 20 minutes left, a machine that wakes an hour later gets here on its first
        // tick.
        ScheduleNextCheck();
        RunCheckAll();
    }
}

void CScheduler::OnStartupTick() {
    if (m_bStartupTickDone)
        return;
    m_bStartupTickDone = true;
    StartupCheck();
}

void CScheduler::BeginModalSettings() {
    // Keeps the user's own choice for EndModalSettings; a second Begin before the End would save
    // true and leave checks suspended.
    m_bSuspendedBeforeModal = m_state.m_bSuspended;
    m_state.m_bSuspended = true;
    m_state.m_bModalSettings = true;
    m_notifier.UpdateTrayIcon();
}

void CScheduler::EndModalSettings() {
    m_state.m_bModalSettings = false;
    m_state.m_bSuspended = m_bSuspendedBeforeModal;
    m_notifier.UpdateTrayIcon();
}

std::string CScheduler::NextCheckPane() const {
    if (m_settings.CheckAuto != 0 && m_state.m_bSuspended)
        return "Next Due: Suspended";
    return m_strNextCheck;
}

bool CScheduler::SuspendEnabled() const {
    return !m_state.m_bModalSettings && m_settings.CheckAuto != 0 && !m_state.m_bChecking;
}

bool CScheduler::SuspendChecked() const {
    return m_state.m_bSuspended;
}

void CScheduler::RunCheckAll() {
    // Calling an empty std::function throws, so without a callback nothing happens.
    if (m_checkAll)
        m_checkAll();
}
