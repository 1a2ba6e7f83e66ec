// The Options sheet's values and rules: what is copied in and back, the
// click and enabling rules, the range checks and the spins.
#include <gtest/gtest.h>

#include "forms/COptionsPages.h"
#include "services/CSettings.h"

namespace {

// Moves values between CSettings and COptionsPages and calls the pages' click, enabling, range and
// spin rules directly. FromSettings fills the pages, a test changes them as a user would, and
// ToSettings writes them into a CSettings. Numbers such as AbortLimit are text on the pages and
// integers in the settings, which is why Validate has to judge what was typed. The tests share no
// fixture, so each starts from objects of its own.
TEST(OptionsPagesTest, AddSenderBoxesAreInvertedBothWays) {
    CSettings settings;
    settings.NoQueryBlackThis = 0;
    settings.NoConfirmBlackThis = 1;
    settings.NoQueryFriendThis = 0;
    settings.NoConfirmFriendThis = 1;
    COptionsPages pages;
    pages.FromSettings(settings);
    EXPECT_EQ(pages.QueryBlackThis, 1);
    EXPECT_EQ(pages.ConfirmBlackThis, 0);
    EXPECT_EQ(pages.QueryFriendThis, 1);
    EXPECT_EQ(pages.ConfirmFriendThis, 0);

    // Just two boxes change. The other two must return to the values they had, so inverting twice
    // has to give back the original.
    pages.QueryBlackThis = 0;
    pages.ConfirmFriendThis = 1;
    pages.ToSettings(settings);
    EXPECT_EQ(settings.NoQueryBlackThis, 1);
    EXPECT_EQ(settings.NoConfirmBlackThis, 1);
    EXPECT_EQ(settings.NoQueryFriendThis, 0);
    EXPECT_EQ(settings.NoConfirmFriendThis, 0);
}

TEST(OptionsPagesTest, CopiedBackUnchangedLeavesEverySettingAsItWas) {
    CSettings before;
    before.PlaySound = 1;
    before.SoundFile = "/tmp/a.wav";
    before.UseDun = 1;
    before.DialUpService = "Office VPN";
    before.AbortLimit = 77;
    before.CheckInterval = 1200;
    before.LogSpam = 1;
    // The leading blanks differ from MailClient on purpose: the two settings must come back
    // separately and untrimmed.
    before.EmailClient = "  thunderbird -mail";
    before.MailClient = "thunderbird -mail";
    before.DesktopNotify = 0;
    COptionsPages pages;
    pages.FromSettings(before);
    CSettings after = before;
    // Zeroed so that 77 and 1200 can return only if ToSettings writes them. The other fields
    // already match and show that it does not spoil them.
    after.AbortLimit = 0;
    after.CheckInterval = 0;
    pages.ToSettings(after);
    EXPECT_EQ(after.AbortLimit, 77);
    EXPECT_EQ(after.CheckInterval, 1200);
    EXPECT_EQ(after.DialUpService, "Office VPN");
    EXPECT_EQ(after.UseDun, 1);
    EXPECT_EQ(after.SoundFile, "/tmp/a.wav");
    EXPECT_EQ(after.LogSpam, 1);
    EXPECT_EQ(after.EmailClient, "  thunderbird -mail");
    EXPECT_EQ(after.MailClient, "thunderbird -mail");
    EXPECT_EQ(after.DesktopNotify, 0);
}

TEST(OptionsPagesTest, HideAndStartEmailClientInterplay) {
    COptionsPages pages;
    pages.StartEmail = 1;
    pages.ShowDisplay = 1;
    // Ticking Hide unticks Show. Show is disabled as well, but only while the email client is to
    // be started too.
    pages.ClickHideMainWindow(1);
    EXPECT_EQ(pages.ShowDisplay, 0);
    EXPECT_FALSE(pages.ShowDisplayEnabled());

    // Unticking the client unticks Hide and frees Show again.
    pages.ClickStartEmailClient(0);
    EXPECT_EQ(pages.ClientHideDisplay, 0);
    EXPECT_TRUE(pages.ShowDisplayEnabled());

    // Ticking the client changes nothing else.
    pages.ClickStartEmailClient(1);
    EXPECT_EQ(pages.ClientHideDisplay, 0);
    EXPECT_TRUE(pages.ShowDisplayEnabled());

    // Hide without the client leaves Show enabled but unticked.
    pages.StartEmail = 0;
    pages.ShowDisplay = 1;
    pages.ClickHideMainWindow(1);
    EXPECT_EQ(pages.ShowDisplay, 0);
    EXPECT_TRUE(pages.ShowDisplayEnabled());
    pages.ClickHideMainWindow(0);
    EXPECT_TRUE(pages.ShowDisplayEnabled());
}

TEST(OptionsPagesTest, ConnectionListSortedAndPreselected) {
    struct Case {
        const char* label;
        const char* stored;
        const char* chosen;
    };
    const Case cases[] = {
        {"exact match", "Office VPN", "Office VPN"},
        {"case ignored", "office vpn", "Office VPN"},
        {"stale name takes the first", "Old modem", "bridge"},
        {"empty name takes the first", "", "bridge"},
    };
    for (const Case& c : cases) {
        COptionsPages pages;
        // The stored name must be set before SetConnections, which looks it up in the list.
        pages.DialUpService = c.stored;
        pages.SetConnections({"Wired", "Office VPN", "bridge"});
        // The sort ignores case: by plain character codes "bridge" would come last, after the
        // names with capitals.
        EXPECT_EQ(pages.Connections(), (std::vector<std::string>{"bridge", "Office VPN", "Wired"}))
            << c.label;
        // The name takes the list's spelling, so "office vpn" becomes "Office VPN".
        EXPECT_EQ(pages.DialUpService, c.chosen) << c.label;
        // ChosenConnection is an index into the sorted list, not into the order passed in.
        EXPECT_EQ(pages.Connections()[static_cast<std::size_t>(pages.ChosenConnection())], c.chosen)
            << c.label;
    }
    // No connections listed: the stored name stays for OK to keep.
    COptionsPages pages;
    pages.DialUpService = "Old modem";
    pages.SetConnections({});
    EXPECT_EQ(pages.DialUpService, "Old modem");
    // With no list there is no index to give, and -1 must not be used as one.
    EXPECT_EQ(pages.ChosenConnection(), -1);
}

TEST(OptionsPagesTest, EnablingRules) {
    COptionsPages pages;
    pages.UseDun = 1;
    pages.NoDial = 0;
    EXPECT_TRUE(pages.DialOptionsEnabled());
    EXPECT_FALSE(pages.DialStartupEnabled());
    // The start-up choice needs NoDial on top of UseDun.
    pages.NoDial = 1;
    EXPECT_TRUE(pages.DialStartupEnabled());
    // A missing dialer overrides both: UseDun and NoDial are still 1, yet all three controls go
    // off.
    pages.m_bDialerMissing = true;
    EXPECT_FALSE(pages.DialRadioEnabled());
    EXPECT_FALSE(pages.DialOptionsEnabled());
    EXPECT_FALSE(pages.DialStartupEnabled());
    pages.m_bDialerMissing = false;
    pages.UseDun = 0;
    EXPECT_FALSE(pages.DialOptionsEnabled());

    pages.EnableLog = 1;
    // LogSpam is open only while logging is on and LogNewMail is off.
    pages.LogNewMail = 1;
    EXPECT_TRUE(pages.LogChoicesEnabled());
    EXPECT_FALSE(pages.LogSpamEnabled());
    pages.LogNewMail = 0;
    EXPECT_TRUE(pages.LogSpamEnabled());
    pages.EnableLog = 0;
    EXPECT_FALSE(pages.LogChoicesEnabled());
    EXPECT_FALSE(pages.LogSpamEnabled());

    pages.Message = 0;
    EXPECT_FALSE(pages.TopmostEnabled());
    pages.PlaySound = 1;
    EXPECT_TRUE(pages.SoundControlsEnabled());
}

TEST(OptionsPagesTest, RangeChecks) {
    struct Case {
        const char* abortLimit;
        const char* interval;
        int page;
        const char* message;
    };
    // Page 1 holds the abort limit and page 3 the interval; -1 means that nothing was refused. The
    // 20-digit number does not fit in 64 bits and must be refused, not wrapped into range. "2O"
    // ends in a letter, so reading just its leading digit would wrongly pass.
    const Case cases[] = {
        {"1", "1", -1, ""},
        {"32767", "1500", -1, ""},
        {"25", "1200", -1, ""},
        {"0", "20", 1, "Please enter an integer between 1 and 32767."},
        {"32768", "20", 1, "Please enter an integer between 1 and 32767."},
        {"", "20", 1, "Please enter an integer between 1 and 32767."},
        {"25", "1501", 3, "Please enter an integer between 1 and 1500."},
        {"25", "0", 3, "Please enter an integer between 1 and 1500."},
        {"25", "-5", 3, "Please enter an integer between 1 and 1500."},
        {"25", "99999999999999999999", 3, "Please enter an integer between 1 and 1500."},
        {"25", "2O", 3, "Please enter an integer between 1 and 1500."},
    };
    for (const Case& c : cases) {
        COptionsPages pages;
        pages.AbortLimit = c.abortLimit;
        pages.CheckInterval = c.interval;
        // Starts at 0, a value no row expects, so Validate must write the page on success as well.
        int page = 0;
        EXPECT_EQ(pages.Validate(&page), c.message) << c.abortLimit << " " << c.interval;
        EXPECT_EQ(page, c.page) << c.abortLimit << " " << c.interval;
    }
}

TEST(OptionsPagesTest, SpinsWrapAtTheEndsOfTheirRange) {
    struct Case {
        const char* value;
        int step;
        int lower, upper, expected;
    };
    // A step past one end lands on the other: 999 + 1 gives 1, and 1 - 1 gives 999. A value out of
    // range is first brought to the nearest end, so 1200 counts as 999 and a step down gives 998.
    // An empty field counts as the lower end, so a step up gives 2.
    const Case cases[] = {
        {"998", 1, 1, 999, 999},   {"999", 1, 1, 999, 1},     {"1", -1, 1, 999, 999},
        {"1200", 1, 1, 999, 1},    {"1200", -1, 1, 999, 998}, {"", 1, 1, 999, 2},
        {"32767", 1, 1, 32767, 1}, {"5", -1, 1, 32767, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COptionsPages::SpinStep(c.value, c.step, c.lower, c.upper), c.expected)
            << c.value << " " << c.step;
}

} // namespace
