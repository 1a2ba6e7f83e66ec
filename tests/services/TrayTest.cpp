/*
 * Checks which tray image CNotifier chooses from the watcher state and the settings, and when new
 * mail counts as seen. The tests set fields of CWatcherState and CSettings directly, call
 * UpdateTrayIcon or AcknowledgeNewMail, and read the outcome from CRecordingHost, which holds the
 * tray state and counts the calls. The notifier is built before the fields are set, so it has to
 * read the shared objects at each call.
 */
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

// Gives the expected state for an image that does not flash; the flash fields stay at the defaults
// of CTrayState. The tests pass true for visible only with the Waiting image.
CTrayState Still(TrayImage image, bool visible = false) {
    CTrayState tray;
    tray.eImage = image;
    tray.bEnsureVisible = visible;
    return tray;
}

// Flashing takes two images, NewMail as the main one and NewMailFlash as the other. With FlashIcon
// off the expected still image is NewMailFlash, not NewMail.
CTrayState Flashing() {
    CTrayState tray;
    tray.eImage = TrayImage::NewMail;
    tray.bFlash = true;
    tray.eFlashImage = TrayImage::NewMailFlash;
    return tray;
}

TEST(Tray, TheFirstRuleThatAppliesChoosesTheImage) {
    // The order of precedence is suspended, dialling, checking, error, new mail, waiting, idle.
    // The rows named with "over" also set conditions of lower rank, so moving a rule changes a
    // result: in "dialling over checking" a check, both errors and 2 new mails are present, and
    // the image is still Dialling. A mailbox error and a dial error are each enough on their own.
    const TrayCase cases[] = {
        {.name = "idle",
         .suspended = false,
         .dialing = false,
         .checking = false,
         .errorTotal = 0,
         .generalError = false,
         .newMail = 0,
         .waiting = 0,
         .flashIcon = 1,
         .expected = Still(TrayImage::Idle),
         .newMailShown = false},
        {.name = "waiting",
         .suspended = false,
         .dialing = false,
         .checking = false,
         .errorTotal = 0,
         .generalError = false,
         .newMail = 0,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Still(TrayImage::Waiting, true),
         .newMailShown = false},
        {.name = "new mail flashes",
         .suspended = false,
         .dialing = false,
         .checking = false,
         .errorTotal = 0,
         .generalError = false,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Flashing(),
         .newMailShown = true},
        {.name = "new mail, FlashIcon off",
         .suspended = false,
         .dialing = false,
         .checking = false,
         .errorTotal = 0,
         .generalError = false,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 0,
         .expected = Still(TrayImage::NewMailFlash),
         .newMailShown = true},
        {.name = "mailbox error over new mail",
         .suspended = false,
         .dialing = false,
         .checking = false,
         .errorTotal = 1,
         .generalError = false,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Still(TrayImage::Error),
         .newMailShown = false},
        {.name = "dial error over new mail",
         .suspended = false,
         .dialing = false,
         .checking = false,
         .errorTotal = 0,
         .generalError = true,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Still(TrayImage::Error),
         .newMailShown = false},
        {.name = "checking over error",
         .suspended = false,
         .dialing = false,
         .checking = true,
         .errorTotal = 1,
         .generalError = true,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Still(TrayImage::Checking),
         .newMailShown = false},
        {.name = "dialling over checking",
         .suspended = false,
         .dialing = true,
         .checking = true,
         .errorTotal = 1,
         .generalError = true,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Still(TrayImage::Dialling),
         .newMailShown = false},
        {.name = "suspended over everything",
         .suspended = true,
         .dialing = true,
         .checking = true,
         .errorTotal = 1,
         .generalError = true,
         .newMail = 2,
         .waiting = 4,
         .flashIcon = 1,
         .expected = Still(TrayImage::Suspended),
         .newMailShown = false},
        {.name = "suspended over new mail",
         .suspended = true,
         .dialing = false,
         .checking = false,
         .errorTotal = 0,
         .generalError = false,
         .newMail = 3,
         .waiting = 0,
         .flashIcon = 1,
         .expected = Still(TrayImage::Suspended),
         .newMailShown = false},
    };
    // New objects for each row keep m_bNewMailShown and the recorded calls from carrying over; the
    // count of exactly one call relies on that.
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
        // The flag tells whether the tray shows new mail, not whether there is any: with an error
        // or while suspended it is false although m_nNewMail is 2 or 3.
        EXPECT_EQ(state.m_bNewMailShown, c.newMailShown) << c.name;
    }
}

TEST(Tray, NewMailStaysUntilTheMainWindowHasBeenSeen) {
    CWatcherState state;
    CSettings settings;
    CRecordingHost host;
    CNotifier notifier(state, settings, host);
    state.m_nNewMail = 2;
    // The waiting total stays at 2 throughout, so once the new mail is acknowledged the next rule
    // that applies is waiting, not idle.
    state.m_nWaitingTotal = 2;
    notifier.UpdateTrayIcon();
    ASSERT_TRUE(state.m_bNewMailShown);

    // With the main window hidden the call must change nothing, or new mail would be dropped
    // before it had been seen.
    host.m_bMainVisible = false;
    notifier.AcknowledgeNewMail();
    EXPECT_EQ(state.m_nNewMail, 2);
    EXPECT_TRUE(state.m_bNewMailShown);
    EXPECT_EQ(host.m_trayState, Flashing());

    host.m_bMainVisible = true;
    // The same call now clears the count and updates the tray, with no separate UpdateTrayIcon.
    notifier.AcknowledgeNewMail();
    EXPECT_EQ(state.m_nNewMail, 0);
    EXPECT_FALSE(state.m_bNewMailShown);
    EXPECT_EQ(host.m_trayState, Still(TrayImage::Waiting, true));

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
    EXPECT_EQ(host.m_trayState, Still(TrayImage::Suspended));
    // The flag stays false because the tray has not shown the mail yet. The count is kept, and the
    // same 1 makes the icon flash once the program resumes.
    EXPECT_FALSE(state.m_bNewMailShown);

    state.m_bSuspended = false;
    notifier.UpdateTrayIcon();
    EXPECT_EQ(host.m_trayState, Flashing());
    EXPECT_TRUE(state.m_bNewMailShown);
}

} // namespace
