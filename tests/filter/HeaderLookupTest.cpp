// The check's one-pass header look-ups give the message's own answers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "filter/CHeaderLookup.h"
#include "filter/CTestedText.h"
#include "pop3/CRawMessage.h"

namespace {

// Raw header blocks that are awkward to split into lines: folded values, repeated and empty
// fields, a lone CR, bare LF, no final line break, no colon at all, and fields after the empty
// line that ends the headers. No expected answers stand beside them, because the message itself
// supplies those.
const std::vector<std::string> kHeaders = {
    "From: Alice <alice@example.com>\r\nTo: bob@example.org\r\nSubject: Hi\r\n\r\nFrom: body\r\n",
    "subject: first\r\nSUBJECT: second\r\nReply-To:\r\nFrom:  a@b.c \r\n",
    "Received: from x\r\n\tby y; Mon, 16 Dec 2024 09:12:40\r\n  for <z>\r\nX-Mailer: M\r\n",
    "Content-Type: text/plain\r\nContent-Type: image/png\r\n",
    "Content-Type: text/plain\r\nContent-Type:\r\nContent-Type: video/mp4\r\n",
    "CONTENT-TYPE: Multipart/Mixed; boundary=\"b\"\r\n",
    "Content-Type: multipart/alternative\r\n\tboundary=x\r\n",
    "Subject: a\tb\r\n \r\n\tc \r\nCc:\r\n",
    "Subject:x\r\nTo : spaced\r\n X-Folded: continuation line with colon\r\n",
    "From: a@b.c\r\r\nSubject: lone CR\r\nX-1: \n bare LF\r\n",
    "Return-Path: <r@p.q>\r\nSender: s@t.u\r\n",
    "Sender: s@t.u",
    "no colon here\r\nFrom: x@y.z\r\n\r\n",
    ":starts with colon\r\n",
    "",
    "\r\n\r\nFrom: after the end\r\n",
};

// Some names are here to match oddly or not at all. " X-Folded" is the text of a continuation
// line, "To " has the blank that stands before the colon in "To : spaced", "" fits the line that
// starts with a colon, and the last one contains a line break.
const std::vector<std::string> kNames = {
    "From",      "To",       "Subject",  "Reply-To",     "Sender", "Return-Path",
    "Cc",        "X-Mailer", "Received", "Content-Type", "X-1",    "x-folded",
    " X-Folded", "To ",      "",         "Missing",      "From:",  "a\r\nb",
};

// The message is the reference, so this shows agreement, not that either answer is right. One
// lookup answers the whole list of names in turn, so an answer spoiled by an earlier question
// would show too.
void ExpectAnswersOf(CHeaderLookup& lookup, const CRawMessage& message, const std::string& where) {
    for (const std::string& name : kNames) {
        EXPECT_EQ(lookup.Value(name).Value(), message.HeaderValue(name, 0))
            << where << " / " << name;
        EXPECT_EQ(lookup.Has(name), message.HasHeader(name, 0)) << where << " / " << name;
    }
    EXPECT_EQ(lookup.ReplyAddress(), message.ReplyAddress()) << where;
    EXPECT_EQ(lookup.HasAttachment(), message.HasAttachment()) << where;
}

} // namespace

TEST(HeaderLookup, AnswersLikeTheMessage) {
    for (const std::string& header : kHeaders) {
        // Every prefix, so that no answer depends on where the text is cut.
        for (std::size_t length = 0; length <= header.size(); ++length) {
            CRawMessage message;
            message.SetText(header.substr(0, length));
            CHeaderLookup lookup(message);
            ExpectAnswersOf(lookup, message, "header " + header.substr(0, length));
        }
    }
}

TEST(HeaderLookup, AReusedLookUpKeepsNothingOfTheMessageBefore) {
    CRawMessage message;
    CHeaderLookup lookup(message);
    for (const std::string& header : kHeaders) {
        for (std::size_t length = 0; length <= header.size(); ++length) {
            message.SetText(header.substr(0, length));
            // Reset has to come after SetText, since the lookup must answer for the new text. Each
            // new header starts again at length 0, so a full block is followed by an empty one,
            // where a value kept from before would stand out.
            lookup.Reset(message);
            ExpectAnswersOf(lookup, message, "reused, header " + header.substr(0, length));
        }
    }
}

TEST(HeaderLookup, ValuesComeTrimmedAndFolded) {
    CRawMessage message;
    message.SetText("Subject:  Big WIN\t \r\n");
    CHeaderLookup lookup(message);
    EXPECT_EQ(lookup.Value("subject").Value(), "Big WIN");
    EXPECT_EQ(lookup.Value("SUBJECT").Lower(), "big win");
}

TEST(HeaderLookup, AttachmentScanOfManyContentTypeLinesAgreesAndStaysLinear) {
    // Many Content-Type lines that say nothing, then the one that decides:
    // both scans walk every line once and must agree. With a walk per line
    // (as it once was) 40,000 lines took 16 s; one walk takes milliseconds,
    // so the bound below only catches a scan that is no longer linear.
    constexpr auto kBound = std::chrono::seconds(3);
    struct CLast {
        const char* line;
        bool bAttachment;
    };
    // The last two rows are the subtle ones. An empty Content-Type gives false although a video
    // line follows it, and X-Other gives false although an image line stands after the empty line,
    // outside the headers.
    const CLast lasts[] = {
        {"Content-Type: image/png\r\n", true},
        {"Content-Type: multipart/\r\n\tMIXED; boundary=b\r\n", false},
        {"content-type: Application/PDF\r\n", true},
        {"Content-Type:\r\nContent-Type: video/mp4\r\n", false},
        {"X-Other: audio/basic\r\n", false},
    };
    for (int count : {1, 2, 1000, 40000}) {
        std::string many;
        // Each third line is folded, so 1000 lines hold 333 folded ones, while counts 1 and 2 hold
        // none.
        for (int i = 0; i < count; ++i)
            many += i % 3 == 2 ? "Content-Type: text/plain;\r\n\tcharset=us-ascii\r\n"
                               : "Content-Type: text/plain\r\n";
        for (const CLast& last : lasts) {
            const std::string where = std::to_string(count) + " lines, then " + last.line;
            CRawMessage message;
            message.SetText("From: a@b.c\r\n" + many + last.line +
                            "\r\nContent-Type: image/png\r\n");
            const auto start = std::chrono::steady_clock::now();
            const bool raw = message.HasAttachment();
            CHeaderLookup lookup(message);
            const bool looked = lookup.HasAttachment();
            const auto took = std::chrono::steady_clock::now() - start;
            // The table fixes the message's answer first; comparing the lookup with that answer
            // then ties both scans to the table.
            EXPECT_EQ(raw, last.bAttachment) << where;
            EXPECT_EQ(looked, raw) << where;
            EXPECT_LT(took, kBound) << where;
        }
    }
}
