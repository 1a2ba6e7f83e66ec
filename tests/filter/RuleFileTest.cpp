// Rule lists, the name tables and the rule files, byte for byte.
#include <gtest/gtest.h>

#include "CTestFiles.h"
#include "HexBytes.h"

#include <string>

#include "CRecordingHost.h"
#include "FilterTestFiles.h"
#include "filter/CFilterEngine.h"
#include "filter/CRuleFile.h"
#include "services/CSettings.h"

using namespace filtertest;

namespace {

// The two rules stored in tests/data/filter-two-rules.flt.
void AddTwoRules(CFilterEngine& engine, CRuleList& list) {
    // Fields not set here keep the defaults from NewRule, so a changed default also breaks the
    // byte comparison with the stored file. The first rule gets its action, condition and address
    // part that way; the second sets each of them itself.
    CFilterElement* first = engine.NewRule(list);
    first->m_strValue = "viagra";
    first->m_nHits = 7;
    CFilterElement* second = engine.NewRule(list);
    second->m_nAddressPart = AP_DOMAIN_NAME;
    second->m_nCondition = FC_ENDS_WITH;
    second->m_nAction = FA_QUERY;
    second->m_nHits = 3;
    second->m_bCaseMatters = 1;
    second->m_strValue = ".ru";
    // Index -1 means that the header is not in the built-in table, and its name is then taken from
    // m_strHeader.
    second->m_nHeader = -1;
    second->m_strHeader = "X-Spam-Flag";
}

} // namespace

// The lookups accept out-of-range indexes instead of failing. Header, condition and action names
// give an empty string for them, while address parts give "Undefined".
TEST(RuleTables, NameLookups) {
    CSettings settings;
    CFilterEngine engine(settings);
    CFilterElement custom;
    custom.m_nHeader = -1;
    custom.m_strHeader = "X-Spam-Flag";

    EXPECT_EQ(engine.HeaderName(0), "Cc");
    EXPECT_EQ(engine.HeaderName(25), "X-Mailer");
    EXPECT_EQ(engine.HeaderName(28), "X-1");
    EXPECT_EQ(engine.HeaderName(29), "");
    EXPECT_EQ(engine.HeaderName(-1), "");
    // Index -1 needs the rule as well, because the custom name is stored there. Without a rule it
    // gives an empty string, and -2 gives one even with a rule.
    EXPECT_EQ(engine.HeaderName(-1, &custom), "X-Spam-Flag");
    EXPECT_EQ(engine.HeaderName(-2, &custom), "");
    EXPECT_EQ(engine.HeaderIndex("X-Mailer"), 25);
    EXPECT_EQ(engine.HeaderIndex("x-mailer"), -1); // the table lookup respects case
    EXPECT_EQ(engine.HeaderIndex("MIME-Version"), 10);
    EXPECT_EQ(engine.HeaderIndex("X-Spam-Flag"), -1);
    // Going from index to name and back must return the same index for 0 to 28. This also proves
    // that no two table entries share a name, as one of them would then come back with the other's
    // index.
    for (std::int32_t i = 0; i < 29; ++i)
        EXPECT_EQ(engine.HeaderIndex(engine.HeaderName(i)), i);

    EXPECT_EQ(engine.ConditionName(0), "");
    EXPECT_EQ(engine.ConditionName(1), "Contains");
    EXPECT_EQ(engine.ConditionName(13), "Starts with a number");
    EXPECT_EQ(engine.ConditionName(15), "Is missing");
    EXPECT_EQ(engine.ConditionName(16), "");
    EXPECT_EQ(engine.ConditionName(-1), "");
    EXPECT_EQ(engine.ActionName(0), "Accept");
    EXPECT_EQ(engine.ActionName(2), "Delete");
    EXPECT_EQ(engine.ActionName(3), "");
    EXPECT_EQ(engine.AddressPartName(0), "Email Address");
    EXPECT_EQ(engine.AddressPartName(1), "Domain Name");
    EXPECT_EQ(engine.AddressPartName(2), "Undefined");
    EXPECT_EQ(engine.AddressPartName(-1), "Undefined");
}

// Covers the defaults of a new rule, index checks, removal and copying. RuleAt answers an index
// outside the list with nullptr, so callers must check the result before using it.
TEST(RuleLists, NewRemoveAndRuleAt) {
    CSettings settings;
    CFilterEngine engine(settings);
    CFilterElement* rule = engine.NewRule(engine.m_arrHeader);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(engine.HeaderName(rule->m_nHeader, rule), "Cc");
    EXPECT_EQ(engine.ConditionName(rule->m_nCondition), "Contains");
    EXPECT_EQ(engine.ActionName(rule->m_nAction), "Delete");
    EXPECT_EQ(engine.AddressPartName(rule->m_nAddressPart), "Email Address");
    EXPECT_EQ(rule->m_nHits, 0);
    EXPECT_EQ(rule->m_bCaseMatters, 0);
    EXPECT_EQ(rule->m_strValue, "");
    EXPECT_EQ(rule->m_nReserved1, -1);
    EXPECT_EQ(rule->m_nReserved2, -1);

    rule->m_strValue = "first";
    engine.NewRule(engine.m_arrHeader)->m_strValue = "second";
    engine.NewRule(engine.m_arrHeader)->m_strValue = "third";
    EXPECT_EQ(engine.RuleAt(engine.m_arrHeader, -1), nullptr);
    EXPECT_EQ(engine.RuleAt(engine.m_arrHeader, 3), nullptr);
    // The pointer from the first NewRule still refers to entry 0 after two more rules were added,
    // so growing the list does not move the rules.
    EXPECT_EQ(engine.RuleAt(engine.m_arrHeader, 0), rule);
    // Removing index 1 takes out "second", and "third" moves down from index 2 to 1. Indexes held
    // across a removal may therefore point at another rule.
    engine.RemoveRule(engine.m_arrHeader, 1);
    engine.RemoveRule(engine.m_arrHeader, 7); // out of range: nothing happens
    ASSERT_EQ(engine.m_arrHeader.Count(), 2u);
    EXPECT_EQ(engine.RuleAt(engine.m_arrHeader, 1)->m_strValue, "third");

    // A copy owns copies of the rules.
    CRuleList copy = engine.m_arrHeader;
    copy.At(0)->m_strValue = "changed";
    EXPECT_EQ(rule->m_strValue, "first");
}

TEST(RuleFile, TwoRulesByteForByte) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    AddTwoRules(engine, engine.m_arrSubject);

    ASSERT_TRUE(engine.SaveRuleList(folder, "Subject", engine.m_arrSubject, host));
    const std::string bytes = CTestFiles::Read(folder + "Subject.flt");
    // Both sides are turned into hex so that a mismatch prints as readable text rather than raw
    // binary.
    EXPECT_EQ(Hex(bytes), Hex(Fixture("filter-two-rules.flt")));
    // The class is named once; the second rule refers to it as class 1.
    EXPECT_EQ(Hex(bytes.substr(4, 6)), "FFFF01000E00");
    // Offset 64 is where the second rule starts: 4 bytes of count, 20 of class header, 20 for five
    // integers, 7 for the length byte and "viagra", then 12 bytes and the 1-byte length of an
    // empty string. The two bytes are 0x8001 in little-endian order, which is class number 1 with
    // the top bit set.
    EXPECT_EQ(Hex(bytes.substr(64, 2)), "0180");

    // A second engine is used because loading appends; loading into the first one would give four
    // rules.
    CFilterEngine loaded(settings);
    ASSERT_TRUE(loaded.LoadRuleList(folder, "Subject", loaded.m_arrSubject, host));
    // The two lists hold separate rule objects, so equality here depends on the contents of the
    // rules and not on their addresses.
    EXPECT_EQ(loaded.m_arrSubject, engine.m_arrSubject);
    EXPECT_TRUE(host.Calls().empty());
}

// With no rules there is no class header either, so the file is just the 32-bit count of zero.
TEST(RuleFile, EmptyListIsFourZeroBytes) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    ASSERT_TRUE(engine.SaveRuleList(folder, "Friend", engine.m_arrFriend, host));
    EXPECT_EQ(CTestFiles::Read(folder + "Friend.flt"), std::string(4, '\0'));
    ASSERT_TRUE(engine.LoadRuleList(folder, "Friend", engine.m_arrFriend, host));
    EXPECT_TRUE(engine.m_arrFriend.Empty());
}

// A short string has a one-byte length. A 300-character one is written as the marker FF followed
// by a 16-bit little-endian length: 300 is 0x012C, hence 2C 01.
TEST(RuleFile, LongValueUsesTheSixteenBitPrefix) {
    CSettings settings;
    CFilterEngine engine(settings);
    engine.NewRule(engine.m_arrSender)->m_strValue = std::string(300, 'v');
    const std::string bytes = CRuleFile::Bytes(engine.m_arrSender);
    // Count, class header (2+2+2+14) and five integers come first.
    const std::size_t valueAt = 4 + 20 + 5 * 4;
    EXPECT_EQ(Hex(bytes.substr(valueAt, 3)), "FF2C01");
    EXPECT_EQ(bytes.substr(valueAt + 3, 300), std::string(300, 'v'));
    EXPECT_EQ(bytes.size(), valueAt + 3 + 300 + 12 + 1);
}

TEST(RuleFile, ZeroHitCountDropsStoredHits) {
    const std::string folder = FreshDataFolder();
    // The same stored file is loaded as Subject in other tests and as Sender here, since the rule
    // data does not say which list it belongs to.
    CTestFiles::Write(folder + "Sender.flt", Fixture("filter-two-rules.flt"));
    CRecordingHost host;
    for (std::int32_t zero : {0, 1}) {
        CSettings settings;
        settings.ZeroHitCount = zero;
        CFilterEngine engine(settings);
        ASSERT_TRUE(engine.LoadRuleList(folder, "Sender", engine.m_arrSender, host));
        ASSERT_EQ(engine.m_arrSender.Count(), 2u);
        // With the setting at 1 the stored counts 7 and 3 become 0 on loading, while the rest of
        // the rule is still read as stored.
        EXPECT_EQ(engine.m_arrSender.At(0)->m_nHits, zero ? 0 : 7);
        EXPECT_EQ(engine.m_arrSender.At(1)->m_nHits, zero ? 0 : 3);
        EXPECT_EQ(engine.m_arrSender.At(1)->m_strHeader, "X-Spam-Flag");
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST(RuleFile, MissingFileLeavesTheListAlone) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    engine.NewRule(engine.m_arrHeader)->m_strValue = "kept";
    // A missing file counts as success: the call returns true, reports nothing and does not clear
    // the list.
    EXPECT_TRUE(engine.LoadRuleList(FreshDataFolder(), "Header", engine.m_arrHeader, host));
    ASSERT_EQ(engine.m_arrHeader.Count(), 1u);
    EXPECT_EQ(engine.m_arrHeader.At(0)->m_strValue, "kept");
    EXPECT_TRUE(host.Calls().empty());
}

TEST(RuleFile, LoadingAppendsToTheList) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    CTestFiles::Write(folder + "Subject.flt", Fixture("filter-two-rules.flt"));
    engine.NewRule(engine.m_arrSubject)->m_strValue = "already there";
    ASSERT_TRUE(engine.LoadRuleList(folder, "Subject", engine.m_arrSubject, host));
    ASSERT_EQ(engine.m_arrSubject.Count(), 3u);
    EXPECT_EQ(engine.m_arrSubject.At(0)->m_strValue, "already there");
    // The stored rules follow the existing one in file order, so the second rule of the file ends
    // up at index 2. A caller who wants a fresh copy has to start with an empty list.
    EXPECT_EQ(engine.m_arrSubject.At(2)->m_strValue, ".ru");
}

// Pairs a damaged file with the number of rules that can be read before the damage is met. Those
// rules stay in the list although the load fails.
struct DamagedCase {
    const char* fixture;
    std::size_t rulesKept;
};

const DamagedCase kDamaged[] = {
    {"filter-truncated.flt", 1},  {"filter-wrong-class.flt", 0}, {"filter-schema2.flt", 0},
    {"filter-huge-count.flt", 1}, {"filter-short-count.flt", 0},
};

TEST(RuleFile, ACountOfZeroOrLessReadsNoRules) {
    // The count -1 is followed by a whole rule, which is not read.
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    CTestFiles::Write(folder + "Header.flt", Fixture("filter-negative-count.flt"));
    // This counts as a good load, even though bytes follow the count. After a positive count,
    // leftover bytes are reported as damage instead.
    EXPECT_TRUE(engine.LoadRuleList(folder, "Header", engine.m_arrHeader, host));
    EXPECT_EQ(engine.m_arrHeader.Count(), 0u);
    EXPECT_TRUE(host.Calls().empty());
}

TEST(RuleFile, DamagedFilesAreReportedKeptAndMovedAside) {
    // Each case gets its own engine, host and folder, because a failed load affects what the next
    // save does.
    for (const DamagedCase& c : kDamaged) {
        SCOPED_TRACE(c.fixture);
        CSettings settings;
        CFilterEngine engine(settings);
        CRecordingHost host;
        const std::string folder = FreshDataFolder();
        const std::string path = folder + "Header.flt";
        const std::string original = Fixture(c.fixture);
        CTestFiles::Write(path, original);

        EXPECT_FALSE(engine.LoadRuleList(folder, "Header", engine.m_arrHeader, host));
        ASSERT_EQ(host.Calls().size(), 1u);
        // rfind with position 0 tests for a prefix, so the detail after "The file is damaged: " is
        // free to differ between cases.
        EXPECT_EQ(host.Calls()[0].rfind("ShowFileError " + path + ": The file is damaged: ", 0), 0u)
            << host.Calls()[0];
        ASSERT_EQ(engine.m_arrHeader.Count(), c.rulesKept);
        if (c.rulesKept > 0) {
            EXPECT_EQ(engine.m_arrHeader.At(0)->m_strValue, "viagra");
        }

        // The damaged file stays until the next save, which moves it aside.
        EXPECT_EQ(CTestFiles::Read(path), original);
        EXPECT_FALSE(CTestFiles::Exists(path + ".damaged"));
        // The save must come from the engine whose load failed, as the outcome of that load
        // decides whether the old file is set aside before the new one is written.
        ASSERT_TRUE(engine.SaveRuleList(folder, "Header", engine.m_arrHeader, host));
        EXPECT_EQ(CTestFiles::Read(path + ".damaged"), original);
        // The new file holds just the rules that were kept. Where none were, it is the four zero
        // bytes of an empty list.
        EXPECT_EQ(CTestFiles::Read(path), CRuleFile::Bytes(engine.m_arrHeader));

        // Once moved aside, later saves just replace the file.
        CTestFiles::Write(path + ".damaged", "older");
        // The first save used up the damage mark. If it were still set, this save would replace
        // "older" with the current file.
        ASSERT_TRUE(engine.SaveRuleList(folder, "Header", engine.m_arrHeader, host));
        EXPECT_EQ(CTestFiles::Read(path + ".damaged"), "older");
    }
}

TEST(RuleFile, BytesAfterTheLastRuleAreDamage) {
    CSettings settings;
    CFilterEngine engine(settings);
    CFilterElement* rule = engine.NewRule(engine.m_arrHeader);
    rule->m_strValue = "viagra";
    const std::string whole = CRuleFile::Bytes(engine.m_arrHeader);
    // The tails are a single byte, five zero bytes and a complete second rule without a count. The
    // last one is 64 - 4 = 60 bytes and well formed, yet it is still damage because the count says
    // 1.
    for (const std::string& tail : {std::string("\x01"), std::string(5, '\0'), whole.substr(4)}) {
        SCOPED_TRACE(tail.size());
        CFilterEngine loading(settings);
        CRecordingHost host;
        const std::string folder = FreshDataFolder();
        const std::string path = folder + "Header.flt";
        CTestFiles::Write(path, whole + tail);
        EXPECT_FALSE(loading.LoadRuleList(folder, "Header", loading.m_arrHeader, host));
        ASSERT_EQ(host.Calls().size(), 1u);
        // The whole message is compared here, including the number of leftover bytes. The wording
        // has no singular, so one byte reads "1 bytes".
        EXPECT_EQ(host.Calls()[0], "ShowFileError " + path + ": The file is damaged: " +
                                       std::to_string(tail.size()) + " bytes after the last rule.");
        ASSERT_EQ(loading.m_arrHeader.Count(), 1u);
        // The next save keeps the whole file aside and writes the rule read.
        ASSERT_TRUE(loading.SaveRuleList(folder, "Header", loading.m_arrHeader, host));
        EXPECT_EQ(CTestFiles::Read(path + ".damaged"), whole + tail);
        EXPECT_EQ(CTestFiles::Read(path), whole);
    }
}

TEST(RuleFile, FiltersLoadAndSaveAllFourListsAndTheBlacklist) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    // Each name serves as list name and as rule value, so two lists swapped during saving or
    // loading would show up in the comparison.
    const char* names[] = {"Subject", "Sender", "Header", "Friend"};
    for (const char* name : names)
        engine.NewRule(*engine.ListByName(name))->m_strValue = name;
    engine.SetBlacklist("bob@spam.com\r\n");
    ASSERT_TRUE(engine.SaveFilters(folder, host));

    CFilterEngine loaded(settings);
    ASSERT_TRUE(loaded.LoadFilters(folder, host));
    for (const char* name : names) {
        ASSERT_EQ(loaded.ListByName(name)->Count(), 1u) << name;
        EXPECT_EQ(loaded.ListByName(name)->At(0)->m_strValue, name);
    }
    EXPECT_EQ(loaded.Blacklist(), "bob@spam.com\r\n");
    // The blacklist is plain text kept beside the rule lists. It is saved and loaded with them,
    // but ListByName does not know it.
    EXPECT_EQ(loaded.ListByName("Blacklist"), nullptr);
    EXPECT_TRUE(host.Calls().empty());
}

TEST(RuleFile, SaveFailuresNameEachFile) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    // The subfolder is never created here, and saving does not create it, so each write fails.
    const std::string folder = FreshDataFolder() + "missing/";
    EXPECT_FALSE(engine.SaveFilters(folder, host));
    const auto errors = host.CallsStartingWith("ShowFileError ");
    // One failure does not stop the rest: all five files are tried, each gets its own report, and
    // the result is false. The reports come in a fixed order, the four rule lists first and the
    // blacklist last.
    ASSERT_EQ(errors.size(), 5u);
    const char* files[] = {"Subject.flt", "Sender.flt", "Header.flt", "Friend.flt", "BList.lst"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(errors[i].rfind("ShowFileError " + folder + files[i] + ": ", 0), 0u) << errors[i];
}
