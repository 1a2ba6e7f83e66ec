/*
 * Tests the dial-up rules around a mail check: whether the check may start, dialling before it,
 * and hanging up after it. CDialRules reads the settings and the watcher state, runs nmcli through
 * a fake script that logs its calls, and keeps the name of a connection it dialled in m_hRasConn.
 * That name decides later whether the connection is ours to take down. The tests read the nmcli
 * log, the host's recorded calls and the milliseconds slept on the test clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialWorld.h"
#include "records/CAccountList.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialRules.h"
#include "services/CNmcliDialer.h"
#include "services/CNotifier.h"
#include "services/CSettings.h"
#include "services/CStatusText.h"
#include "services/CWatcherState.h"

namespace {

// The exact lines the fake nmcli logs, one bracket pair per argument; a test that sets another
// service name must build its own line.
const std::string kUp = "[connection][up][id][Home DSL]";
const std::string kDown = "[connection][down][id][Home DSL]";

struct DialWorld : CDialWorld {
    DialWorld() {
        settings.UseDun = 1;
        settings.DialUpService = "Home DSL";
        monitor.StartMonitor();
    }
    // The monitor's next poll sees these active connections.
    void Poll(const std::string& active) {
        // The fake answers from this text, so it has to be in place before the poll asks for the
        // active connections.
        nmcli.SetActive(active);
        monitor.Poll();
    }
};

TEST(Dial, TheGateStopsOnlyANeverDialCheckWithoutAConnection) {
    struct Case {
        int useDun, noDial;
        bool connected;
        int dialStartup;
        bool startupCheck, exceptionApplies, stops;
    };
    // The gate stops a check only with UseDun and NoDial on and no connection, unless DialStartup,
    // the start-up check and the exception all hold together. The fourth row stops; the three
    // above it each lift one of the first conditions, and the sixth is the one row that passes
    // through the exception.
    const Case cases[] = {
        {0, 1, false, 0, false, true, false},
        {1, 0, false, 0, false, true, false},
        {1, 1, true, 0, false, true, false}, // the user's own connection is up
        {1, 1, false, 0, false, true, true},
        {1, 1, false, 0, true, true, true},  // start-up check, but DialStartup off
        {1, 1, false, 1, true, true, false}, // start-up check that may dial
        {1, 1, false, 1, false, true, true}, // not the start-up check
        {1, 1, false, 1, true, false, true}, // one mailbox: never a start-up check
    };
    for (const Case& c : cases) {
        DialWorld w;
        w.settings.UseDun = c.useDun;
        w.settings.NoDial = c.noDial;
        w.state.m_bConnected = c.connected;
        w.settings.DialStartup = c.dialStartup;
        w.state.m_bStartupCheck = c.startupCheck;
        EXPECT_EQ(w.rules.GateStopsCheck(c.exceptionApplies), c.stops)
            << c.useDun << c.noDial << c.connected << c.dialStartup << c.startupCheck
            << c.exceptionApplies;
        // Asking the gate does nothing by itself.
        EXPECT_TRUE(w.host.Calls().empty());
        EXPECT_TRUE(w.nmcli.Calls().empty());
    }
}

TEST(Dial, ASuccessfulDialClearsTheErrorAndHoldsTheConnection) {
    DialWorld w;
    w.state.m_bChecking = true;
    w.state.m_bGeneralError = true;
    w.state.m_strGeneralError = "old";
    EXPECT_TRUE(w.rules.DialIfNeeded());
    EXPECT_EQ(w.nmcli.Calls(), (std::vector<std::string>{kUp}));
    EXPECT_EQ(w.rules.m_hRasConn, "Home DSL");
    EXPECT_FALSE(w.state.m_bDialing);
    EXPECT_FALSE(w.state.m_bGeneralError);
    EXPECT_EQ(w.state.m_strGeneralError, "");
    EXPECT_EQ(w.host.Calls(), (std::vector<std::string>{"ShowStatusTip Tarnwick: Dialing...",
                                                        "ShowTrayState 188", "ShowTrayState 159"}));
    // Only failing and hanging up wait; a dial that succeeds returns without a pause.
    EXPECT_EQ(w.clock.SleptMs(), 0);
}

TEST(Dial, NoDialWithoutDialUpOrWithAConnectionUp) {
    // One flag drives both cases: false means dial-up is off and nothing is connected, true means
    // dial-up is on with a connection already up. Either way DialIfNeeded reports success and
    // clears an old general error without calling nmcli.
    for (bool useDun : {false, true}) {
        DialWorld w;
        w.settings.UseDun = useDun ? 1 : 0;
        w.state.m_bConnected = useDun;
        w.state.m_bGeneralError = true;
        EXPECT_TRUE(w.rules.DialIfNeeded());
        EXPECT_FALSE(w.state.m_bGeneralError);
        EXPECT_TRUE(w.nmcli.Calls().empty());
        EXPECT_TRUE(w.host.Calls().empty());
    }
}

TEST(Dial, AFailedDialSetsTheGeneralErrorAndCountsAsAServerError) {
    DialWorld w;
    w.state.m_bChecking = true;
    // Only the first line of nmcli's error output becomes the general error; the hint after the
    // line break is dropped.
    w.nmcli.SetUpResult(4, "Error: Connection activation failed: No carrier.\nHint: x\n");
    CAccountList accounts;
    accounts.NewAccount(w.host);
    EXPECT_EQ(w.status.SummaryText(accounts), "0 Message(s),Total size: 0 KB, 0 Server error(s)");

    EXPECT_FALSE(w.rules.DialIfNeeded());
    EXPECT_TRUE(w.state.m_bGeneralError);
    EXPECT_EQ(w.state.m_strGeneralError, "Error: Connection activation failed: No carrier.");
    EXPECT_EQ(w.host.m_strTrayTip, "Tarnwick: Connection Error");
    EXPECT_EQ(w.clock.SleptMs(), 500);
    EXPECT_EQ(w.rules.m_hRasConn, "");
    EXPECT_FALSE(w.state.m_bDialing);
    // Nothing was left half made, so nothing is taken down.
    EXPECT_EQ(w.nmcli.CountOf("[connection][down]"), 0);
    // The account itself reports no error, so the one counted here comes from the general error
    // alone.
    EXPECT_EQ(w.status.SummaryText(accounts), "0 Message(s),Total size: 0 KB, 1 Server error(s)");

    // The check's error path redraws the tray: the error image.
    w.state.m_bChecking = false;
    w.notifier.UpdateTrayIcon();
    EXPECT_EQ(w.host.m_trayState.eImage, TrayImage::Error);
}

TEST(Dial, AFailedDialThatLeftTheConnectionActivatingTakesItDown) {
    DialWorld w;
    w.nmcli.SetUpResult(3, "Error: Timeout expired (90 seconds)\n");
    // The fake adds this line to its active connections when the dial fails, so nmcli exits with
    // an error while the connection is still coming up.
    w.nmcli.SetUpLeaves("Home DSL:pppoe:activating\n");
    EXPECT_FALSE(w.rules.DialIfNeeded());
    EXPECT_EQ(w.nmcli.CountOf(kDown), 1);
    // Taking the connection down waits 3000 ms, as every hang-up here does, and the failed dial
    // adds its usual 500 ms.
    EXPECT_EQ(w.clock.SleptMs(), 3000 + 500);
    EXPECT_EQ(w.rules.m_hRasConn, "");
    EXPECT_EQ(w.state.m_strGeneralError, "Error: Timeout expired (90 seconds)");
}

TEST(Dial, AnEmptyNameOrAMissingNmcliFailsTheDial) {
    for (bool missing : {false, true}) {
        DialWorld w;
        if (missing)
            w.nmcli.Remove();
        else
            w.settings.DialUpService = "";
        EXPECT_FALSE(w.rules.DialIfNeeded());
        EXPECT_TRUE(w.state.m_bGeneralError);
        EXPECT_FALSE(w.state.m_strGeneralError.empty());
        // The fixed text belongs to the missing program only; an empty name must fail with some
        // other, non-empty message.
        EXPECT_EQ(w.state.m_strGeneralError == "nmcli was not found", missing);
        EXPECT_EQ(w.nmcli.CountOf("[connection][up]"), 0);
    }
}

TEST(Dial, ALongNameIsCutTo256Bytes) {
    DialWorld w;
    // Of these 300 bytes the first 256 are used, both in the nmcli call and in the name held
    // afterwards, so the two agree.
    w.settings.DialUpService = std::string(300, 'n');
    EXPECT_EQ(w.rules.DialConnection(), CDialRules::kDialOk);
    EXPECT_EQ(w.rules.m_hRasConn, std::string(256, 'n'));
    EXPECT_EQ(w.nmcli.Calls(),
              (std::vector<std::string>{"[connection][up][id][" + std::string(256, 'n') + "]"}));
}

TEST(Dial, HangUpFollowsDropLineNoDropIfMailAndOwnership) {
    struct Case {
        int useDun;
        bool connected;
        int dropLine, noDropIfMail;
        bool foundNewMail, weDialled, hangsUp;
    };
    // The line goes down only if UseDun, the connection, DropLine and our own dial all hold, and
    // NoDropIfMail doesn't meet new mail. The second and fourth rows show that either half of that
    // last pair alone still hangs up.
    const Case cases[] = {
        {1, true, 1, 0, false, true, true},
        {1, true, 1, 0, true, true, true},
        {1, true, 1, 1, true, true, false}, // new mail keeps the line up
        {1, true, 1, 1, false, true, true},
        {1, true, 0, 0, false, true, false},  // DropLine off
        {1, false, 1, 0, false, true, false}, // not yet reported connected
        {0, true, 1, 0, false, true, false},
        {1, true, 1, 0, false, false, false}, // the user's own connection
    };
    for (const Case& c : cases) {
        DialWorld w;
        w.settings.UseDun = c.useDun;
        w.state.m_bConnected = c.connected;
        w.settings.DropLine = c.dropLine;
        w.settings.NoDropIfMail = c.noDropIfMail;
        // A non-empty name here is what marks the connection as dialled by us.
        w.rules.m_hRasConn = c.weDialled ? "Home DSL" : "";
        w.rules.HangUpIfNeeded(c.foundNewMail);
        const std::vector<std::string> expected =
            c.hangsUp ? std::vector<std::string>{kDown} : std::vector<std::string>{};
        EXPECT_EQ(w.nmcli.Calls(), expected) << c.useDun << c.connected << c.dropLine
                                             << c.noDropIfMail << c.foundNewMail << c.weDialled;
        EXPECT_EQ(w.host.m_strTrayTip, c.hangsUp ? "Tarnwick: Disconnecting..." : "");
        EXPECT_EQ(w.clock.SleptMs(), c.hangsUp ? 3000 : 0);
    }
}

TEST(Dial, TheUsersOwnConnectionIsUsedAndNeverHungUp) {
    DialWorld w;
    w.settings.NoDial = 1;
    // The poll sets m_bConnected while m_hRasConn stays empty. The first opens the gate despite
    // NoDial and makes dialling needless; the second keeps HangUpIfNeeded from touching the line.
    w.Poll("Home DSL:pppoe:activated\n");
    ASSERT_TRUE(w.state.m_bConnected);
    EXPECT_FALSE(w.rules.GateStopsCheck(true));
    EXPECT_TRUE(w.rules.DialIfNeeded());
    w.rules.HangUpIfNeeded(false);
    // Counted by prefix because the monitor's own queries are in the log too, so it isn't empty.
    EXPECT_EQ(w.nmcli.CountOf("[connection][up]"), 0);
    EXPECT_EQ(w.nmcli.CountOf("[connection][down]"), 0);
    EXPECT_EQ(w.clock.SleptMs(), 0);
}

TEST(Dial, NoDropIfMailKeepsTheLineUntilACheckFindsNothing) {
    DialWorld w;
    w.settings.NoDropIfMail = 1;
    // First check: dials; the monitor sees the line come up during the check.
    ASSERT_TRUE(w.rules.DialIfNeeded());
    // Without this poll m_bConnected would stay false, and HangUpIfNeeded would keep the line for
    // that reason instead of for the new mail.
    w.Poll("Home DSL:pppoe:activated\n");
    w.rules.HangUpIfNeeded(true); // found two new messages
    EXPECT_EQ(w.nmcli.CountOf(kDown), 0);
    EXPECT_EQ(w.rules.m_hRasConn, "Home DSL");

    // Second check: the line is up, no dial; nothing new, so it goes down.
    ASSERT_TRUE(w.rules.DialIfNeeded());
    // Still one: the count covers both checks, and the second found the line up.
    EXPECT_EQ(w.nmcli.CountOf(kUp), 1);
    w.rules.HangUpIfNeeded(false);
    EXPECT_EQ(w.nmcli.CountOf(kDown), 1);
    EXPECT_EQ(w.rules.m_hRasConn, "");
}

TEST(Dial, AbandonDialTakesDownOnlyOurConnectionWithoutAStatusText) {
    DialWorld w;
    // With no name held there is nothing of ours to take down, so nmcli isn't run at all.
    w.rules.AbandonDial();
    EXPECT_TRUE(w.nmcli.Calls().empty());
    w.rules.m_hRasConn = "Home DSL";
    w.rules.AbandonDial();
    EXPECT_EQ(w.nmcli.Calls(), (std::vector<std::string>{kDown}));
    // No poll has reported the line up, yet it is taken down: unlike HangUpIfNeeded, this path
    // needs only the held name. It waits the same 3000 ms.
    EXPECT_EQ(w.clock.SleptMs(), 3000);
    EXPECT_EQ(w.rules.m_hRasConn, "");
    EXPECT_EQ(w.host.CountOf("ShowStatusTip"), 0);
}

TEST(Dial, AMissingNmcliTurnsDialUpOff) {
    for (bool present : {true, false}) {
        DialWorld w;
        if (!present)
            w.nmcli.Remove();
        // Returns true when nmcli is found. When it isn't, the call also sets m_bRasMissing and
        // turns off UseDun, which DialWorld had set to 1, so later checks go ahead without
        // dialling.
        EXPECT_EQ(w.rules.DetectMissingDialer(), present);
        EXPECT_EQ(w.rules.m_bRasMissing, !present);
        EXPECT_EQ(w.settings.UseDun, present ? 1 : 0);
    }
}

} // namespace
