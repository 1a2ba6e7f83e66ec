/*
 * Checks how CSettings loads from a profile store and saves back to it, with CMemoryProfileStore
 * holding the values in memory. A typical test writes a few raw values, calls LoadSettings, and
 * looks at the members or at what SaveSettings writes. kFirstSave is the shared reference: it
 * holds the expected defaults, drives the round trip and gives the expected number of entries. A
 * value newly written by SaveSettings has to be added to that table, or the count checks fail.
 */
#include <gtest/gtest.h>

#include <variant>

#include "services/CMemoryProfileStore.h"
#include "services/CSettings.h"

namespace {

struct Stored {
    const char* section;
    const char* name;
    CMemoryProfileStore::Value value;
};

// What the first save of a fresh start writes: every value with its default.
const Stored kFirstSave[] = {
    {"Settings", "FirstRun", 1},
    {"Settings", "MainPath", std::string()},
    {"Settings", "Mail Client", std::string()},
    {"Settings", "LoadOnStartup", 1},
    {"Settings", "CheckOnStartup", 0},
    {"Settings", "PlaySound", 0},
    {"Settings", "SoundFile", std::string()},
    {"Settings", "StartEmail", 0},
    {"Settings", "EmailClient", std::string()},
    {"Settings", "Message", 0},
    {"Settings", "FlashIcon", 1},
    {"Settings", "ShowDisplay", 0},
    {"Settings", "ClientHideDisplay", 0},
    {"Settings", "Progress", 1},
    {"Settings", "StartMinimized", 0},
    {"Settings", "ZeroHitCount", 0},
    {"Settings", "StartDelay", 5},
    {"Settings", "NotifyTopmost", 1},
    {"Settings", "NoQueryBlackThis", 0},
    {"Settings", "NoConfirmBlackThis", 0},
    {"Settings", "NoQueryFriendThis", 0},
    {"Settings", "NoConfirmFriendThis", 0},
    {"Settings", "DesktopNotify", 1},
    {"Dun", "UseDun", 0},
    {"Dun", "DropLine", 1},
    {"Dun", "NoDropIfMail", 0},
    {"Dun", "NoDial", 0},
    {"Dun", "DialStartup", 0},
    {"Dun", "DialUpService", std::string()},
    {"View", "HorizGrid", 0},
    {"View", "VertGrid", 0},
    {"View", "AltColors", 0},
    {"View", "MonoTrayIcon", 0},
    {"View", "DownloadAlways", 1},
    {"View", "DisplayAlways", 1},
    {"View", "DisplayType", 0},
    {"View", "AbortLimit", 25},
    {"View", "AbortOnSize", 1},
    {"Log", "EnableLog", 1},
    {"Log", "LogAutoDelete", 1},
    {"Log", "LogUserDelete", 1},
    {"Log", "LogNewMail", 0},
    {"Log", "LogSpam", 0},
    {"Schedule", "CheckAuto", 0},
    {"Schedule", "CheckInterval", 20},
    {"Filters", "SmallMsgCheck", 1},
    {"Filters", "LargeMsgCheck", 1},
    {"Filters", "SmallMsgAction", 1},
    {"Filters", "LargeMsgAction", 1},
    {"Filters", "MinSizeHI", 0},
    {"Filters", "MinSizeLO", 100},
    {"Filters", "MaxSizeHI", 0},
    {"Filters", "MaxSizeLO", 25000},
    {"Filters", "AttachmentCheck", 1},
    {"Filters", "AttachmentAction", 1},
    {"Filters", "InvalidAction", 1},
    {"Filters", "EqualsAction", 1},
    {"Filters", "NotEqualsAction", 1},
    {"Filters", "BlacklistCheck", 1},
    {"Filters", "BlacklistAction", 2},
    {"Filters", "BlacklistDomainCheck", 0},
    {"Filters", "BListDomainQuery", 1},
    {"Filters", "AuthFailCheck", 1},
    {"Filters", "AuthFailAction", 1},
    {"Filters", "ProviderSpamCheck", 1},
    {"Filters", "ProviderSpamAction", 1},
};

// Puts the kind of a value into its text, so the number 1 and the text "1" do not compare equal. A
// failed check prints the same text. A value that holds neither kind makes std::get throw.
std::string Describe(const CMemoryProfileStore::Value& v) {
    if (const auto* n = std::get_if<std::int32_t>(&v))
        return "int " + std::to_string(*n);
    return "string \"" + std::get<std::string>(v) + "\"";
}

} // namespace

TEST(Settings, AFirstStartRunsOnDefaultsAndTheFirstSaveWritesEverything) {
    CMemoryProfileStore store;
    CSettings settings;
    settings.LoadSettings(store);
    settings.SaveSettings(store);
    // The count catches a value written beyond the table; the loop below catches one that is
    // absent or differs.
    EXPECT_EQ(store.Count(), std::size(kFirstSave));
    for (const Stored& s : kFirstSave) {
        const auto found = store.Values().find({s.section, s.name});
        // This check has to end the test, since the next line dereferences the iterator.
        ASSERT_NE(found, store.Values().end()) << s.section << "/" << s.name;
        EXPECT_EQ(Describe(found->second), Describe(s.value)) << s.section << "/" << s.name;
    }
    // A load of what was saved changes nothing.
    CSettings again;
    again.LoadSettings(store);
    CMemoryProfileStore second;
    again.SaveSettings(second);
    EXPECT_EQ(second.Values(), store.Values());
}

TEST(Settings, EveryValueRoundTripsThroughTheStore) {
    // Each stored value set to something other than its default reads back
    // into a member and is written out again unchanged.
    CMemoryProfileStore store;
    // Counting up gives each number its own value, so two members mixed up in loading or saving
    // would show. Larger defaults are already passed when their entries come: AbortLimit gets 32
    // instead of 25.
    std::int32_t next = 2;
    for (const Stored& s : kFirstSave) {
        const std::string name = s.name;
        // Left out are MainPath, which is saved empty, StartDelay, which has a limited range, and
        // names containing Size: the four size halves, which have their own test, and AbortOnSize.
        if (name == "MainPath" || name == "StartDelay" || name.find("Size") != std::string::npos)
            continue;
        if (std::holds_alternative<std::int32_t>(s.value))
            store.WriteInt(s.section, s.name, next++);
        else
            store.WriteString(s.section, s.name, name + " text");
    }
    // The loop has given StartEmail 6 and EmailClient a text, so a ClientHideDisplay left at 10
    // would complete the combination that turns ShowDisplay off on loading.
    store.WriteInt("Settings", "ClientHideDisplay", 0); // keeps ShowDisplay as stored
    CSettings settings;
    settings.LoadSettings(store);
    CMemoryProfileStore saved;
    settings.SaveSettings(saved);
    // Only values written above are compared, so skipped names may appear in saved. A missing key
    // makes at throw, which also fails the test.
    for (const auto& [key, value] : store.Values())
        EXPECT_EQ(Describe(saved.Values().at(key)), Describe(value))
            << key.first << "/" << key.second;
    EXPECT_EQ(settings.MailClient, "Mail Client text");
    EXPECT_EQ(settings.DialUpService, "DialUpService text");
}

TEST(Settings, StartDelayOutsideOneToThirtyReadsAsFive) {
    struct Case {
        std::int32_t stored;
        std::int32_t loaded;
    };
    // The cases sit on both edges: 1 and 30 are kept, while 0 and 31 fall back to 5 rather than to
    // the nearest limit.
    const Case cases[] = {{0, 5}, {31, 5}, {-4, 5}, {30, 30}, {1, 1}, {12, 12}};
    for (const Case& c : cases) {
        CMemoryProfileStore store;
        store.WriteInt("Settings", "StartDelay", c.stored);
        CSettings settings;
        settings.LoadSettings(store);
        EXPECT_EQ(settings.StartDelay, c.loaded) << c.stored;
        // Saving over the same store shows that the corrected value replaces the bad one: a stored
        // 31 becomes 5.
        settings.SaveSettings(store);
        EXPECT_EQ(store.GetInt("Settings", "StartDelay", -99), c.loaded) << c.stored;
    }
}

TEST(Settings, ShowDisplayIsOffWhenTheStartedClientHidesTheWindow) {
    struct Case {
        std::int32_t startEmail;
        const char* client;
        std::int32_t hide;
        std::int32_t showDisplay;
    };
    // ShowDisplay goes off when three things agree: StartEmail is on, a client is named and
    // ClientHideDisplay is on. Each later row breaks one of them and keeps the stored 1.
    const Case cases[] = {
        {1, "x", 1, 0},
        {1, "", 1, 1},
        {0, "x", 1, 1},
        {1, "x", 0, 1},
    };
    for (const Case& c : cases) {
        CMemoryProfileStore store;
        store.WriteInt("Settings", "ShowDisplay", 1);
        store.WriteInt("Settings", "StartEmail", c.startEmail);
        store.WriteString("Settings", "EmailClient", c.client);
        store.WriteInt("Settings", "ClientHideDisplay", c.hide);
        CSettings settings;
        settings.LoadSettings(store);
        EXPECT_EQ(settings.ShowDisplay, c.showDisplay)
            << c.startEmail << " \"" << c.client << "\" " << c.hide;
    }
}

TEST(Settings, SizesAreJoinedFromAndSplitIntoSixteenBitHalves) {
    struct Case {
        std::int32_t hi, lo;
        std::uint32_t size;
    };
    // The size is made of the low 16 bits of each half: 1 and 0x2345 give 0x10000 + 0x2345 =
    // 0x12345. The row with -1 shows that a negative half counts as 0xFFFF.
    const Case cases[] = {
        {0, 0x12345, 0x2345}, // a low half above 0xFFFF counts with its low bits only
        {1, 0x2345, 0x12345}, // a size above 0xFFFF
        {0x7FFF, 0xFFFF, 0x7FFFFFFF}, {-1, -1, 0xFFFFFFFF}, {0, 100, 100},
    };
    for (const Case& c : cases) {
        CMemoryProfileStore store;
        store.WriteInt("Filters", "MinSizeHI", c.hi);
        store.WriteInt("Filters", "MinSizeLO", c.lo);
        store.WriteInt("Filters", "MaxSizeHI", c.hi);
        store.WriteInt("Filters", "MaxSizeLO", c.lo);
        CSettings settings;
        settings.LoadSettings(store);
        EXPECT_EQ(settings.MinSize, c.size) << c.hi << " " << c.lo;
        EXPECT_EQ(settings.MaxSize, c.size) << c.hi << " " << c.lo;
    }
    // A size set in memory is stored as its halves and reads back unchanged.
    CSettings settings;
    settings.MinSize = 0x12345;
    settings.MaxSize = 0xFFFF0001;
    CMemoryProfileStore store;
    settings.SaveSettings(store);
    EXPECT_EQ(store.GetInt("Filters", "MinSizeHI", -1), 1);
    EXPECT_EQ(store.GetInt("Filters", "MinSizeLO", -1), 0x2345);
    EXPECT_EQ(store.GetInt("Filters", "MaxSizeHI", -1), 0xFFFF);
    EXPECT_EQ(store.GetInt("Filters", "MaxSizeLO", -1), 1);
    CSettings back;
    back.LoadSettings(store);
    EXPECT_EQ(back.MinSize, 0x12345u);
    EXPECT_EQ(back.MaxSize, 0xFFFF0001u);
}

TEST(Settings, AValueOfTheWrongKindReadsAsItsDefault) {
    CMemoryProfileStore store;
    // Text is not converted even when it looks like a number, so 7 is ignored. For MinSize the
    // refused low half falls back to 100 and the absent high half to 0, which joins to 100.
    store.WriteString("Schedule", "CheckInterval", "7");
    store.WriteString("Filters", "MinSizeLO", "300");
    store.WriteInt("Settings", "SoundFile", 3);
    CSettings settings;
    settings.LoadSettings(store);
    EXPECT_EQ(settings.CheckInterval, 20);
    EXPECT_EQ(settings.MinSize, 100u);
    EXPECT_EQ(settings.SoundFile, "");
}

TEST(Settings, MainPathIsAlwaysWrittenEmpty) {
    CMemoryProfileStore store;
    // The path is planted first so that the save has to overwrite it. The fallback "missing" below
    // tells an empty entry from an absent one.
    store.WriteString("Settings", "MainPath", "/opt/by-hand/");
    CSettings settings;
    settings.LoadSettings(store);
    settings.SaveSettings(store);
    EXPECT_EQ(store.GetString("Settings", "MainPath", "missing"), "");
}

TEST(Settings, AFailedWriteIsSkippedAndTheRestIsWritten) {
    CMemoryProfileStore store;
    store.FailWrites("Dun");
    store.FailWrites("Settings", "FirstRun");
    CSettings settings;
    settings.UseDun = 1;
    settings.FirstRun = 0;
    settings.CheckInterval = 45;
    settings.SaveSettings(store);
    EXPECT_FALSE(store.HasSection("Dun"));
    EXPECT_FALSE(store.Has("Settings", "FirstRun"));
    EXPECT_EQ(store.GetInt("Schedule", "CheckInterval", 0), 45);
    // Seven entries are lost, the six of Dun and FirstRun, which leaves 59 of 66. Adding a value
    // to Dun changes that 7.
    EXPECT_EQ(store.Count(), std::size(kFirstSave) - 7);
    // A failed write leaves the member as it was, so the chosen value still holds in memory.
    EXPECT_EQ(settings.UseDun, 1);
}
