// The blacklist index against the plain search of the whole text: the same
// answer for every look-up, on random texts and entries and on the texts that
// make a suffix sort work hardest.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filter/CBlacklistIndex.h"
#include "filter/CBlacklistText.h"
#include "filter/CFilterEngine.h"
#include "services/CSettings.h"

namespace {

// Few distinct bytes, so that entries repeat and overlap: both cases of
// letters, the address signs, both line-end bytes, a byte above 127 whose
// "case" must not fold, and the characters next to the letters ('@' before
// 'A', '[' after 'Z', '`' before 'a', '{' after 'z').
const std::string kAlphabet = "aAbBzZ@.\r\n\xC3\xE9[`{";

std::string RandomText(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string text(length, ' ');
    for (char& c : text)
        c = kAlphabet[pick(random)];
    return text;
}

// A piece of the text with its letters' case changed at random, or a random
// text: the first mostly occurs, the second mostly does not.
std::string RandomEntry(std::mt19937& random, const std::string& text) {
    std::uniform_int_distribution<std::size_t> length(1, 12);
    const std::size_t n = length(random);
    if (text.size() >= n && random() % 2 == 0) {
        std::string piece = text.substr(random() % (text.size() - n + 1), n);
        for (char& c : piece)
            if (random() % 2 == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                c = static_cast<char>(c ^ 0x20);
        return piece;
    }
    return RandomText(random, n);
}

bool PlainContains(const std::string& text, const std::string& entry) {
    return CBlacklistText::Contains(text, entry);
}

} // namespace

TEST(BlacklistIndex, AnswersAsThePlainSearchOnRandomTexts) {
    std::mt19937 random(20270101);
    std::uniform_int_distribution<std::size_t> length(0, 400);
    int found = 0;
    int missed = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomText(random, length(random));
        CBlacklistIndex index;
        index.Build(text);
        for (int look = 0; look < 50; ++look) {
            const std::string entry = RandomEntry(random, text);
            const bool expected = PlainContains(text, entry);
            ASSERT_EQ(index.Contains(entry), expected)
                << "text of " << text.size() << " bytes, round " << round << ", entry \"" << entry
                << "\"";
            ++(expected ? found : missed);
        }
    }
    // Both answers must have been put to the test many times.
    EXPECT_GT(found, 2000);
    EXPECT_GT(missed, 2000);
}

TEST(BlacklistIndex, AnswersAsThePlainSearchOnRepetitiveTexts) {
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"one letter repeated", std::string(5000, 'a')},
        {"one letter in both cases", std::string(3000, 'a') + std::string(3000, 'A')},
        {"two letters alternating",
         [] {
             std::string s;
             for (int i = 0; i < 3000; ++i)
                 s += "ab";
             return s;
         }()},
        {"one line repeated",
         [] {
             std::string s;
             for (int i = 0; i < 500; ++i)
                 s += "Spam@Junk.Example\r\n";
             return s;
         }()},
        {"bytes above 127", std::string(2000, '\xE9') + "\xC9" + std::string(2000, '\xE9')},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        CBlacklistIndex index;
        index.Build(c.text);
        for (int look = 0; look < 300; ++look) {
            std::string entry = RandomEntry(random, c.text);
            if (look % 3 == 0 && !c.text.empty()) // long pieces too
                entry = c.text.substr(random() % c.text.size(), 1 + random() % 700);
            ASSERT_EQ(index.Contains(entry), PlainContains(c.text, entry))
                << c.label << ": \"" << entry << "\"";
        }
        const std::string edges[] = {"", c.text, c.text + "a", "\xC9", "\xE9\xE9", "Ab"};
        for (const std::string& entry : edges)
            EXPECT_EQ(index.Contains(entry), PlainContains(c.text, entry))
                << c.label << ": an entry of " << entry.size() << " bytes";
    }
}

TEST(BlacklistIndex, FollowsEveryChangeOfTheEnginesBlacklist) {
    CSettings settings;
    CFilterEngine engine(settings);
    EXPECT_FALSE(engine.BlacklistContains("bob@spam.example"));
    engine.SetBlacklist("bob@spam.example\r\n");
    EXPECT_TRUE(engine.BlacklistContains("BOB@spam.example"));
    EXPECT_TRUE(engine.BlacklistContains("example\r\n"));
    EXPECT_FALSE(engine.BlacklistContains("@junk.example"));

    const CFilterEngine before = engine; // a dry run's copy keeps its own text
    engine.AddToBlacklist("eve@junk.example");
    EXPECT_TRUE(engine.BlacklistContains("@junk.example"));
    EXPECT_TRUE(engine.BlacklistContains("example\r\nbob"));
    EXPECT_FALSE(before.BlacklistContains("@junk.example"));
    EXPECT_TRUE(before.BlacklistContains("bob@spam.example"));

    engine.SetBlacklist("");
    EXPECT_FALSE(engine.BlacklistContains("bob@spam.example"));
    EXPECT_FALSE(engine.BlacklistContains("@junk.example"));
}
