/*
 * Checks that a mail record keeps its nine texts apart and stores them in a fixed byte layout. Set
 * and Get turn a field number into the matching setter or getter, so the tests can loop over the
 * fields and compare the record with a plain array of strings. StoredBytes builds the expected
 * archive without the record's own Store, so a change of layout shows up as differing bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"
#include "records/CMessageInfo.h"

namespace {

// Numbers 0 to 8 follow the order in which the texts are stored; Set, Get and StoredBytes must
// keep to that one order.
constexpr std::size_t kFields = 9;
using Texts = std::array<std::string, kFields>;

void Set(CMessageInfo& record, std::size_t field, std::string_view text) {
    switch (field) {
    case 0:
        return record.SetTo(text);
    case 1:
        return record.SetFrom(text);
    case 2:
        return record.SetDate(text);
    case 3:
        return record.SetSubject(text);
    case 4:
        return record.SetReplyTo(text);
    case 5:
        return record.SetText(text);
    case 6:
        return record.SetQueryReason(text);
    case 7:
        return record.SetUidList(text);
    default:
        return record.SetReserved2(text);
    }
}

std::string_view Get(const CMessageInfo& record, std::size_t field) {
    switch (field) {
    case 0:
        return record.GetTo();
    case 1:
        return record.GetFrom();
    case 2:
        return record.GetDate();
    case 3:
        return record.GetSubject();
    case 4:
        return record.GetReplyTo();
    case 5:
        return record.GetText();
    case 6:
        return record.GetQueryReason();
    case 7:
        return record.GetUidList();
    default:
        return record.GetReserved2();
    }
}

void ExpectTexts(const CMessageInfo& record, const Texts& texts, const std::string& where) {
    for (std::size_t field = 0; field < kFields; ++field)
        EXPECT_EQ(Get(record, field), texts[field]) << where << ", field " << field;
}

// The bytes a record with these texts is stored as, written field by field
// as the data file has always held them.
std::string StoredBytes(const Texts& t, std::int32_t size, std::uint32_t flags,
                        std::int32_t reserved3) {
    CArchiveWriter writer;
    writer.WriteObjectTag(CMessageInfo::kClassName);
    for (std::size_t field = 0; field < 5; ++field)
        writer.WriteString(t[field]);
    // The size and the flags lie between text 4 and text 5, hence the two loops over the texts.
    writer.WriteInt32(size);
    writer.WriteUInt32(flags);
    for (std::size_t field = 5; field < kFields; ++field)
        writer.WriteString(t[field]);
    writer.WriteInt32(reserved3);
    return writer.TakeBytes();
}

std::string Stored(const CMessageInfo& record) {
    CArchiveWriter writer;
    record.Store(writer);
    return writer.TakeBytes();
}

} // namespace

TEST(MessageInfo, EveryTextKeepsItsOwnValueWhateverOrderTheyAreSetIn) {
    // Random sets of every field, growing, shrinking and emptying them, with
    // lengths on both sides of the archive's one-byte length prefix.
    std::mt19937 random(30);
    // 70000 is more than a 16-bit length can count (65535), so a text that needs a wider length is
    // covered too.
    const std::size_t lengths[] = {0, 1, 15, 16, 254, 255, 256, 1000, 70000};
    CMessageInfo record;
    Texts texts;
    ExpectTexts(record, texts, "a new record");
    for (int step = 0; step < 2000; ++step) {
        // Taking the engine's output modulo, not through a distribution, makes the fixed seed give
        // the same sequence with every standard library.
        const std::size_t field = random() % kFields;
        const std::size_t length = lengths[random() % std::size(lengths)];
        const std::string text(length, static_cast<char>('a' + step % 26));
        Set(record, field, text);
        texts[field] = text;
        // All nine texts are compared after each set, because a text that changes length could
        // disturb its neighbours.
        ExpectTexts(record, texts, "step " + std::to_string(step));
        if (testing::Test::HasFailure())
            return;
    }
    record.m_nSize = 1234;
    record.m_dwFlags = MI_SEEN | MI_QUERY;
    record.m_nReserved3 = -7;
    const std::string bytes = Stored(record);
    EXPECT_EQ(bytes, StoredBytes(texts, 1234, MI_SEEN | MI_QUERY, -7));

    CArchiveReader reader(bytes);
    CMessageInfo loaded;
    ASSERT_TRUE(loaded.Load(reader)) << reader.Error();
    EXPECT_TRUE(reader.AtEnd());
    ExpectTexts(loaded, texts, "loaded");
    // ExpectTexts compares no numbers; storing the loaded record again covers the size, the flags
    // and the reserved value.
    EXPECT_EQ(Stored(loaded), bytes);

    // A copy is a record of its own.
    CMessageInfo copy = loaded;
    copy.SetSubject("changed");
    ExpectTexts(loaded, texts, "the original after its copy changed");
    EXPECT_EQ(copy.GetSubject(), "changed");
}

TEST(MessageInfo, ATextSetFromTheRecordsOwnTextsIsCopiedWhole) {
    // The view passed in points into the block being changed.
    struct Case {
        const char* name;
        std::size_t from;
        std::size_t to;
        std::size_t skip; // the view starts this far into the source text
    };
    const Case cases[] = {
        {"a later text into an earlier one", 5, 0, 0},
        {"an earlier text into a later one", 0, 8, 0},
        {"a text into itself, cut at the front", 5, 5, 3},
        {"a long text into an empty one at the end", 5, 8, 0},
        {"a short text over a long one", 1, 5, 0},
    };
    for (const Case& c : cases) {
        CMessageInfo record;
        Texts texts;
        for (std::size_t field = 0; field < kFields; ++field) {
            texts[field] =
                std::string(field == 5 ? 3000 : 20 + field, static_cast<char>('A' + field));
            if (field == 8)
                texts[field].clear();
            Set(record, field, texts[field]);
        }
        // The expected text is copied out of the model before Set runs, as the view handed to Set
        // may change under it. For the text cut at the front, 3000 characters less 3 leave 2997.
        const std::string expected = texts[c.from].substr(c.skip);
        Set(record, c.to, Get(record, c.from).substr(c.skip));
        texts[c.to] = expected;
        ExpectTexts(record, texts, c.name);
    }
}

TEST(MessageInfo, ARecordCutShortLoadsAsFarAsItGoesAndNoFurther) {
    Texts texts;
    // Lengths run from 0 to 320 in steps of 40, so text 0 is empty and texts 7 and 8 (280 and 320)
    // are too long for a one-byte length.
    for (std::size_t field = 0; field < kFields; ++field)
        texts[field] = std::string(field * 40, static_cast<char>('a' + field));
    const std::string bytes = StoredBytes(texts, 99, MI_SEEN, 3);
    // The full length is left out, since only there may Load succeed; losing just the last byte of
    // the final number must fail as well.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        CArchiveReader reader(std::string_view(bytes).substr(0, cut));
        CMessageInfo record;
        ASSERT_FALSE(record.Load(reader)) << "cut at " << cut;
        // Each text is either read whole or empty, and once one is missing
        // every later one is too.
        bool missing = false;
        for (std::size_t field = 0; field < kFields; ++field) {
            const std::string_view text = Get(record, field);
            // With a cut inside text 3, texts 0 to 2 match, text 3 must be empty and sets the
            // mark, and texts 4 to 8 must then be empty. Text 0 is empty anyway, so it can never
            // set the mark.
            if (missing || text != texts[field]) {
                EXPECT_TRUE(text.empty()) << "cut at " << cut << ", field " << field;
                missing = missing || !texts[field].empty();
            }
        }
    }
}
