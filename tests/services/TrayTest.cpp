#include <gtest/gtest.h>

#include "CRecordingHost.h"
#include "services/CNotifier.h"
#include "services/CSettings.h"
#include "services/CWatcherState.h"

namespace {

struct TrayCase {
    const char* name;
    bool suspended, dialing, checking;
    int errorTotal;
    bool generalError;
    int newMail, waiting;
    int flashIcon;
    CTrayState expected;
    bool newMailShown;
};

CTrayState Still(int image, bool visible = false) {
    CTrayState tray;
    tray.nImage = image;
    tray.bEnsureVisible = visible;
    return tray;
}

CTrayState Flashing() {
    CTrayState tray;
    tray.nImage = 152;
    tray.bFlash = true;
    tray.nFlashImage = 158;
    return tray;
}

TEST(Tray, TheFirstRuleThatAppliesChoosesTheImage) {
    const TrayCase cases[] = {
        {"idle", false, false, false, 0, false, 0, 0, 1, Still(128), false},
        {"waiting", false, false, false, 0, false, 0, 4, 1, Still(156, true), false},
        {"new mail flashes", false, false, false, 0, false, 2, 4, 1, Flashing(), true},
        {"new mail, FlashIcon off", false, false, false, 0, false, 2, 4, 0, Still(158), true},
        {"mailbox error over new mail", false, false, false, 1, false, 2, 4, 1, Still(157), false},
        {"dial error over new mail", false, false, false, 0, true, 2, 4, 1, Still(157), false},
        {"checking over error", false, false, true, 1, true, 2, 4, 1, Still(159), false},
        {"dialling over checking", false, true, true, 1, true, 2, 4, 1, Still(188), false},
        {"suspended over everything", true, true, true, 1, true, 2, 4, 1, Still(186), false},
        {"suspended over new mail", true, false, false, 0, false, 3, 0, 1, Still(186), false},
    };
    for (const TrayCase& c : cases) {
        CWatcherState state;
        CSettings settings;
        CRecordingHost host;
        CNotifier notifier(state, settings, host);
        state.m_bSuspended = c.suspended;
        state.m_bDialing = c.dialing;
        state.m_bChecking = c.checking;
        state.m_nErrorTotal = c.errorTotal;
        state.m_bGeneralError = c.generalError;
        state.m_nNewMail = c.newMail;
        state.m_nWaitingTotal = c.waiting;
        settings.FlashIcon = c.flashIcon;

        notifier.UpdateTrayIcon();
        EXPECT_EQ(host.CountOf("ShowTrayState"), 1) << c.name;
        EXPECT_EQ(host.m_trayState, c.expected) << c.name;
        EXPECT_EQ(state.m_bNewMailShown, c.newMailShown) << c.name;
    }
}

TEST(Tray, NewMailStaysUntilTheMainWindowHasBeenSeen) {
    CWatcherState state;
    CSettings settings;
    CRecordingHost host;
    CNotifier notifier(state, settings, host);
    state.m_nNewMail = 2;
    state.m_nWaitingTotal = 2;
    notifier.UpdateTrayIcon();
    ASSERT_TRUE(state.m_bNewMailShown);

    host.m_bMainVisible = false;
    notifier.AcknowledgeNewMail();
    EXPECT_EQ(state.m_nNewMail, 2);
    EXPECT_TRUE(state.m_bNewMailShown);
    EXPECT_EQ(host.m_trayState, Flashing());

    host.m_bMainVisible = true;
    notifier.AcknowledgeNewMail();
    EXPECT_EQ(state.m_nNewMail, 0);
    EXPECT_FALSE(state.m_bNewMailShown);
    EXPECT_EQ(host.m_trayState, Still(156, true));

    // Nothing left to acknowledge: the tray is not touched again.
    host.ClearCalls();
    notifier.AcknowledgeNewMail();
    EXPECT_EQ(host.CountOf("ShowTrayState"), 0);
}

TEST(Tray, ASuspendedProgramShowsNewMailOnlyAfterResuming) {
    CWatcherState state;
    CSettings settings;
    CRecordingHost host;
    CNotifier notifier(state, settings, host);
    state.m_bSuspended = true;
    state.m_nNewMail = 1; // from a manual check
    notifier.UpdateTrayIcon();
    EXPECT_EQ(host.m_trayState, Still(186));
    EXPECT_FALSE(state.m_bNewMailShown);

    state.m_bSuspended = false;
    notifier.UpdateTrayIcon();
    EXPECT_EQ(host.m_trayState, Flashing());
    EXPECT_TRUE(state.m_bNewMailShown);
}

} // namespace
