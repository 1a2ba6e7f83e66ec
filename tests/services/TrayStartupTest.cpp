// The policy around the two attempts at the tray icon: the wait, the delay
// stored for the next start, and what the user is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/CMemoryProfileStore.h"
#include "services/CTrayStartup.h"

namespace {

// The prefix in brackets comes from the message callback in the test, not from CTrayStartup, so
// comparing with this text checks the icon kind along with the wording.
const std::string kWaited =
    "[Information] Tarnwick had to wait before the desktop could show its icon in the "
    "notification area.";

// attemptsThatFail counts from the first attempt: with 0 the icon shows at once, with 1 only after
// the wait, and with 2 not at all.
struct TrayStartupCase {
    const char* name;
    int storedDelay; // -1: not in the profile
    int storedWarn;  // -1: not in the profile
    int attemptsThatFail;
    bool started;
    std::vector<int> waits;
    int delayAfter; // -1: still not in the profile
    std::string shown;
};

TEST(TrayStartup, WaitStoredDelayAndMessageFollowTheAttempts) {
    // The wait follows from the stored delay: 15, 58, 59 and 60 are used as they are, a missing
    // delay counts as 15, and 5 and 75 are replaced by 10. The replacement serves this start only,
    // since delayAfter repeats what was stored. The message is expected in the last row alone,
    // where the second attempt works and the stored DelayWarn is 1.
    const TrayStartupCase cases[] = {
        {.name = "first attempt works",
         .storedDelay = -1,
         .storedWarn = -1,
         .attemptsThatFail = 0,
         .started = true,
         .waits = {},
         .delayAfter = -1,
         .shown = ""},
        // Without a tray after the wait the program runs on trayless: the
        // stored delay stays and nothing is shown.
        {.name = "15 and no tray: waits 15, keeps 15",
         .storedDelay = 15,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {15},
         .delayAfter = 15,
         .shown = ""},
        {.name = "missing delay is 15, stays missing",
         .storedDelay = -1,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {15},
         .delayAfter = -1,
         .shown = ""},
        {.name = "5 waits 10, keeps 5",
         .storedDelay = 5,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {10},
         .delayAfter = 5,
         .shown = ""},
        {.name = "75 waits 10, keeps 75",
         .storedDelay = 75,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {10},
         .delayAfter = 75,
         .shown = ""},
        {.name = "58 waits 58",
         .storedDelay = 58,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {58},
         .delayAfter = 58,
         .shown = ""},
        {.name = "59 waits 59",
         .storedDelay = 59,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {59},
         .delayAfter = 59,
         .shown = ""},
        {.name = "60 waits 60",
         .storedDelay = 60,
         .storedWarn = 0,
         .attemptsThatFail = 2,
         .started = false,
         .waits = {60},
         .delayAfter = 60,
         .shown = ""},
        {.name = "second works, no warning",
         .storedDelay = 15,
         .storedWarn = 0,
         .attemptsThatFail = 1,
         .started = true,
         .waits = {15},
         .delayAfter = 15,
         .shown = ""},
        {.name = "second works, warning on",
         .storedDelay = 15,
         .storedWarn = 1,
         .attemptsThatFail = 1,
         .started = true,
         .waits = {15},
         .delayAfter = 15,
         .shown = kWaited},
    };
    for (const TrayStartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryProfileStore profile;
        if (c.storedDelay >= 0)
            profile.WriteInt("Settings", "IconStartDelay", c.storedDelay);
        if (c.storedWarn >= 0)
            profile.WriteInt("Settings", "DelayWarn", c.storedWarn);
        int attempts = 0;
        std::vector<int> waits;
        std::string shown;
        // The callbacks replace the desktop: the attempt at the icon, the wait and the message.
        // The wait only records its seconds, so a row with 60 takes no time. With attemptsThatFail
        // at 1, the first call compares 1 > 1 and fails, and the second compares 2 > 1 and
        // succeeds.
        const bool started = CTrayStartup::Run(
            profile, [&] { return ++attempts > c.attemptsThatFail; },
            [&](int seconds) { waits.push_back(seconds); },
            [&](const std::string& text, CMessageSink::Icon icon) {
                // Appending instead of assigning makes a message shown twice differ from the
                // expected text.
                shown +=
                    std::string(icon == CMessageSink::Icon::Stop ? "[Stop] " : "[Information] ") +
                    text;
            });
        EXPECT_EQ(started, c.started);
        // There is one retry at most: even when both attempts fail, no third one follows.
        EXPECT_EQ(attempts, c.attemptsThatFail == 0 ? 1 : 2);
        EXPECT_EQ(waits, c.waits);
        // The fallback -1 equals the marker in the table, so an entry that Run had created would
        // be noticed.
        EXPECT_EQ(profile.GetInt("Settings", "IconStartDelay", -1), c.delayAfter);
        // DelayWarn exists after every start, with the value it had.
        EXPECT_EQ(profile.GetInt("Settings", "DelayWarn", -1), c.storedWarn < 0 ? 0 : c.storedWarn);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(TrayStartupTest, NoTrayOnItsWayMeansNoWait) {
    // A desktop without a notification area and without a tray service: the
    // program starts without a tray at once and keeps the stored delay.
    for (const bool expected : {false, true}) {
        SCOPED_TRACE(expected ? "a tray on its way" : "no tray coming");
        CMemoryProfileStore profile;
        profile.WriteInt("Settings", "IconStartDelay", 25);
        int attempts = 0;
        std::vector<int> waits;
        // The last callback tells whether a tray may still come. On false the single failed
        // attempt ends the run without a wait; on true the stored 25 is waited and the second
        // attempt succeeds. The test above leaves this callback out and still gets its waits.
        const bool started = CTrayStartup::Run(
            profile, [&] { return ++attempts > 1; }, [&](int seconds) { waits.push_back(seconds); },
            [](const std::string&, CMessageSink::Icon) {}, [expected] { return expected; });
        EXPECT_EQ(started, expected);
        EXPECT_EQ(attempts, expected ? 2 : 1);
        EXPECT_EQ(waits, expected ? std::vector<int>{25} : std::vector<int>{});
        EXPECT_EQ(profile.GetInt("Settings", "IconStartDelay", -1), 25);
    }
}

} // namespace
