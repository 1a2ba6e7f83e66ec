// The per-mailbox new-mail sounds in the profile: keys that no name can
// escape, and the value following its mailbox through renames and removals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/CMailboxSounds.h"
#include "services/CMemoryProfileStore.h"

namespace {

TEST(MailboxSounds, EveryNameIsAKeyOfItsOwnInsideTheSection) {
    struct Case {
        std::string name;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"Home", "Home"},
        {"work-2_old.box", "work-2_old.box"},
        {"Work & Lists", "Work%20%26%20Lists"},
        // QSettings reads '/' and '\' as group separators.
        {"a/b\\c", "a%2Fb%5Cc"},
        {"100%", "100%25"},
        {"=[x];#", "%3D%5Bx%5D%3B%23"},
        {"caf\xc3\xa9", "caf%C3%A9"},
    };
    CMemoryProfileStore profile;
    CMailboxSounds sounds(profile);
    for (const Case& c : cases) {
        EXPECT_EQ(CMailboxSounds::Key(c.name), c.key) << c.name;
        ASSERT_TRUE(sounds.SetSound(c.name, "/snd/" + c.key + ".wav"));
    }
    // Each name reads back its own value, all from the one section.
    for (const Case& c : cases)
        EXPECT_EQ(sounds.Sound(c.name), "/snd/" + c.key + ".wav") << c.name;
    for (const auto& [where, value] : profile.Values())
        EXPECT_EQ(where.first, CMailboxSounds::kSection);
    EXPECT_EQ(profile.Count(), cases.size());
}

TEST(MailboxSounds, NoValueMeansTheGlobalSoundAndWritesNothing) {
    CMemoryProfileStore profile;
    CMailboxSounds sounds(profile);
    EXPECT_EQ(sounds.Sound("Home"), "");
    EXPECT_TRUE(sounds.SetSound("Home", ""));
    EXPECT_EQ(profile.Count(), 0u);
    ASSERT_TRUE(sounds.SetSound("Home", "/snd/home.wav"));
    ASSERT_TRUE(sounds.SetSound("Home", ""));
    EXPECT_EQ(sounds.Sound("Home"), "");
    // A mailbox without a name (a new one) has none.
    EXPECT_FALSE(sounds.SetSound("", "/snd/x.wav"));
    EXPECT_EQ(sounds.Sound(""), "");
}

TEST(MailboxSounds, TheSoundFollowsRenamesAndGoesWithTheMailbox) {
    struct Case {
        const char* label;
        bool oldNameStillUsed;
        std::string oldAfter; // the old name's sound afterwards
    };
    const std::vector<Case> cases = {
        {"only mailbox of its name", false, ""},
        {"a copy keeps the name", true, "/snd/home.wav"},
    };
    for (const Case& c : cases) {
        CMemoryProfileStore profile;
        CMailboxSounds sounds(profile);
        ASSERT_TRUE(sounds.SetSound("Home", "/snd/home.wav"));
        // A stale value under the new name is replaced.
        ASSERT_TRUE(sounds.SetSound("Office", "/snd/stale.wav"));
        EXPECT_TRUE(sounds.Renamed("Home", "Office", c.oldNameStillUsed)) << c.label;
        EXPECT_EQ(sounds.Sound("Office"), "/snd/home.wav") << c.label;
        EXPECT_EQ(sounds.Sound("Home"), c.oldAfter) << c.label;

        EXPECT_TRUE(sounds.Removed("Office", c.oldNameStillUsed)) << c.label;
        EXPECT_EQ(sounds.Sound("Office"), c.oldNameStillUsed ? "/snd/home.wav" : "") << c.label;
    }
    // A mailbox without its own sound clears what the new name held.
    CMemoryProfileStore profile;
    CMailboxSounds sounds(profile);
    ASSERT_TRUE(sounds.SetSound("Office", "/snd/stale.wav"));
    EXPECT_TRUE(sounds.Renamed("Home", "Office", false));
    EXPECT_EQ(sounds.Sound("Office"), "");
    EXPECT_TRUE(sounds.Renamed("Office", "Office", false));
}

} // namespace
