// The shared string operations of the rule tests, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "filter/CFilterEngine.h"
#include "filter/CFilterText.h"

namespace {

// Expected positions for one search, with -1 for not found; hence the signed type. The exact and
// the case-blind search share a row so that their difference is visible.
struct FindCase {
    std::string text;
    std::string pattern;
    std::ptrdiff_t start;
    std::ptrdiff_t exact;
    std::ptrdiff_t noCase;
};

// Results count from the beginning of the text, not from the start offset: "bc" searched in
// "abcabc" from 2 gives 4. In the last row "Bob@" takes bytes 0 to 3, so the match is at 4.
const FindCase kFinds[] = {
    {"abcabc", "bc", 0, 1, 1},
    {"abcabc", "bc", 2, 4, 4},
    {"abcabc", "BC", 0, -1, 1},
    {"abcabc", "", 3, 3, 3},    // "" is found at the start
    {"abcabc", "", 6, 6, 6},    // also at the very end
    {"abc", "c", 4, -1, -1},    // start beyond the text
    {"abc", "abcd", 0, -1, -1}, // pattern longer than the text
    {"", "", 0, 0, 0},
    {"x\xC4y", "\xE4", 0, -1, -1}, // bytes above 127 keep their case
    {"Bob@Example.COM", "example.com", 0, -1, 4},
};

TEST(FilterText, FindFromAndFindNoCase) {
    for (const FindCase& c : kFinds) {
        EXPECT_EQ(CFilterText::FindFrom(c.text, c.pattern, c.start), c.exact)
            << c.text << " / " << c.pattern << " @" << c.start;
        EXPECT_EQ(CFilterText::FindNoCase(c.text, c.pattern, c.start), c.noCase)
            << c.text << " / " << c.pattern << " @" << c.start;
    }
    EXPECT_EQ(CFilterText::FindCharFrom("a@b@c", '@', 0), 1);
    // The start offset is inclusive and the result absolute: from 2 the "@" at 1 is passed over
    // and the one at 3 is found. From 4 only "c" remains.
    EXPECT_EQ(CFilterText::FindCharFrom("a@b@c", '@', 2), 3);
    EXPECT_EQ(CFilterText::FindCharFrom("a@b@c", '@', 4), -1);
}

// The count is one more than the number of delimiters found, so even an empty text has one token.
// Token n counts from 0.
struct TokenCase {
    std::string text;
    std::string delimiter;
    std::ptrdiff_t count;
    std::ptrdiff_t n;
    std::string token;
};

// An index past the last token gives "", the same as an empty token, so a caller that must tell
// them apart needs the count. "aaaa" split by "aa" has two delimiters and therefore three empty
// tokens. An empty delimiter leaves the text whole.
const TokenCase kTokens[] = {
    {"bob@example.com", "@", 2, 1, "example.com"},
    {"bob@example.com", "@", 2, 0, "bob"},
    {"bob@example.com", "@", 2, 2, ""},
    {"a@b@c", "@", 3, 2, "c"},
    {"", "@", 1, 0, ""},
    {"@", "@", 2, 1, ""},
    {"aaaa", "aa", 3, 1, ""}, // occurrences do not overlap
    {"x--y--", "--", 3, 1, "y"},
    {"plain", "", 1, 0, "plain"},
};

TEST(FilterText, CountTokensAndGetToken) {
    for (const TokenCase& c : kTokens) {
        EXPECT_EQ(CFilterText::CountTokens(c.text, c.delimiter), c.count) << c.text;
        EXPECT_EQ(CFilterText::GetToken(c.text, c.delimiter, c.n), c.token)
            << c.text << " #" << c.n;
    }
}

struct AddressCase {
    std::string from;
    std::string address;
    std::string domain;
};

// The address runs from the first "<" to the next ">", or to the end if none follows, and without
// "<" it is the entire text. Blanks inside the brackets are kept, which is why the domain
// "host.org " ends in one. The domain is empty unless the address has exactly one "@".
const AddressCase kAddresses[] = {
    {"Bob Smith <bob@example.com>", "bob@example.com", "example.com"},
    {"bob@example.com", "bob@example.com", "example.com"},
    {"<bob@example.com", "bob@example.com", "example.com"},
    {"a <b@c> <d@e>", "b@c", "c"},
    {"\"x\" < spaced@host.org >", " spaced@host.org ", "host.org "},
    {"two@at@signs.com", "two@at@signs.com", ""},
    {"no-at-sign", "no-at-sign", ""},
    {"", "", ""},
    {"<>", "", ""},
};

TEST(FilterText, ExtractAddressAndSenderDomain) {
    for (const AddressCase& c : kAddresses) {
        EXPECT_EQ(CFilterText::ExtractAddress(c.from), c.address) << c.from;
        // SenderDomain gets the expected address, not the extracted one, so an error in
        // ExtractAddress does not show up here as well.
        EXPECT_EQ(CFilterText::SenderDomain(c.address), c.domain) << c.address;
    }
}

struct WordCase {
    std::string pattern;
    std::string value;
    bool word;
};

// A match counts when neither neighbour is an ASCII letter or digit. For "aa" in "aaa aa" the
// match at 0 is followed by a letter and the one at 1 is preceded by one; both are rejected, and
// the match at 4 is accepted.
const WordCase kWords[] = {
    {"win", "you win!", true},
    {"win", "WIN_BIG", false}, // case is the caller's business
    {"WIN", "WIN_BIG", true},  // the underscore separates words
    {"win", "winner", false},
    {"win", "4win", false},
    {"win", "win", true},
    {"win", "winner win", true},
    {"a", "banana a", true},
    {"a", "banana", false},
    {"aa", "aaa aa", true},       // found again from the rejected match's last byte
    {"win", "\xE9win\xE9", true}, // bytes above 127 are delimiters
    {"", "anything", false},
    {"x", "", false},
    {"two words", "say two words now", true},
};

TEST(FilterText, ContainsWord) {
    for (const WordCase& c : kWords)
        EXPECT_EQ(CFilterText::ContainsWord(c.pattern, c.value), c.word)
            << c.pattern << " in " << c.value;
}

struct NumberCase {
    std::string text;
    std::size_t prefix;
    bool nonZero;
};

// The prefix is the longest decimal number at the start. It needs at least one digit before any
// exponent, and an exponent counts only with digits of its own: "1e" has prefix 1, "3e-2x" has 4.
// A plain strtod would also accept "Infinity", "NaN" and the whole of "0x10", which these rows
// rule out.
const NumberCase kNumbers[] = {
    {"100% free", 3, true}, {"-5 days", 2, true},      {".5 off", 2, true},  {"+7", 2, true},
    {"5.", 2, true},        {"0% interest", 1, false}, {"-0.000", 6, false}, {"abc", 0, false},
    {"", 0, false},         {".", 0, false},           {"-", 0, false},      {"-.e5", 0, false},
    {"Info", 0, false},     {"nano", 0, false},        {"NaN", 0, false},    {"Infinity", 0, false},
    {"0x10", 1, false},     {"1e5 off", 3, true},      {"1e", 1, true},      {"2E+", 1, true},
    {"3e-2x", 4, true},     {"0e99", 4, false},        {"1e-400", 6, false}, // underflows to zero
    {"1e999", 5, true},    // overflows to infinity, not zero
    {"4.9e-324", 8, true}, // the smallest double above zero
    {"1,5", 1, true},      // a comma is no decimal point, whatever the locale
    {" 1", 0, false},      // callers trim first
};

TEST(FilterText, StartsWithNonZeroNumber) {
    for (const NumberCase& c : kNumbers) {
        EXPECT_EQ(CFilterText::NumberPrefixLength(c.text), c.prefix) << c.text;
        EXPECT_EQ(CFilterText::StartsWithNonZeroNumber(c.text), c.nonZero) << c.text;
    }
}

// True means invalid. The rows fit three conditions: at least five characters, exactly one "@",
// and a dot anywhere. "x.y@host" therefore passes with its dot before the "@", "@.xyz" passes at
// five characters, and "@.xy" fails at four.
TEST(FilterText, InvalidAddress) {
    const std::pair<std::string, bool> cases[] = {
        {"a@b.c", false},    {"a@bc", true},
        {"ab.cd", true},     {"a@b", true},
        {"x.y@host", false}, {"a@b@c.d", true},
        {"", true},          {"@.xyz", false},
        {"@.xy", true},      {"bob@example.com", false},
    };
    for (const auto& [address, invalid] : cases)
        EXPECT_EQ(CFilterEngine::IsInvalidAddress(address), invalid) << address;
}

} // namespace
