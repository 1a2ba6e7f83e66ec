/*
 * Checks how CNmcliDialer runs nmcli and reads its answers: splitting terse output, listing names
 * and active connections, dialling, hanging up, and ending calls that take too long. Most tests
 * put a fake nmcli on PATH first, let it answer from prepared text, and compare the parsed result
 * and the logged arguments. The last two make the fake hang, to test the time limits and the wait
 * hook.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DialFakeNmcli.h"
#include "services/CNmcliDialer.h"

namespace {

TEST(Nmcli, TerseLinesSplitAtUnescapedColonsOnly) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // In C++ source each backslash is doubled, so "Office\\:VPN" is Office\:VPN in nmcli's output.
    // In the fourth row the backslash before the colon is itself escaped, so the colon does
    // separate. There is one more field than there are separators: an empty line gives one empty
    // field, "::" gives three.
    const Case cases[] = {
        {"Home DSL:ppp:activated", {"Home DSL", "ppp", "activated"}},
        {"Office\\:VPN:vpn:activating", {"Office:VPN", "vpn", "activating"}},
        {"back\\\\slash:gsm:activated", {"back\\slash", "gsm", "activated"}},
        {"ends\\\\:x", {"ends\\", "x"}},
        {"", {""}},
        {"::", {"", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNmcliDialer::SplitTerseLine(c.line), c.fields) << c.line;
    // Undoing the escapes does not split, so the bare colon before d stays in the text.
    EXPECT_EQ(CNmcliDialer::UnescapeTerse("a\\:b\\\\c:d"), "a:b\\c:d");
}

TEST(Nmcli, EntriesAreTheConnectionNamesWithEscapingUndone) {
    CFakeNmcli nmcli;
    nmcli.SetEntries("Home DSL\nOffice\\:VPN\nback\\\\slash\n-starts-with-dash\n");
    CNmcliDialer dialer;
    EXPECT_TRUE(dialer.Available());
    EXPECT_EQ(dialer.Entries(), (std::vector<std::string>{"Home DSL", "Office:VPN", "back\\slash",
                                                          "-starts-with-dash"}));
    // One logged call means that Available found the program without running it.
    EXPECT_EQ(nmcli.Calls(), (std::vector<std::string>{"[-t][-f][NAME][connection][show]"}));
}

TEST(Nmcli, DialAndHangUpPassTheNameAsOneArgument) {
    CFakeNmcli nmcli;
    CNmcliDialer dialer;
    std::string error = "left over";
    // The name is full of shell syntax. Arriving inside one pair of brackets, it proves that no
    // shell took it apart on the way.
    const std::string name = "My ISP; rm -rf ~ $(id) 'x'";
    EXPECT_TRUE(dialer.Dial(name, error));
    // A successful dial clears the text left from an earlier attempt.
    EXPECT_EQ(error, "");
    dialer.HangUp(name);
    EXPECT_EQ(nmcli.Calls(), (std::vector<std::string>{"[connection][up][id][" + name + "]",
                                                       "[connection][down][id][" + name + "]"}));
}

TEST(Nmcli, AFailedDialGivesNmclisOwnMessage) {
    struct Case {
        int status;
        std::string stderrText;
        std::string error;
    };
    // 7 + 300 = 307 bytes, to be cut to the limit of 256.
    const std::string longLine = "Error: " + std::string(300, 'x');
    // A two-byte character straddling the limit is not cut in half.
    const std::string utf8Line = std::string(255, 'a') + "\xC3\xA9" + "tail";
    // The message is the first line with text in it, trimmed of spaces at both ends; later lines
    // are dropped. With nothing on stderr the exit status is named instead.
    const Case cases[] = {
        {4, "Error: Connection activation failed: No carrier.\nHint: use 'journalctl -xe'\n",
         "Error: Connection activation failed: No carrier."},
        {10, "\n  Error: unknown connection 'Home'.  \n", "Error: unknown connection 'Home'."},
        {3, "", "nmcli ended with status 3"},
        {1, longLine, longLine.substr(0, 256)},
        {1, utf8Line, std::string(255, 'a')},
    };
    for (const Case& c : cases) {
        CFakeNmcli nmcli;
        nmcli.SetUpResult(c.status, c.stderrText);
        CNmcliDialer dialer;
        std::string error;
        EXPECT_FALSE(dialer.Dial("Home", error));
        EXPECT_EQ(error, c.error);
        EXPECT_LE(error.size(), CNmcliDialer::kMaxErrorText);
    }
}

TEST(Nmcli, AnEmptyNameIsNotDialled) {
    CFakeNmcli nmcli;
    CNmcliDialer dialer;
    std::string error;
    EXPECT_FALSE(dialer.Dial("", error));
    EXPECT_FALSE(error.empty());
    // An empty name is refused before nmcli is started.
    EXPECT_TRUE(nmcli.Calls().empty());
}

TEST(Nmcli, ActiveConnectionsLeaveOutLoopbackAndKnowWhenTheyAreUp) {
    CFakeNmcli nmcli;
    nmcli.SetActive("lo:loopback:activated\n"
                    "Wired connection 1:802-3-ethernet:activated\n"
                    "Home\\:DSL:pppoe:activating\n"
                    "Old:vpn:deactivating\n");
    CNmcliDialer dialer;
    // Just "activated" counts as up. A connection that is coming up or going down is still listed,
    // but with false, and the loopback entry is left out.
    const std::vector<CActiveConnection> expected = {
        {"Wired connection 1", true}, {"Home:DSL", false}, {"Old", false}};
    EXPECT_EQ(dialer.ActiveConnectionStates(), expected);
    EXPECT_EQ(dialer.ActiveConnections(),
              (std::vector<std::string>{"Wired connection 1", "Home:DSL", "Old"}));
    EXPECT_EQ(nmcli.Calls().front(), "[-t][-f][NAME,TYPE,STATE][connection][show][--active]");
}

TEST(Nmcli, WithoutNmcliOnPathNothingWorksAndNothingBreaks) {
    CFakeNmcli nmcli;
    nmcli.SetEntries("Home\n");
    nmcli.Remove();
    CNmcliDialer dialer;
    EXPECT_FALSE(dialer.Available());
    EXPECT_TRUE(dialer.Entries().empty());
    EXPECT_TRUE(dialer.ActiveConnectionStates().empty());
    std::string error;
    EXPECT_FALSE(dialer.Dial("Home", error));
    EXPECT_EQ(error, "nmcli was not found");
    // There is no result to check; the test requires that the call returns normally without a
    // program to run.
    dialer.HangUp("Home");
}

TEST(Nmcli, AHungNmcliIsKilledWithWhatItStarted) {
    CFakeNmcli nmcli;
    nmcli.SetHang();
    CNmcliDialer dialer;
    // All three limits are short, so both the dial and the listing below end long before the
    // fake's sleep does.
    dialer.SetTimeouts(200, 200, 200);
    std::string error;
    // The fake's own child holds the output open, so only the bounded wait
    // ends these calls.
    EXPECT_FALSE(dialer.Dial("Home", error));
    EXPECT_EQ(error, "nmcli did not finish in time");
    // A listing that runs out of time counts as having no entries.
    EXPECT_TRUE(dialer.Entries().empty());
}

} // namespace

namespace {

// A dial that hangs keeps calling the wait hook; the hook ends it at once
// (nmcli is stopped) and a hang-up cannot be cut short.
TEST(Nmcli, WaitHookIsCalledWhileNmcliRunsAndCanCancelADial) {
    CFakeNmcli nmcli;
    nmcli.SetHang();
    CNmcliDialer dialer;
    int calls = 0;
    // Returns true for calls 1 to 5 and false for the sixth. The dial must stop at that answer and
    // not ask again, so the count is exactly 6 afterwards.
    dialer.SetWaitHook([&calls] { return ++calls < 6; });
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(dialer.Dial("Home DSL", error));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, "The dial was cancelled");
    EXPECT_EQ(calls, 6);
    // Far below the 30 s the fake sleeps.
    EXPECT_LT(took, std::chrono::seconds(10));

    // A hang-up only pumps: the hook's "stop" is not taken as Cancel, the
    // call runs until nmcli ends (here: its own timeout).
    calls = 0;
    // The second limit is the one for hanging up; it is short here because nothing else ends that
    // call.
    dialer.SetTimeouts(5000, 400, 5000);
    dialer.SetWaitHook([&calls] {
        ++calls;
        return false;
    });
    dialer.HangUp("Home DSL");
    // The hook says stop from its first call, so four or more calls show that the hang-up went on
    // waiting regardless.
    EXPECT_GE(calls, 4);
}

} // namespace
