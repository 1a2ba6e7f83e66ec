/*
 * Runs the scheduler minute by minute on a fake clock and notes the time at which each check
 * starts. Two things can start an automatic check: a countdown of ticks that runs out, and a due
 * time that the clock has passed, which catches up after sleep or a long check. Suspension and the
 * setting for automatic checks hold both back while the schedule goes on being renewed. The tests
 * call ScheduleNextCheck first, then move time with Tick, and compare the noted times, the
 * countdown, the due time and the pane texts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CFakeClock.h"
#include "CRecordingHost.h"
#include "services/CMemoryProfileStore.h"
#include "services/CNotifier.h"
#include "services/CScheduler.h"
#include "services/CSettings.h"
#include "services/CStatusText.h"
#include "services/CWatcherState.h"

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kStart = 1700000000;

// Later members are built from earlier ones, so the order of declaration matters. The scheduler's
// callbacks point back into this object, so it must stay where it was created.
struct SchedulerWorld {
    CWatcherState state;
    CSettings settings;
    CFakeClock clock{kStart};
    CRecordingHost host;
    CStatusText status{state, host};
    CNotifier notifier{state, settings, host};
    CScheduler scheduler{state, settings, clock, status, notifier};

    int accounts = 1;
    std::time_t checkLength = 0; // how long each check holds the thread
    std::vector<std::time_t> checks;
    std::vector<bool> startupFlags;

    // UTC is set before any time is turned into text, otherwise the expected pane texts would
    // depend on the machine. The callback notes the start time and the startup flag before it
    // moves the clock on by checkLength, so a long check is seen by the scheduler as time that
    // passed during the call.
    SchedulerWorld() {
        CFakeClock::UseUtc();
        scheduler.SetCheckAll([this] {
            checks.push_back(clock.Now());
            startupFlags.push_back(state.m_bStartupCheck);
            clock.Advance(checkLength);
        });
        scheduler.SetAccountCount([this] { return accounts; });
    }
    // Time moves first and the tick comes after, so a check started by this tick is noted at the
    // new time. More than 60 seconds plays a late tick.
    void Tick(std::time_t seconds = 60) {
        clock.Advance(seconds);
        scheduler.OnMinuteTick();
    }
};

TEST(Scheduler, ScheduleNextCheckSetsCountdownDueTimeAndPane) {
    struct Case {
        int checkAuto;
        int interval;
        std::time_t due;
        const char* pane;
    };
    // A marker value: with automatic checks off the due time must be left alone, although the
    // countdown is still set to the interval.
    const std::time_t untouched = 12345;
    // The interval is in minutes: 20 gives 1200 seconds, and 22:13:20 becomes 22:33:20. 1500
    // minutes are 25 hours, so the pane shows 23:13:20 of the next day without naming the day.
    const Case cases[] = {
        {1, 20, kStart + 1200, "Next Check: 22:33:20"},
        {1, 1500, kStart + 90000, "Next Check: 23:13:20"},
        {0, 20, untouched, "Next Check: Manual"},
    };
    for (const Case& c : cases) {
        SchedulerWorld w;
        w.settings.CheckAuto = c.checkAuto;
        w.settings.CheckInterval = c.interval;
        w.scheduler.m_dtNextDue = untouched;
        w.scheduler.ScheduleNextCheck();
        EXPECT_EQ(w.scheduler.m_nMinutesLeft, c.interval);
        EXPECT_EQ(w.scheduler.m_dtNextDue, c.due);
        EXPECT_EQ(w.scheduler.m_strNextCheck, c.pane);
        EXPECT_EQ(w.scheduler.NextCheckPane(), c.pane);
    }
}

TEST(Scheduler, LastCheckPaneShowsTheStartOfTheLastCheck) {
    SchedulerWorld w;
    EXPECT_EQ(w.scheduler.LastCheckPane(), "Last Check: n/a");
    w.clock.Advance(75);
    w.scheduler.StampLastCheck();
    EXPECT_EQ(w.scheduler.LastCheckPane(), "Last Check: 22:14:35");
}

TEST(Scheduler, ChecksEveryIntervalByTheCountdown) {
    SchedulerWorld w;
    w.settings.CheckAuto = 1;
    w.settings.CheckInterval = 3;
    w.scheduler.ScheduleNextCheck();
    for (int i = 0; i < 9; ++i)
        w.Tick();
    // Nine ticks with an interval of 3 check at the third, sixth and ninth. The last one, at 540
    // seconds, puts the next at 720, twelve minutes after 22:13:20.
    EXPECT_EQ(w.checks, (std::vector<std::time_t>{kStart + 180, kStart + 360, kStart + 540}));
    EXPECT_EQ(w.scheduler.m_strNextCheck, "Next Check: 22:25:20");
    EXPECT_EQ(w.startupFlags, (std::vector<bool>{false, false, false}));
}

TEST(Scheduler, AStoredIntervalOfNoMinutesChecksAtTheDefaultInterval) {
    // A hand-edited profile must not make the mailboxes be checked at every
    // tick: an interval of no minutes reads as the default of 20.
    struct Case {
        std::int32_t stored;
        std::vector<std::time_t> checks;
    };
    const std::vector<std::time_t> everyTwenty = {kStart + 1200, kStart + 2400, kStart + 3600};
    // Sixty ticks give three checks at the default interval and two at 30 minutes. The third row
    // is the smallest 32-bit number, written as a subtraction because its positive counterpart
    // does not fit in an int.
    const Case cases[] = {
        {0, everyTwenty},
        {-5, everyTwenty},
        {-2147483647 - 1, everyTwenty},
        {30, {kStart + 1800, kStart + 3600}},
    };
    for (const Case& c : cases) {
        CMemoryProfileStore profile;
        profile.WriteInt("Schedule", "CheckAuto", 1);
        profile.WriteInt("Schedule", "CheckInterval", c.stored);
        SchedulerWorld w;
        // The value goes in through the profile, as a hand-edited one would, rather than straight
        // into the settings field.
        w.settings.LoadSettings(profile);
        w.scheduler.ScheduleNextCheck();
        for (int i = 0; i < 60; ++i)
            w.Tick();
        EXPECT_EQ(w.checks, c.checks) << c.stored;
    }
}

TEST(Scheduler, CheckAutoOffNeverChecksButRenewsTheSchedule) {
    SchedulerWorld w;
    w.settings.CheckAuto = 0;
    w.settings.CheckInterval = 3;
    w.scheduler.ScheduleNextCheck();
    std::vector<int> minutesLeft;
    for (int i = 0; i < 7; ++i) {
        w.Tick(3600); // even a long gap starts nothing
        minutesLeft.push_back(w.scheduler.m_nMinutesLeft);
    }
    EXPECT_TRUE(w.checks.empty());
    // The countdown counts ticks, not the hours between them. It goes from 3 to 2 to 1, and the
    // tick that would bring it to 0 sets it back to 3.
    EXPECT_EQ(minutesLeft, (std::vector<int>{2, 1, 3, 2, 1, 3, 2}));
    EXPECT_EQ(w.scheduler.NextCheckPane(), "Next Check: Manual");
}

TEST(Scheduler, SuspendedRenewsWithoutCheckingAndResumesAtTheNextLateTick) {
    SchedulerWorld w;
    w.settings.CheckAuto = 1;
    w.settings.CheckInterval = 3;
    w.scheduler.ScheduleNextCheck();
    w.scheduler.ToggleSuspend();
    EXPECT_EQ(w.scheduler.NextCheckPane(), "Next Due: Suspended");

    for (int i = 0; i < 3; ++i)
        w.Tick();
    EXPECT_TRUE(w.checks.empty());
    EXPECT_EQ(w.scheduler.m_nMinutesLeft, 3);
    // The third tick, at 180 seconds, used up the countdown. Nothing was checked, but the due time
    // moved on by another 180.
    EXPECT_EQ(w.scheduler.m_dtNextDue, kStart + 360);

    w.Tick(250); // past the due time, still suspended
    EXPECT_TRUE(w.checks.empty());

    w.scheduler.ToggleSuspend();
    // This is still the due time of 360 seconds: the late tick at 430 neither checked nor moved
    // it, so it is already past when checking resumes.
    EXPECT_EQ(w.scheduler.NextCheckPane(), "Next Check: 22:19:20");
    w.Tick();
    // Only two ticks have come since the countdown was set to 3, so it is the passed due time that
    // starts this check, at 430 + 60 seconds. The next one is counted from here and not from the
    // missed time.
    EXPECT_EQ(w.checks, (std::vector<std::time_t>{kStart + 490}));
    EXPECT_EQ(w.scheduler.m_dtNextDue, kStart + 490 + 180);
}

TEST(Scheduler, AfterASleepTheFirstTickChecksAndSchedulesFromThere) {
    SchedulerWorld w;
    w.settings.CheckAuto = 1;
    w.settings.CheckInterval = 20;
    w.scheduler.ScheduleNextCheck();
    w.Tick();
    EXPECT_TRUE(w.checks.empty());

    w.Tick(2 * 3600); // one tick after two hours asleep
    const std::time_t woke = kStart + 60 + 2 * 3600;
    // One check makes up for all the intervals missed, and the countdown starts again in full
    // although 18 of its ticks never came.
    EXPECT_EQ(w.checks, (std::vector<std::time_t>{woke}));
    EXPECT_EQ(w.scheduler.m_dtNextDue, woke + 1200);
    EXPECT_EQ(w.scheduler.m_nMinutesLeft, 20);
    EXPECT_EQ(w.scheduler.m_strNextCheck, "Next Check: 00:34:20");
}

TEST(Scheduler, TheDueTimeCountsFromTheStartOfALongCheck) {
    SchedulerWorld w;
    w.settings.CheckAuto = 1;
    w.settings.CheckInterval = 20;
    w.checkLength = 30 * 60;
    w.scheduler.ScheduleNextCheck();
    for (int i = 0; i < 20; ++i)
        w.Tick();
    ASSERT_EQ(w.checks.size(), 1u);
    // The check starts at 1200 seconds and ends at 3000, while the next was due at 2400. Counting
    // from the end would put it at 4200 instead.
    EXPECT_EQ(w.scheduler.m_dtNextDue, w.checks[0] + 1200);
    // The check ended after its due time: the very next tick checks again.
    w.Tick();
    ASSERT_EQ(w.checks.size(), 2u);
    EXPECT_EQ(w.checks[1], kStart + 1200 + 1800 + 60);
}

TEST(Scheduler, StartupTickChecksOnceWhenAskedAndThereIsAMailbox) {
    struct Case {
        int checkOnStartup;
        int accounts;
        bool suspended;
        std::size_t checks;
    };
    const Case cases[] = {
        {1, 0, false, 0},
        {1, 2, false, 1},
        {0, 2, false, 0},
        {1, 1, true, 1}, // suspension stops only the automatic checks
    };
    for (const Case& c : cases) {
        SchedulerWorld w;
        w.settings.CheckOnStartup = c.checkOnStartup;
        w.accounts = c.accounts;
        w.state.m_bSuspended = c.suspended;
        w.scheduler.OnStartupTick();
        w.scheduler.OnStartupTick(); // it fires once
        EXPECT_EQ(w.checks.size(), c.checks);
        // The flag is up while a startup check runs and down again afterwards, also in the rows
        // where no check was made.
        for (bool flag : w.startupFlags)
            EXPECT_TRUE(flag);
        EXPECT_FALSE(w.state.m_bStartupCheck);
    }
}

TEST(Scheduler, ToggleSuspendRedrawsTheTrayAndSetsTheStatus) {
    SchedulerWorld w;
    w.scheduler.ToggleSuspend();
    EXPECT_TRUE(w.state.m_bSuspended);
    EXPECT_TRUE(w.scheduler.SuspendChecked());
    EXPECT_EQ(w.host.m_trayState.eImage, TrayImage::Suspended);
    // Resuming clears the status, so the tip below ends right after the colon and blank.
    EXPECT_EQ(w.host.m_strTrayTip, "Tarnwick: Suspended");

    w.scheduler.ToggleSuspend();
    EXPECT_FALSE(w.state.m_bSuspended);
    EXPECT_FALSE(w.scheduler.SuspendChecked());
    EXPECT_EQ(w.host.m_trayState.eImage, TrayImage::Idle);
    EXPECT_EQ(w.host.m_strTrayTip, "Tarnwick: ");
}

TEST(Scheduler, SuspendCommandIsEnabledOnlyWithAutoCheckAndNothingGoingOn) {
    struct Case {
        bool modal;
        int checkAuto;
        bool checking;
        bool enabled;
    };
    // Only the first row has all three conditions right; the next three each break a single one,
    // so none of them can be dropped unnoticed.
    const Case cases[] = {
        {false, 1, false, true}, {true, 1, false, false}, {false, 0, false, false},
        {false, 1, true, false}, {true, 0, true, false},
    };
    for (const Case& c : cases) {
        SchedulerWorld w;
        w.state.m_bModalSettings = c.modal;
        w.settings.CheckAuto = c.checkAuto;
        w.state.m_bChecking = c.checking;
        EXPECT_EQ(w.scheduler.SuspendEnabled(), c.enabled) << c.modal << c.checkAuto << c.checking;
    }
}

TEST(Scheduler, ModalSettingsSuspendAndPutTheOldStateBack) {
    for (bool suspendedBefore : {false, true}) {
        SchedulerWorld w;
        w.settings.CheckAuto = 1;
        // With an interval of one minute the next tick would already check, so the quiet tick
        // below can only come from the suspension.
        w.settings.CheckInterval = 1;
        w.scheduler.ScheduleNextCheck();
        w.state.m_bSuspended = suspendedBefore;

        w.scheduler.BeginModalSettings();
        EXPECT_TRUE(w.state.m_bSuspended);
        EXPECT_TRUE(w.state.m_bModalSettings);
        EXPECT_FALSE(w.scheduler.SuspendEnabled());
        EXPECT_EQ(w.host.m_trayState.eImage, TrayImage::Suspended);
        w.Tick(600); // no automatic check while the dialog is open
        EXPECT_TRUE(w.checks.empty());

        w.scheduler.EndModalSettings();
        // The earlier state is restored, not simply cleared: a user who had suspended the checks
        // before opening the dialog must find them still suspended.
        EXPECT_EQ(w.state.m_bSuspended, suspendedBefore);
        EXPECT_FALSE(w.state.m_bModalSettings);
        EXPECT_EQ(w.host.m_trayState.eImage,
                  suspendedBefore ? TrayImage::Suspended : TrayImage::Idle);
    }
}

} // namespace
