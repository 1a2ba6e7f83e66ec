// CPop3Connection on an in-memory scripted server: every reply of a session
// cut at every byte, and handed out a byte at a time, reads the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CScriptedTransport.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"

namespace {

// Runs complete POP3 sessions against a scripted transport and compares what the client read, sent
// and reported with one fixed expectation. RunSession scripts the server, sets how the replies are
// chopped, makes the calls and copies their outcomes into a CSessionResult, which
// ExpectWholeSession checks. The calls must follow the script's order, since each reply belongs to
// one command line. The last test ends the LIST reply early instead and expects a failed read with
// one error.
const char* const kHeader = "From: a@b.example\r\nSubject: Hi\r\n";
const char* const kBody = "Line one\r\n..dot line\r\n";

// The replies of one whole session; the longest decides how far to cut.
const std::vector<std::string> kReplies = {
    "+OK ready\r\n",
    "+OK\r\n",
    "+OK logged in\r\n",
    "+OK 2 320\r\n",
    "+OK 2 messages\r\n1 120\r\n2 200\r\n.\r\n",
    std::string("+OK\r\n") + kHeader + "\r\n.\r\n",
    std::string("+OK\r\n") + kHeader + "\r\n" + kBody + ".\r\n",
    "-ERR no such message\r\n",
    "+OK bye\r\n",
};

struct CSessionResult {
    bool bLogin = false, bStat = false, bSizes = false, bHeader = false, bMessage = false;
    // bRefusedTop starts true, so only a call that really returned false satisfies the check.
    bool bRefusedTop = true, bQuit = false;
    std::int32_t nCount = 0, nSize = 0;
    std::vector<std::uint32_t> arrSizes;
    std::string strHeader, strMessage;
    std::vector<std::string> arrErrors;
    bool bFinished = false;
    std::string strFailure, strWritten;
};

// The greeting, the login of u with p, and one STAT.
CScriptedTransport& LoggedInWithStat(CScriptedTransport& server) {
    return server.Send(kReplies[0])
        .Reply("USER u\r\n", kReplies[1])
        .Reply("PASS p\r\n", kReplies[2])
        .Reply("STAT\r\n", kReplies[3]);
}

CSessionResult RunSession(std::size_t splitAt, std::size_t receiveLimit) {
    auto transport = std::make_unique<CScriptedTransport>();
    // The reference is taken before the pointer moves into the connection. It is used only while
    // pop3 lives, which is why the script's state is copied out before the return.
    CScriptedTransport& server = *transport;
    LoggedInWithStat(server)
        // The size list takes a STAT of its own.
        .Reply("STAT\r\n", kReplies[3])
        .Reply("LIST\r\n", kReplies[4])
        .Reply("TOP 1 0\r\n", kReplies[5])
        .Reply("RETR 2\r\n", kReplies[6])
        .Reply("TOP 2 0\r\n", kReplies[7])
        .Reply("QUIT\r\n", kReplies[8]);
    server.SplitRepliesAt(splitAt);
    server.LimitReceiveTo(receiveLimit);

    CSessionResult result;
    CPop3Connection pop3(std::move(transport));
    pop3.SetErrorSink([&](const std::string& text) { result.arrErrors.push_back(text); });
    pop3.SetReplyTimeout(500);
    result.bLogin = pop3.Login("mail.example", "u", "p", 110);
    result.bStat = pop3.QueryStat(result.nCount, result.nSize);
    result.bSizes = pop3.FetchSizes();
    result.arrSizes = pop3.Sizes();
    CRawMessage header, message, refused;
    result.bHeader = pop3.FetchHeader(1, header);
    result.strHeader = header.Text();
    result.bMessage = pop3.FetchMessage(2, message);
    result.strMessage = message.Text();
    result.bRefusedTop = pop3.FetchHeader(2, refused);
    result.bQuit = pop3.Quit();
    result.bFinished = server.Finished();
    result.strFailure = server.Failure();
    result.strWritten = server.Written();
    return result;
}

void ExpectWholeSession(const CSessionResult& r, const std::string& how) {
    EXPECT_TRUE(r.bLogin) << how;
    EXPECT_TRUE(r.bStat) << how;
    EXPECT_EQ(r.nCount, 2) << how;
    EXPECT_EQ(r.nSize, 320) << how;
    EXPECT_TRUE(r.bSizes) << how;
    EXPECT_EQ(r.arrSizes, (std::vector<std::uint32_t>{120, 200})) << how;
    EXPECT_TRUE(r.bHeader) << how;
    EXPECT_EQ(r.strHeader, kHeader) << how;
    EXPECT_TRUE(r.bMessage) << how;
    EXPECT_EQ(r.strMessage, std::string(kHeader) + "\r\nLine one\r\n.dot line\r\n") << how;
    // A refused TOP ends at its status line, without waiting for a dot line.
    EXPECT_FALSE(r.bRefusedTop) << how;
    EXPECT_TRUE(r.bQuit) << how;
    // The sink must stay empty although TOP 2 was refused: that refusal shows only as a false
    // return. The streamed text is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(r.arrErrors.empty()) << how << ": " << r.arrErrors.front();
    EXPECT_TRUE(r.bFinished) << how << ": " << r.strFailure;
    // The two STATs in a row come from QueryStat and FetchSizes.
    EXPECT_EQ(r.strWritten,
              "USER u\r\nPASS p\r\nSTAT\r\nSTAT\r\nLIST\r\nTOP 1 0\r\nRETR 2\r\nTOP 2 "
              "0\r\nQUIT\r\n")
        << how;
}

TEST(Pop3Split, EveryReplyCutAtEveryByteReadsTheSame) {
    std::size_t longest = 0;
    for (const std::string& reply : kReplies)
        longest = std::max(longest, reply.size());
    // The RETR reply is the longest: 5 status bytes, 32 of header, 2 for the blank line, 22 of
    // body and 3 for the dot line make 64, so the cuts run from 0 to 63.
    for (std::size_t cut = 0; cut < longest; ++cut)
        ExpectWholeSession(RunSession(cut, 0), "cut at " + std::to_string(cut));
}

TEST(Pop3Split, RepliesHandedOutAByteAtATimeReadTheSame) {
    // At two bytes a time "+OK\r\n" arrives as "+O", "K\r" and "\n", which parts the CR from its
    // LF.
    for (std::size_t limit : {1, 2, 3, 7})
        ExpectWholeSession(RunSession(0, limit), "at most " + std::to_string(limit) + " bytes");
}

TEST(Pop3Split, AServerThatClosesMidReplyFailsTheRead) {
    // The LIST reply has 33 bytes, so the cuts run from 1 to 32. At 30 both size lines are there
    // and only the dot line is missing, at 32 only the last LF; neither may pass for a finished
    // list.
    for (std::size_t cut = 1; cut < kReplies[4].size(); ++cut) {
        auto transport = std::make_unique<CScriptedTransport>();
        CScriptedTransport& server = *transport;
        // QueryStat is not called here, so the scripted STAT answers the one that FetchSizes
        // sends.
        LoggedInWithStat(server).Reply("LIST\r\n", kReplies[4].substr(0, cut)).Hangup();
        std::vector<std::string> errors;
        CPop3Connection pop3(std::move(transport));
        pop3.SetErrorSink([&](const std::string& text) { errors.push_back(text); });
        ASSERT_TRUE(pop3.Login("mail.example", "u", "p", 110));
        EXPECT_FALSE(pop3.FetchSizes()) << cut;
        EXPECT_EQ(errors, (std::vector<std::string>{
                              "Error retrieving the LIST command from the POP3 server"}))
            << cut;
        EXPECT_TRUE(server.Finished()) << server.Failure();
    }
}

} // namespace
