// MatchCondition for every condition, with the last-test record it leaves.
#include <gtest/gtest.h>

#include <string>

#include "filter/CFilterEngine.h"
#include "services/CSettings.h"

namespace {

// One call of MatchCondition: the rule's three inputs, the text to test, the expected answer, and
// what the last-test record must hold afterwards.
struct MatchCase {
    const char* label;
    std::int32_t condition;
    std::string pattern;
    bool caseMatters;
    std::string value;
    bool matches;
    std::string matchValue; // the last-test record's value afterwards
};

// The record's value is not simply the pattern. With case ignored, "FREE" is recorded as "free",
// but the equals conditions keep "HeLLo" as typed, and so does an ends-with pattern longer than
// the text. Conditions that use no pattern, and numbers that are no condition, leave it empty.
// Among the matches, an underscore ends a word and a digit does not: "win" is found in "WIN_BIG"
// but not in "4win". A leading number must not be zero, so "0% interest" fails where ".5 off" and
// "-5 days" pass.
const MatchCase kCases[] = {
    {"contains, case ignored", FC_CONTAINS, "FREE", false, "Get it free now", true, "free"},
    {"contains, case matters", FC_CONTAINS, "FREE", true, "Get it free now", false, "FREE"},
    {"contains empty matches all", FC_CONTAINS, "", false, "anything", true, ""},
    {"contains empty matches blank", FC_CONTAINS, "", false, "", true, ""},
    {"does not contain", FC_NOT_CONTAINS, "Viagra", false, "hello", true, "viagra"},
    {"does not contain, present", FC_NOT_CONTAINS, "Viagra", false, "cheap VIAGRA", false,
     "viagra"},
    {"does not contain empty", FC_NOT_CONTAINS, "", false, "x", false, ""},
    {"word", FC_CONTAINS_WORD, "Win", false, "you WIN!", true, "win"},
    {"word, underscore", FC_CONTAINS_WORD, "win", false, "WIN_BIG", true, "win"},
    {"word, inside", FC_CONTAINS_WORD, "win", false, "winner", false, "win"},
    {"word, digit before", FC_CONTAINS_WORD, "win", false, "4win", false, "win"},
    {"word, one letter at the end", FC_CONTAINS_WORD, "a", false, "banana a", true, "a"},
    {"word, one letter never alone", FC_CONTAINS_WORD, "a", false, "banana", false, "a"},
    {"word, case matters", FC_CONTAINS_WORD, "Win", true, "you win", false, "Win"},
    {"equals, case ignored", FC_EQUALS, "hello", false, "HELLO", true, "hello"},
    {"equals, case matters", FC_EQUALS, "hello", true, "HELLO", false, "hello"},
    {"equals keeps the pattern as typed", FC_EQUALS, "HeLLo", false, "hello", true, "HeLLo"},
    {"equals after trimming", FC_EQUALS, "x", false, " \t x\r\n", true, "x"},
    {"does not equal", FC_NOT_EQUALS, "hello", false, "HELLO", false, "hello"},
    {"does not equal, case matters", FC_NOT_EQUALS, "hello", true, "HELLO", true, "hello"},
    {"starts with", FC_STARTS_WITH, "ADV", false, "adv: buy", true, "adv"},
    {"starts with, later", FC_STARTS_WITH, "buy", false, "adv: buy", false, "buy"},
    {"does not start with, absent", FC_NOT_STARTS_WITH, "re:", false, "hello", true, "re:"},
    {"does not start with, at 0", FC_NOT_STARTS_WITH, "re:", false, "RE: hello", false, "re:"},
    {"does not start with, later", FC_NOT_STARTS_WITH, "x", false, "ax", true, "x"},
    {"ends with", FC_ENDS_WITH, ".RU", false, "spam.ru", true, ".ru"},
    {"ends with, case matters", FC_ENDS_WITH, ".RU", true, "spam.ru", false, ".RU"},
    {"ends with, longer pattern", FC_ENDS_WITH, "LONGER", false, "abc", false, "LONGER"},
    {"does not end with, longer pattern", FC_NOT_ENDS_WITH, "LONGER", false, "abc", true, "LONGER"},
    {"does not end with", FC_NOT_ENDS_WITH, ".com", false, "x.COM", false, ".com"},
    {"does not end with, differs", FC_NOT_ENDS_WITH, ".com", false, "x.org", true, ".com"},
    {"ends with empty", FC_ENDS_WITH, "", false, "x", true, ""},
    {"blank", FC_IS_BLANK, "ignored", false, " \t \t", true, ""},
    {"blank, not", FC_IS_BLANK, "", false, "a", false, ""},
    {"not blank", FC_IS_NOT_BLANK, "ignored", false, " a ", true, ""},
    {"not blank, blank", FC_IS_NOT_BLANK, "", false, "\r\n", false, ""},
    {"uppercase", FC_IS_UPPERCASE, "", false, "FREE MONEY!!!", true, ""},
    {"uppercase digits", FC_IS_UPPERCASE, "", false, "2002", true, ""},
    {"uppercase, mixed", FC_IS_UPPERCASE, "", false, "Free", false, ""},
    {"uppercase, empty", FC_IS_UPPERCASE, "", false, "", false, ""},
    {"uppercase, high bytes", FC_IS_UPPERCASE, "", false, "\xE9T\xE9", true, ""},
    {"number", FC_STARTS_WITH_NUMBER, "", false, "100% free", true, ""},
    {"number, negative", FC_STARTS_WITH_NUMBER, "", false, "-5 days", true, ""},
    {"number, point", FC_STARTS_WITH_NUMBER, "", false, ".5 off", true, ""},
    {"number, zero", FC_STARTS_WITH_NUMBER, "", false, "0% interest", false, ""},
    {"number, none", FC_STARTS_WITH_NUMBER, "", false, "abc", false, ""},
    {"number, after trimming", FC_STARTS_WITH_NUMBER, "", false, "  12 x", true, ""},
    {"present never matches here", FC_IS_PRESENT, "x", false, "x", false, ""},
    {"missing never matches here", FC_IS_MISSING, "x", false, "", false, ""},
    {"condition 0", 0, "x", false, "x", false, ""},
    {"condition 16", 16, "x", false, "x", false, ""},
    {"negative condition", -3, "x", false, "x", false, ""},
};

TEST(MatchCondition, EveryCondition) {
    CSettings settings;
    // One engine serves the whole table, so its last-test record lives on from case to case, as it
    // would across several rules.
    CFilterEngine engine(settings);
    for (const MatchCase& c : kCases) {
        CFilterElement rule;
        rule.m_nCondition = c.condition;
        rule.m_strValue = c.pattern;
        // The rule stores the flag as an integer, hence 1 or 0 instead of the bool.
        rule.m_bCaseMatters = c.caseMatters ? 1 : 0;
        // A record left by an earlier test, which this one must replace.
        CFilterElement earlier;
        // A does-not-equal test records its pattern, so this puts "left over" into the record.
        // Without it, a case that expects an empty value could pass merely because the case before
        // had left the record empty.
        earlier.m_nCondition = FC_NOT_EQUALS;
        earlier.m_strValue = "left over";
        // The order matters: this call has to come straight before the one under test. Its own
        // answer is of no interest, only the record it leaves in the engine.
        engine.MatchCondition("", earlier);
        EXPECT_EQ(engine.MatchCondition(c.value, rule), c.matches) << c.label;
        // LastTest describes the latest call, so it is read before the engine tests anything else.
        // The value is checked for failed matches too: "hello" against "Viagra" with
        // FC_CONTAINS_WORD or any other condition must still replace the old text.
        EXPECT_EQ(engine.LastTest().strValue, c.matchValue) << c.label;
        // The condition is recorded as given, even when it is none of the known ones: the last row
        // expects -3 here.
        EXPECT_EQ(engine.LastTest().nCondition, c.condition) << c.label;
        // The rule itself is never changed by a test.
        EXPECT_EQ(rule.m_strValue, c.pattern) << c.label;
    }
}

} // namespace
