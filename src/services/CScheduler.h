#pragma once

#include <ctime>
#include <functional>
#include <string>

class CClock;
class CNotifier;
class CSettings;
class CStatusText;
struct CWatcherState;

// When the program checks by itself: once after start-up, then every
// CheckInterval minutes while CheckAuto is on and not suspended; and the
// "Last Check" and "Next Check" pane texts. The Qt layer calls OnMinuteTick
// every 60 s and OnStartupTick once, StartDelay seconds after start-up.
class CScheduler {
public:
    CScheduler(CWatcherState& state, const CSettings& settings, CClock& clock, CStatusText& status,
               CNotifier& notifier);

    // How the scheduler starts a check of all mailboxes, and how many mailboxes there are.
    void SetCheckAll(std::function<void()> checkAll) { m_checkAll = std::move(checkAll); }
    void SetAccountCount(std::function<int()> count) { m_accountCount = std::move(count); }

    // Counts down CheckInterval minutes again and, with CheckAuto on, sets the
    // due time CheckInterval minutes from now and the pane to that time; with
    // CheckAuto off the pane reads "Next Check: Manual" and the due time stays.
    void ScheduleNextCheck();
    // "Last Check: " and the time now; called when a check passes its dial gate.
    void StampLastCheck();
    // With CheckOnStartup and at least one mailbox: a check of all mailboxes
    // marked as the start-up check. Runs even while suspended.
    void StartupCheck();
    void ToggleSuspend();
    // A check of all mailboxes starts when the countdown reaches 0 or, after
    // lost ticks, when the due time has passed; never while suspended or
    // with CheckAuto off.
    void OnMinuteTick();
    // The one-shot start-up tick; later calls do nothing.
    void OnStartupTick();

    // Around the Options sheet and the wizard.
    void BeginModalSettings();
    void EndModalSettings();

    const std::string& LastCheckPane() const { return m_strLastCheck; }
    std::string NextCheckPane() const; // "Next Due: Suspended" when due and suspended
    bool SuspendEnabled() const;
    bool SuspendChecked() const;

    int m_nMinutesLeft = 0;
    std::time_t m_dtNextDue = 0;
    std::string m_strNextCheck;
    std::string m_strLastCheck = "Last Check: n/a";

private:
    CWatcherState& m_state;
    const CSettings& m_settings;
    CClock& m_clock;
    CStatusText& m_status;
    CNotifier& m_notifier;
    std::function<void()> m_checkAll;
    std::function<int()> m_accountCount;
    bool m_bSuspendedBeforeModal = false;
    bool m_bStartupTickDone = false;

    bool AutoCheckAllowed() const;
    void RunCheckAll();
};
