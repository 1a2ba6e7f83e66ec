// CPop3Pipeline on an in-memory scripted server that answers a whole window
// of commands at once: the replies, cut at every byte and handed out a few
// bytes at a time, are each read whole and in their own place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CScriptedTransport.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "pop3/CRawMessage.h"

namespace {

using Kind = CPop3Pipeline::Kind;

// Holds the CRLF of its last field but not the blank line after it. The reply blocks add that
// blank line, and a TOP's text is expected back without it.
const std::string kHeader1 = "From: a@b.example\r\nSubject: One\r\n";
const std::string kHeader2 = "From: c@d.example\r\nSubject: Two\r\n";
// Kept in wire form: the second line has its leading dot doubled, so it leaves the server as
// "..dot line" and must be read as ".dot line".
const std::string kBody = "Line\r\n..dot line\r\n";

// STAT, UIDL, STAT, LIST, TOP 1, TOP 2 in one reply block; the status line
// of the second TOP's reply is refused, to see a refusal end its reply at
// its first line. Then RETR 1, DELE 2 and QUIT in a second block.
const std::string kFirstBlock = "+OK 2 320\r\n"
                                "+OK\r\n1 id-one\r\n2 id-two\r\n.\r\n"
                                "+OK 2 320\r\n"
                                "+OK\r\n1 120\r\n2 200\r\n.\r\n"
                                "+OK\r\n" +
                                kHeader1 + "\r\n.\r\n" + "-ERR no\r\n";
const std::string kSecondBlock =
    "+OK\r\n" + kHeader1 + "\r\n" + kBody + ".\r\n" + "+OK deleted\r\n" + "+OK bye\r\n";

// What one session gave. Every flag starts at the value that fails the test, so top2, whose TOP is
// to be refused, starts true: a session that ends early cannot pass for a refusal.
struct CResult {
    bool stat = false, uids = false, sizes = false, top1 = false, top2 = true;
    bool retr = false, dele = false, quit = false;
    std::int32_t count = 0;
    CUidList ids;
    std::string header, message;
    bool finished = false;
    std::string failure, written;
};

// Plays the whole dialogue once and records the outcome instead of asserting, so that the caller
// can name the cut that failed. After a failed login it returns the defaults, with finished still
// false.
CResult Session(std::size_t splitAt, std::size_t receiveLimit) {
    auto transport = std::make_unique<CScriptedTransport>();
    // Taken before the pointer moves into the connection. The object itself stays where it is, so
    // the script can still be asked for its results while pop3 lives.
    CScriptedTransport& server = *transport;
    server.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
    // All six commands are expected before any reply to them is sent. A client that waited for the
    // answer to STAT before writing UIDL would not follow this script.
    for (const char* line :
         {"STAT\r\n", "UIDL\r\n", "STAT\r\n", "LIST\r\n", "TOP 1 0\r\n", "TOP 2 0\r\n"})
        server.Expect(line);
    server.Send(kFirstBlock);
    for (const char* line : {"RETR 1\r\n", "DELE 2\r\n", "QUIT\r\n"})
        server.Expect(line);
    server.Send(kSecondBlock);
    server.SplitRepliesAt(splitAt);
    server.LimitReceiveTo(receiveLimit);

    CResult result;
    CPop3Connection pop3(std::move(transport));
    if (!pop3.Login("mail.example", "u", "p", 110))
        return result;
    {
        CPop3Pipeline pipeline(pop3, true);
        // Stat and SizeStat both put STAT on the wire; they differ in the call that reads the
        // reply, ReadStat or ReadSizeStat.
        for (Kind kind : {Kind::Stat, Kind::Uidl, Kind::SizeStat, Kind::List})
            pipeline.Queue(kind);
        pipeline.Queue(Kind::Top, 1);
        pipeline.Queue(Kind::Top, 2);
        std::int32_t size = 0;
        // The reads follow the order of queuing, since POP3 replies carry no tag to say which
        // command they answer. ReadUids also needs the count that ReadStat has just filled in.
        result.stat = pipeline.ReadStat(result.count, size);
        result.uids = pipeline.ReadUids(result.count, result.ids);
        result.sizes = pipeline.ReadSizeStat() && pipeline.ReadList();
        CRawMessage header;
        result.top1 = pipeline.ReadText(header);
        // Copied out now, because the same CRawMessage is handed to the refused TOP next.
        result.header = header.Text();
        result.top2 = pipeline.ReadText(header);
        // Queued once the first block is read, with true marking them as follow-ups, so they match
        // the second set of expected lines.
        pipeline.Queue(Kind::Retr, 1, true);
        pipeline.Queue(Kind::Dele, 2, true);
        pipeline.Queue(Kind::Quit, 0, true);
        CRawMessage message;
        result.retr = pipeline.ReadText(message);
        result.message = message.Text();
        result.dele = pipeline.ReadDele();
        result.quit = pipeline.ReadQuit();
    }
    result.finished = server.Finished();
    result.failure = server.Failure();
    result.written = server.Written();
    return result;
}

TEST(CPop3PipelineSplitTest, EveryReplyOfAWindowIsReadWholeWhereverTheBytesAreCut) {
    for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        // The first block is 124 bytes long, so cuts 0 to 124 give 125 sessions for each limit,
        // 375 in all. Both ends are included.
        for (std::size_t split = 0; split <= kFirstBlock.size(); ++split) {
            const CResult r = Session(split, limit);
            const std::string where =
                "split " + std::to_string(split) + ", limit " + std::to_string(limit);
            ASSERT_TRUE(r.finished) << where << ": " << r.failure;
            EXPECT_TRUE(r.stat && r.uids && r.sizes && r.top1 && r.retr && r.dele && r.quit)
                << where;
            // The refusal is one line with no closing dot. Were the reader to wait for a dot here,
            // it would swallow the RETR reply, and the flags checked above would fail too.
            EXPECT_FALSE(r.top2) << where;
            EXPECT_EQ(r.count, 2) << where;
            EXPECT_EQ(r.ids.Strings(), (std::vector<std::string>{"id-one", "id-two"})) << where;
            EXPECT_EQ(r.header, kHeader1) << where;
            // A whole message keeps the blank line between header and body, loses the doubled dot
            // and leaves out the closing dot line.
            EXPECT_EQ(r.message, kHeader1 + "\r\n" + "Line\r\n.dot line\r\n") << where;
            EXPECT_EQ(r.written, "USER u\r\nPASS p\r\nSTAT\r\nUIDL\r\nSTAT\r\nLIST\r\nTOP 1 "
                                 "0\r\nTOP 2 0\r\nRETR 1\r\nDELE 2\r\nQUIT\r\n")
                << where;
        }
    }
}

// A window of 20 bytes holds two TOPs: follow-ups queued while TOPs wait
// go out before those TOPs, after what is on the wire already, in the order
// they were queued; dropping what is not sent keeps them.
TEST(CPop3PipelineSplitTest, FollowUpsGoOutAheadOfTheCommandsNotSentYet) {
    struct SCase {
        bool drop; // DropUnsent once RETR 1 and DELE 2 are queued
        std::string wire;
    };
    // A TOP line is 9 bytes with its CRLF, so two take 18 of the 20 and a third would make 27.
    // Once TOP 1 is read, TOP 2 and TOP 3 fill the window; RETR 1 therefore comes after TOP 3 but
    // before TOP 4.
    const std::string start = "USER u\r\nPASS p\r\nSTAT\r\nLIST\r\n"
                              "TOP 1 0\r\nTOP 2 0\r\nTOP 3 0\r\nRETR 1\r\nDELE 2\r\n";
    const SCase cases[] = {{false, start + "TOP 4 0\r\nQUIT\r\n"}, {true, start + "QUIT\r\n"}};
    auto top = [](int n) { return "+OK\r\nSubject: " + std::to_string(n) + "\r\n\r\n.\r\n"; };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.drop ? "dropped" : "kept");
        auto transport = std::make_unique<CScriptedTransport>();
        CScriptedTransport& server = *transport;
        server.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
        server.Reply("STAT\r\n", "+OK 4 400\r\n")
            .Reply("LIST\r\n", "+OK\r\n1 100\r\n2 100\r\n3 100\r\n4 100\r\n.\r\n");
        for (int n = 1; n <= 3; ++n)
            server.Reply("TOP " + std::to_string(n) + " 0\r\n", top(n));
        server.Reply("RETR 1\r\n", "+OK\r\nSubject: 1\r\n\r\nbody\r\n.\r\n")
            .Reply("DELE 2\r\n", "+OK\r\n");
        // After a drop the script has no TOP 4, so sending it anyway would break the dialogue as
        // well as the comparison of the wire text.
        if (!c.drop)
            server.Reply("TOP 4 0\r\n", top(4));
        server.Reply("QUIT\r\n", "+OK bye\r\n");

        CPop3Connection pop3(std::move(transport));
        ASSERT_TRUE(pop3.Login("mail.example", "u", "p", 110));
        {
            CPop3Pipeline pipeline(pop3, true, 20);
            pipeline.Queue(Kind::SizeStat);
            pipeline.Queue(Kind::List);
            for (int n = 1; n <= 4; ++n)
                pipeline.Queue(Kind::Top, n);
            // Counts what is on the wire unread together with what still waits: SizeStat, List and
            // four TOPs, though 20 bytes cannot hold them all.
            EXPECT_EQ(pipeline.Queued(), 6u);
            EXPECT_EQ(pipeline.Queued(Kind::Top), 4u);
            EXPECT_TRUE(pipeline.ReadSizeStat());
            EXPECT_TRUE(pipeline.ReadList());
            CRawMessage text;
            EXPECT_TRUE(pipeline.ReadText(text));
            EXPECT_EQ(text.Text(), "Subject: 1\r\n");
            pipeline.Queue(Kind::Retr, 1, true);
            EXPECT_TRUE(pipeline.ReadText(text));
            pipeline.Queue(Kind::Dele, 2, true);
            // TOP 3, sent but unread, and TOP 4, not sent yet.
            EXPECT_EQ(pipeline.Queued(Kind::Top), 2u);
            if (c.drop) {
                pipeline.DropUnsent();
                // TOP 3 has to stay: its reply is still coming, and forgetting it would hand that
                // reply to RETR 1.
                EXPECT_EQ(pipeline.Queued(Kind::Top), 1u);
            }
            EXPECT_EQ(pipeline.HeadNumber(), 3);
            EXPECT_TRUE(pipeline.ReadText(text));
            EXPECT_EQ(text.Text(), "Subject: 3\r\n");
            // The head must have moved to the follow-up in both cases. The body in the next text
            // tells this reply from that of TOP 1, which has the same subject.
            ASSERT_EQ(pipeline.HeadKind(), Kind::Retr);
            EXPECT_TRUE(pipeline.ReadText(text));
            EXPECT_EQ(text.Text(), "Subject: 1\r\n\r\nbody\r\n");
            ASSERT_EQ(pipeline.HeadKind(), Kind::Dele);
            EXPECT_TRUE(pipeline.ReadDele());
            if (!c.drop) {
                ASSERT_EQ(pipeline.HeadKind(), Kind::Top);
                EXPECT_TRUE(pipeline.ReadText(text));
                EXPECT_EQ(text.Text(), "Subject: 4\r\n");
            }
            // With everything read, QUIT goes into an empty queue and must still be sent.
            EXPECT_FALSE(pipeline.HasHead());
            EXPECT_EQ(pipeline.Queued(Kind::Top), 0u);
            pipeline.Queue(Kind::Quit, 0, true);
            EXPECT_TRUE(pipeline.ReadQuit());
        }
        EXPECT_TRUE(server.Finished()) << server.Failure();
        EXPECT_EQ(server.Written(), c.wire);
    }
}

} // namespace
