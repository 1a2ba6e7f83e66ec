// Header and body rules of CRawMessage, as tables of cases.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CTestNames.h"
#include "pop3/CRawMessage.h"

namespace {

// Returns the message by value, so each caller owns its object and no lookup made in one case can
// colour another.
CRawMessage Message(const std::string& text) {
    CRawMessage message;
    message.SetText(text);
    return message;
}

// One row asks for occurrence index of name in text, counting from 0. The fields has and value are
// separate expectations because a missing header and a header with an empty value both give "",
// and HasHeader alone tells them apart.
struct LookupCase {
    const char* label;
    std::string text;
    std::string name;
    int index;
    bool has;
    std::string value;
};

// Must stay above kLookups: its rows copy this string, and globals of one file are initialised in
// the order they are defined. The two spellings of the name, with another header between them,
// show that the index counts matching headers and not lines, so index 1 is "again" on the third
// line.
const std::string kRepeated = "subject: Hello\r\nTo: a@b\r\nSUBJECT: again\r\n";
// "From:" stands here twice where it must not count: at the tail of X-Resent-From, and at the
// start of a line that follows the blank line and so belongs to the body.
const std::string kRetr = "To: a@b\r\nX-Resent-From: x@y\r\n\r\nFrom: body@line\r\n";

// Unfolding drops just the CR LF and keeps the blanks after it, with a tab turned into a space:
// "a\r\n  b" gives "a  b" with two blanks. The name is matched as raw text, so "A: 1\r\nB" is
// found across a line break and yields "2". Bytes E9 and C9 differ by 0x20 as ASCII letters do,
// yet they must not fold, while the "t" between them does.
const LookupCase kLookups[] = {
    {"first occurrence, case folded", kRepeated, "Subject", 0, true, "Hello"},
    {"second occurrence", kRepeated, "Subject", 1, true, "again"},
    {"third occurrence missing", kRepeated, "Subject", 2, false, ""},
    {"negative occurrence", kRepeated, "Subject", -1, false, ""},
    {"first line needs no CR LF before it", "From: me\r\n", "From", 0, true, "me"},
    {"no blank after the colon", "Subject:x\r\n", "Subject", 0, true, "x"},
    {"tab fold becomes a space", "Subject: part one\r\n\tpart two\r\nTo: x\r\n", "Subject", 0, true,
     "part one part two"},
    {"space fold keeps its blanks", "Subject: a\r\n  b\r\n", "Subject", 0, true, "a  b"},
    {"inner tabs become spaces", "Subject: a\tb\r\n", "Subject", 0, true, "a b"},
    {"trailing blanks trimmed", "Subject: Hello \t \r\nTo: x\r\n", "Subject", 0, true, "Hello"},
    {"all white space trimmed", "Subject: \v\f Hi \f\r\n", "Subject", 0, true, "Hi"},
    {"value ends at the text's end", "To: x\r\nSubject: last", "Subject", 0, true, "last"},
    {"folded received line", "Received: from a\r\n by b\r\n\tfor c; date\r\nTo: x\r\n", "Received",
     0, true, "from a by b for c; date"},
    {"lone LF is not a line end", "Subject: a\nFrom: b\r\n", "From", 0, false, ""},
    {"lone LF stays in the value", "Subject: a\nb\r\nTo: x\r\n", "Subject", 0, true, "a\nb"},
    {"X-Resent-From is not From", kRetr, "From", 0, false, ""},
    {"body line is not a header", kRetr, "From", 0, false, ""},
    {"longer name found", kRetr, "X-Resent-From", 0, true, "x@y"},
    {"blank before the colon never matches", "Subject : x\r\n", "Subject", 0, false, ""},
    {"name is not a prefix match", "Subjects: x\r\n", "Subject", 0, false, ""},
    {"empty value still exists", "From:\r\nSender: s\r\n", "From", 0, true, ""},
    {"empty value of blanks", "From:  \r\nSender: s\r\n", "From", 0, true, ""},
    {"only ASCII letters fold", "X-\xe9t\xe9: v\r\n", "X-\xc9T\xc9", 0, false, ""},
    {"high bytes compare as they are", "X-\xe9t\xe9: v\r\n", "x-\xe9T\xe9", 0, true, "v"},
    {"name holding a line break", "A: 1\r\nB: 2\r\n", "A: 1\r\nB", 0, true, "2"},
    {"empty text", "", "From", 0, false, ""},
    {"continuation at the start is a value", " folded\r\nTo: x\r\n", "To", 0, true, "x"},
};

class LookupTest : public testing::TestWithParam<LookupCase> {};

// Both calls get the same name and index, so a row fails if existence and value come from
// different occurrences.
TEST_P(LookupTest, FindsTheValue) {
    const LookupCase& c = GetParam();
    const CRawMessage message = Message(c.text);
    EXPECT_EQ(message.HasHeader(c.name, c.index), c.has) << c.label;
    EXPECT_EQ(message.HeaderValue(c.name, c.index), c.value) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Header, LookupTest, testing::ValuesIn(kLookups), CTestNames::ByLabel());

struct SplitCase {
    std::string text;
    std::string header;
    std::string body;
};

// A blank line takes all four bytes of CR LF CR LF with it, so the header loses the line end of
// its last line: "A: 1\r\n\r\nbody" splits into "A: 1" and "body". Without a blank line the whole
// text is header and keeps its final CR LF. The first blank line decides, later ones stay in the
// body, and two lone LFs do not split.
const SplitCase kSplits[] = {
    {"A: 1\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n", ""},
    {"A: 1\r\n\r\nbody\r\n", "A: 1", "body\r\n"},
    {"A: 1\r\n\r\none\r\n\r\ntwo", "A: 1", "one\r\n\r\ntwo"},
    {"A: 1\n\nbody", "A: 1\n\nbody", ""},
    {"\r\n\r\n", "", ""},
    {"", "", ""},
};

TEST(RawMessageTest, SplitsHeaderAndBody) {
    for (const SplitCase& c : kSplits) {
        const CRawMessage message = Message(c.text);
        EXPECT_EQ(message.HeaderText(), c.header) << c.text;
        EXPECT_EQ(message.BodyText(), c.body) << c.text;
    }
}

// The body repeats To and adds a Subject, so a search that ran past the blank line would find a
// second To at index 1.
TEST(RawMessageTest, LookupsSeeOnlyTheHeader) {
    const CRawMessage message = Message("To: a\r\n\r\nSubject: in body\r\nTo: b\r\n");
    EXPECT_FALSE(message.HasHeader("Subject", 0));
    EXPECT_EQ(message.ToValue(), "a");
    EXPECT_FALSE(message.HasHeader("To", 1));
}

// Content-Type is the one value here asked for by occurrence, and an index past the last one gives
// "" just like an absent header. The names are written in mixed case to show that these calls fold
// case too.
TEST(RawMessageTest, NamedValues) {
    const CRawMessage message = Message("date: Mon, 1 Jan 2024\r\nFROM: f@x\r\nTo: t@x\r\n"
                                        "Subject: s\r\nContent-Type: text/plain\r\n"
                                        "Content-Type: image/png\r\n");
    EXPECT_EQ(message.FromValue(), "f@x");
    EXPECT_EQ(message.ToValue(), "t@x");
    EXPECT_EQ(message.SubjectValue(), "s");
    EXPECT_EQ(message.DateValue(), "Mon, 1 Jan 2024");
    EXPECT_EQ(message.ContentTypeValue(0), "text/plain");
    EXPECT_EQ(message.ContentTypeValue(1), "image/png");
    EXPECT_EQ(message.ContentTypeValue(2), "");
}

// The order of preference is Reply-To, From, Sender, Return-Path, whatever the order in the text:
// the first row has From on top and still answers "r". An empty value, or one of blanks alone,
// counts as absent and passes the choice on. Return-Path comes back with its angle brackets.
TEST(RawMessageTest, ReplyAddressTakesTheFirstNonEmpty) {
    const std::pair<std::string, std::string> cases[] = {
        {"From: f\r\nReply-To: r\r\nSender: s\r\n", "r"},
        {"Reply-To:\r\nFrom: f\r\nSender: s\r\n", "f"},
        {"From:\r\nSender: s\r\nReturn-Path: <p>\r\n", "s"},
        {"From:\r\nReturn-Path: <p>\r\n", "<p>"},
        {"Reply-To: \r\nFrom:\r\nSender:\r\nReturn-Path:\r\n", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Message(text).ReplyAddress(), expected) << text;
}

// The name="application.txt" row expects true, so the match is not limited to the media type at
// the front of the value. Later Content-Type headers count as well, but an empty one ends the
// scan, which is why image/png after it gives false. A fold inside "multipart/mixed" unfolds to
// "multipart/ mixed" and no longer matches.
TEST(RawMessageTest, AttachmentTest) {
    const std::pair<std::string, bool> cases[] = {
        {"Content-Type: multipart/mixed; boundary=\"b1\"\r\n", true},
        {"Content-Type: image/gif\r\n", true},
        {"Content-Type: application/octet-stream\r\n", true},
        {"Content-Type: Audio/Basic\r\n", true},
        {"Content-Type: video/mp4\r\n", true},
        {"Content-Type: multipart/alternative; boundary=x\r\n", false},
        {"Content-Type: text/plain\r\n", false},
        {"Content-Type: text/plain; name=\"application.txt\"\r\n", true},
        {"Content-Type: text/plain\r\nContent-Type: image/png\r\n", true},
        {"Content-Type:\r\nContent-Type: image/png\r\n", false},
        {"Content-Type: multipart/\r\n\tmixed\r\n", false},
        {"To: x\r\n\r\nContent-Type: image/png\r\n", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Message(text).HasAttachment(), expected) << text;
}

// No SetText call comes first, so each query must cope with having no text at all, even a lookup
// with an empty name.
TEST(RawMessageTest, NeverFilledBehavesAsEmpty) {
    CRawMessage message;
    EXPECT_FALSE(message.HasText());
    EXPECT_EQ(message.Text(), "");
    EXPECT_EQ(message.HeaderText(), "");
    EXPECT_EQ(message.BodyText(), "");
    EXPECT_FALSE(message.HasHeader("", 0));
    EXPECT_EQ(message.ReplyAddress(), "");
    EXPECT_FALSE(message.HasAttachment());
}

// The subject is read before each change, so an answer kept from the old text would show up. The
// second text also moves Subject to another line, which would expose an old position. HasText
// tells a message set to "" from a cleared one, although both answer lookups alike.
TEST(RawMessageTest, NewTextReplacesTheOldAnswers) {
    CRawMessage message = Message("Subject: one\r\n");
    EXPECT_EQ(message.SubjectValue(), "one");
    message.SetText("X: y\r\nSubject: two\r\n");
    EXPECT_EQ(message.SubjectValue(), "two");
    EXPECT_EQ(message.Text(), "X: y\r\nSubject: two\r\n");
    message.Clear();
    EXPECT_FALSE(message.HasText());
    EXPECT_EQ(message.SubjectValue(), "");
    message.SetText("");
    EXPECT_TRUE(message.HasText());
}

// The lookup comes before the copy on purpose: whatever the message remembers from it is copied
// too, and must go on describing the copy's own text after the original changes.
TEST(RawMessageTest, CopyKeepsItsOwnAnswers) {
    CRawMessage original = Message("Subject: one\r\n");
    EXPECT_EQ(original.SubjectValue(), "one");
    CRawMessage copy = original;
    original.SetText("Subject: two\r\n");
    EXPECT_EQ(copy.SubjectValue(), "one");
    EXPECT_EQ(original.SubjectValue(), "two");
}

// The lookup rules written out the plain way: the header with a CR LF in
// front, upper-cased whole for every lookup, searched for CR LF NAME ":".
struct PlainLookup {
    bool has = false;
    std::string value;
};

// Changes a to z alone and ignores the locale, so bytes above 0x7F stay as they are. The length
// does not change either, which LookUpPlainly needs to use one position in two strings.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Finds the name in the upper-cased copy and cuts the value from the unchanged one at the same
// position. For "Subject: Hi\r\n" the pattern matches at 0, start is 0 + 2 + 7 + 1 = 10, and stop
// is 13, leaving " Hi", trimmed to "Hi". The index must not be negative, since the loop would then
// not run and the first match would be returned.
PlainLookup LookUpPlainly(const std::string& text, const std::string& name, int index) {
    // Without a blank line end is npos, and substr then takes the whole text as header.
    const std::size_t end = text.find("\r\n\r\n");
    const std::string lined = "\r\n" + text.substr(0, end);
    const std::string upper = Upper(lined);
    const std::string pattern = "\r\n" + Upper(name) + ":";
    std::size_t pos = upper.find(pattern);
    for (int k = 0; k < index && pos != std::string::npos; ++k)
        pos = upper.find(pattern, pos + pattern.size());
    PlainLookup result;
    if (pos == std::string::npos)
        return result;
    result.has = true;
    // Skips the CR LF, the name and the colon.
    const std::size_t start = pos + 2 + name.size() + 1;
    std::size_t stop = start;
    // Ends the value at a CR LF that is last in the header or is followed by neither a space nor a
    // tab. A lone CR or LF, and a CR LF that starts a continuation line, are stepped over. With no
    // such line end, the value runs to the end of the header.
    while (stop < lined.size() &&
           !(lined[stop] == '\r' && stop + 1 < lined.size() && lined[stop + 1] == '\n' &&
             (stop + 2 >= lined.size() || (lined[stop + 2] != ' ' && lined[stop + 2] != '\t'))))
        ++stop;
    std::string raw = lined.substr(start, stop - start), unfolded;
    // A final lone CR is safe from the comparison, because compare then sees one character, which
    // cannot equal two. At a real CR LF the extra step skips the LF.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw.compare(i, 2, "\r\n") == 0)
            ++i;
        else
            unfolded += raw[i] == '\t' ? ' ' : raw[i];
    }
    const char* white = " \t\r\n\v\f";
    // If nothing but white space is left, value stays empty while has is already true: the header
    // exists without a value.
    const std::size_t first = unfolded.find_first_not_of(white);
    if (first != std::string::npos)
        result.value = unfolded.substr(first, unfolded.find_last_not_of(white) - first + 1);
    return result;
}

TEST(RawMessageTest, IndexedLookupsAgreeWithThePlainRules) {
    // Random headers over a small alphabet hit folds, empty values, case
    // variants and stray CR and LF far more often than real mail does.
    const std::string alphabet = "aAbB:: \t\r\n\r\nx";
    // The odd names test matching as raw text: "" finds a line that starts with a colon, "a:"
    // needs two colons, and "a\r\nb" spans two lines.
    const std::vector<std::string> names = {"a", "A", "ab", "b", "", "a:", "x", "a\r\nb"};
    // The seed is fixed and the standard defines the output of mt19937, so taking remainders gives
    // the same texts on every run and a failure can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        // One message answers all 24 lookups of a round, so anything it keeps between lookups is
        // tested along with the results.
        const CRawMessage message = Message(text);
        for (const std::string& name : names) {
            for (int index = 0; index < 3; ++index) {
                const PlainLookup expected = LookUpPlainly(text, name, index);
                // Stops at the first disagreement. PrintToString shows CR, LF and tab as escapes,
                // without which the failing text could not be read.
                ASSERT_EQ(message.HasHeader(name, index), expected.has)
                    << testing::PrintToString(text) << " " << testing::PrintToString(name);
                ASSERT_EQ(message.HeaderValue(name, index), expected.value)
                    << testing::PrintToString(text) << " " << testing::PrintToString(name);
            }
        }
    }
}

} // namespace
