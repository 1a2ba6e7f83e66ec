// The blacklist file's encodings and line ends, the look-ups and the save.
#include <gtest/gtest.h>

#include <string>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "FilterTestFiles.h"
#include "filter/CBlacklistText.h"
#include "filter/CFilterEngine.h"
#include "services/CSettings.h"

using namespace filtertest;

namespace {

// One row of the decode table: bytes is the file content, text is what Decode must return for it,
// and label names the row in a failure message. The byte strings are std::string because the
// UTF-16 rows contain zero bytes, where a plain C string would end.
struct DecodeCase {
    const char* label;
    std::string bytes;
    std::string text;
};

// Expected both as the loaded text of each fixture and as the raw bytes of the file written back
// from it.
const std::string kTwoLines = "bob@spam.com\r\n@junk.org\r\n";

// A CR and an LF next to each other, in either order, pair up as one end; two equal bytes are two
// ends. So "a\n\r\nb" reads as LF CR, then a lone LF, which gives a, an empty line and b. UTF-16
// rows pass an explicit length to keep their zero bytes. The split literals stop a hex escape from
// swallowing a following hex digit such as the c of "caf". In the surrogate row, 3D D8 00 DE is
// the pair D83D DE00, that is U+1F600.
const DecodeCase kDecodes[] = {
    {"empty file", "", ""},
    {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"bare LF", "a\nb\n", "a\r\nb\r\n"},
    {"bare CR", "a\rb\r", "a\r\nb\r\n"},
    {"LF CR is one end", "a\n\rb", "a\r\nb\r\n"},
    {"CR CR is two ends", "a\r\rb", "a\r\n\r\nb\r\n"},
    {"LF LF is two ends", "a\n\nb", "a\r\n\r\nb\r\n"},
    {"LF CR LF is two ends", "a\n\r\nb", "a\r\n\r\nb\r\n"},
    {"last line without an end", "a\r\nb", "a\r\nb\r\n"},
    {"empty lines kept", "\r\n\r\nx\r\n", "\r\n\r\nx\r\n"},
    {"a lone line end", "\n", "\r\n"},
    {"UTF-8 mark skipped, bytes kept",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9\n",
     "caf\xC3\xA9\r\n"},
    {"UTF-8 mark alone", "\xEF\xBB\xBF", ""},
    {"a partial mark is text", "\xEF\xBBx", "\xEF\xBBx\r\n"},
    {"UTF-16 LE",
     std::string("\xFF\xFE"
                 "a\0\r\0\n\0b\0",
                 10),
     "a\r\nb\r\n"},
    {"UTF-16 BE", std::string("\xFE\xFF\0a\0\n\0b", 8), "a\r\nb\r\n"},
    {"UTF-16 LE non-ASCII", std::string("\xFF\xFE\xE9\0\xAC\x20", 6), "\xC3\xA9\xE2\x82\xAC\r\n"},
    {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80\r\n"},
    {"UTF-16 lone surrogate", std::string("\xFF\xFE\x3D\xD8x\0", 6), "?x\r\n"},
    {"UTF-16 odd last byte dropped", std::string("\xFF\xFEx\0y", 5), "x\r\n"},
    {"UTF-16 CR CR", std::string("\xFF\xFE\r\0\r\0", 6), "\r\n\r\n"},
};

} // namespace

TEST(Blacklist, DecodesEveryEncodingAndLineEnd) {
    for (const DecodeCase& c : kDecodes)
        EXPECT_EQ(CBlacklistText::Decode(c.bytes), c.text) << c.label;
}

TEST(Blacklist, VeryLongLinesStayWhole) {
    // The short second line shows that decoding goes on after the long one and still adds the
    // final line end.
    const std::string line(40000, 'x');
    EXPECT_EQ(CBlacklistText::Decode(line + "\ny"), line + "\r\ny\r\n");
}

TEST(Blacklist, LoadsTheFixturesAndSavesTheTextUnchanged) {
    CSettings settings;
    CRecordingHost host;
    for (const char* fixture : {"filter-blacklist-utf16le.lst", "filter-blacklist-utf16be.lst",
                                "filter-blacklist-utf8bom.lst"}) {
        // Names the fixture in a failure, since the three rounds share the same assertions.
        SCOPED_TRACE(fixture);
        const std::string folder = FreshDataFolder();
        CTestFiles::Write(folder + "BList.lst", Fixture(fixture));
        CFilterEngine engine(settings);
        // Seeds a different text, so the comparison after loading fails if the file were appended
        // to the old list or not read.
        engine.SetBlacklist("stale");
        ASSERT_TRUE(engine.LoadFilters(folder, host));
        EXPECT_EQ(engine.Blacklist(), kTwoLines);
        CFilterFiles files;
        ASSERT_TRUE(files.WriteBlacklist(folder + "BList.lst", engine.Blacklist(), host));
        // Compares raw bytes: whatever encoding the fixture had, the saved file holds the decoded
        // text with no byte-order mark.
        EXPECT_EQ(CTestFiles::Read(folder + "BList.lst"), kTwoLines);
    }
    // One host serves all three rounds, so this covers each load and each save.
    EXPECT_TRUE(host.Calls().empty());
}

TEST(Blacklist, MissingFileGivesAnEmptyText) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    engine.SetBlacklist("stale\r\n");
    // No BList.lst was written to the folder, and that counts as success: the old text is dropped
    // and the load still returns true.
    ASSERT_TRUE(engine.LoadFilters(FreshDataFolder(), host));
    EXPECT_EQ(engine.Blacklist(), "");
}

TEST(Blacklist, SaveFailureIsReportedAndKeepsTheText) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    engine.SetBlacklist("a@b.c\r\n");
    // Nothing here creates the "gone" subfolder, so the file cannot be opened for writing.
    const std::string folder = FreshDataFolder() + "gone/";
    CFilterFiles files;
    EXPECT_FALSE(files.WriteBlacklist(folder + "BList.lst", engine.Blacklist(), host));
    ASSERT_EQ(host.Calls().size(), 1u);
    // rfind with position 0 is a starts-with test. The wording after the colon is left open.
    EXPECT_EQ(host.Calls()[0].rfind("ShowFileError " + folder + "BList.lst: ", 0), 0u);
    EXPECT_EQ(engine.Blacklist(), "a@b.c\r\n");
}

TEST(Blacklist, LookupsSearchTheWholeTextIgnoringCase) {
    CSettings settings;
    CFilterEngine engine(settings);
    engine.SetBlacklist("bob@example.com\r\n@junk.org\r\n");
    const std::pair<std::string, bool> addresses[] = {
        {"bob@example.com", true},    {"BOB@EXAMPLE.COM", true}, {"ob@example.com", true},
        {"alice@example.com", false}, {"x@junk.org", false},     {"com\r\n@junk", true},
    };
    for (const auto& [address, listed] : addresses)
        EXPECT_EQ(engine.BlacklistContains(address), listed) << address;
    const std::pair<std::string, bool> domains[] = {
        {"example.com", true}, {"EXAMPLE.com", true}, {"junk.org", true},
        {"other.org", false},  {"ample.com", false},
    };
    for (const auto& [domain, listed] : domains)
        EXPECT_EQ(engine.BlacklistContains("@" + domain), listed) << domain;
}

TEST(Blacklist, AddingPutsTheNewestEntryFirst) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    // Entries are passed without a line end; adding one supplies the CR LF and puts the entry
    // ahead of the existing text.
    engine.AddToBlacklist("first@a.com");
    engine.AddToBlacklist("second@b.com");
    engine.AddToBlacklist("second@b.com"); // no duplicate check
    EXPECT_EQ(engine.Blacklist(), "second@b.com\r\nsecond@b.com\r\nfirst@a.com\r\n");
    ASSERT_TRUE(engine.SaveFilters(folder, host));
    // A second engine reads the saved folder, so the order is checked through the file and not
    // just in memory.
    CFilterEngine loaded(settings);
    ASSERT_TRUE(loaded.LoadFilters(folder, host));
    EXPECT_EQ(loaded.Blacklist(), engine.Blacklist());

    CFilterElement* rule = engine.AddFriend("pal@friends.org");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(engine.m_arrFriend.Count(), 1u);
    EXPECT_EQ(rule->m_strValue, "pal@friends.org");
    EXPECT_EQ(rule->m_nCondition, FC_CONTAINS);
    EXPECT_EQ(rule->m_nAddressPart, AP_EMAIL_ADDRESS);
    EXPECT_EQ(rule->m_bCaseMatters, 0);
}
