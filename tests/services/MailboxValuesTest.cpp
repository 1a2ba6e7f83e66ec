// What the profile keeps per mailbox: keys that no name can escape, and the
// value following its mailbox through renames and removals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/CMailboxValues.h"
#include "services/CMemoryProfileStore.h"

namespace {

const char* const kSection = "MailboxSounds";

TEST(MailboxValues, EveryNameIsAKeyOfItsOwnInsideTheSection) {
    struct Case {
        std::string name;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"Home", "Home"},
        {"Work & Lists", "Work & Lists"},
        // The profile takes '/' and '\' as a path within the section.
        {"a/b\\c", "a%2Fb%5Cc"},
        {"100%", "100%25"},
        {"tab\there\x7f", "tab%09here%7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    CMemoryProfileStore profile;
    CMailboxValues sounds(profile, kSection);
    for (const Case& c : cases) {
        EXPECT_EQ(CMailboxValues::Key(c.name), c.key) << c.name;
        ASSERT_TRUE(sounds.Set(c.name, "/snd/" + c.key + ".wav"));
    }
    // Each name reads back its own value, all from the one section.
    for (const Case& c : cases)
        EXPECT_EQ(sounds.Get(c.name), "/snd/" + c.key + ".wav") << c.name;
    for (const auto& [where, value] : profile.Values())
        EXPECT_EQ(where.first, kSection);
    EXPECT_EQ(profile.Count(), cases.size());
}

TEST(MailboxValues, NoValueMeansNoneAndWritesNothing) {
    CMemoryProfileStore profile;
    CMailboxValues sounds(profile, kSection);
    EXPECT_EQ(sounds.Get("Home"), "");
    EXPECT_TRUE(sounds.Set("Home", ""));
    EXPECT_EQ(profile.Count(), 0u);
    ASSERT_TRUE(sounds.Set("Home", "/snd/home.wav"));
    ASSERT_TRUE(sounds.Set("Home", ""));
    EXPECT_EQ(sounds.Get("Home"), "");
    // A mailbox without a name (a new one) has none.
    EXPECT_FALSE(sounds.Set("", "/snd/x.wav"));
    EXPECT_EQ(sounds.Get(""), "");
}

TEST(MailboxValues, TheValueFollowsRenamesAndGoesWithTheMailbox) {
    struct Case {
        const char* label;
        bool oldNameStillUsed;
        std::string oldAfter; // the old name's value afterwards
    };
    const std::vector<Case> cases = {
        {"only mailbox of its name", false, ""},
        {"a copy keeps the name", true, "/snd/home.wav"},
    };
    for (const Case& c : cases) {
        CMemoryProfileStore profile;
        CMailboxValues sounds(profile, kSection);
        ASSERT_TRUE(sounds.Set("Home", "/snd/home.wav"));
        // A stale value under the new name is replaced.
        ASSERT_TRUE(sounds.Set("Office", "/snd/stale.wav"));
        EXPECT_TRUE(sounds.Renamed("Home", "Office", c.oldNameStillUsed)) << c.label;
        EXPECT_EQ(sounds.Get("Office"), "/snd/home.wav") << c.label;
        EXPECT_EQ(sounds.Get("Home"), c.oldAfter) << c.label;

        EXPECT_TRUE(sounds.Removed("Office", c.oldNameStillUsed)) << c.label;
        EXPECT_EQ(sounds.Get("Office"), c.oldNameStillUsed ? "/snd/home.wav" : "") << c.label;
    }
    // A mailbox without a value clears what the new name held.
    CMemoryProfileStore profile;
    CMailboxValues sounds(profile, kSection);
    ASSERT_TRUE(sounds.Set("Office", "/snd/stale.wav"));
    EXPECT_TRUE(sounds.Renamed("Home", "Office", false));
    EXPECT_EQ(sounds.Get("Office"), "");
    EXPECT_TRUE(sounds.Renamed("Office", "Office", false));
}

} // namespace
