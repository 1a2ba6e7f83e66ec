// CPop3Pipeline against a real Dovecot, directly and through a delaying relay:
// windows refilled many times over, downloads and deletions in between, the
// same texts as the one-at-a-time calls give.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CDelayProxy.h"
#include "CDovecotServer.h"
#include "CTestMailGenerator.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "pop3/CRawMessage.h"

namespace {

using Kind = CPop3Pipeline::Kind;
constexpr int kMessages = 60;
const char* const kPassword = "secret";

struct CTexts {
    std::vector<std::string> headers, messages;
    CUidList ids;
};

// Every header, and every third message whole, one command at a time.
CTexts OneAtATime(const std::string& host, int port) {
    CTexts texts;
    CPop3Connection pop3;
    EXPECT_TRUE(pop3.Login(host, "u", kPassword, port));
    CRawMessage text;
    for (int n = 1; n <= kMessages; ++n) {
        EXPECT_TRUE(pop3.FetchHeader(n, text)) << n;
        texts.headers.push_back(text.Text());
        if (n % 3 == 0) {
            EXPECT_TRUE(pop3.FetchMessage(n, text)) << n;
            texts.messages.push_back(text.Text());
        }
    }
    pop3.Quit();
    return texts;
}

// The same with every TOP queued at once in a window of `window` bytes, and
// each RETR asked for once its header was read, as a check does.
CTexts Pipelined(const std::string& host, int port, std::size_t window) {
    CTexts texts;
    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    EXPECT_TRUE(pop3.Login(host, "u", kPassword, port));
    CPop3Pipeline pipeline(pop3, true, window);
    for (Kind kind : {Kind::Stat, Kind::Uidl, Kind::SizeStat, Kind::List})
        pipeline.Queue(kind);
    for (int n = 1; n <= kMessages; ++n)
        pipeline.Queue(Kind::Top, n);
    std::int32_t count = 0, size = 0;
    EXPECT_TRUE(pipeline.ReadStat(count, size));
    EXPECT_EQ(count, kMessages);
    EXPECT_TRUE(pipeline.ReadUids(count, texts.ids));
    EXPECT_TRUE(pipeline.ReadSizeStat() && pipeline.ReadList());
    CRawMessage text;
    for (int n = 1; n <= kMessages; ++n) {
        while (pipeline.HasHead() && pipeline.HeadKind() == Kind::Retr) {
            EXPECT_TRUE(pipeline.ReadText(text));
            texts.messages.push_back(text.Text());
        }
        EXPECT_EQ(pipeline.HeadNumber(), n);
        EXPECT_TRUE(pipeline.ReadText(text)) << n;
        texts.headers.push_back(text.Text());
        if (n % 3 == 0)
            pipeline.Queue(Kind::Retr, n, true);
    }
    pipeline.Queue(Kind::Quit, 0, true);
    while (pipeline.HasHead() && pipeline.HeadKind() == Kind::Retr) {
        EXPECT_TRUE(pipeline.ReadText(text));
        texts.messages.push_back(text.Text());
    }
    EXPECT_TRUE(pipeline.ReadQuit());
    EXPECT_FALSE(pop3.IsSessionOpen());
    return texts;
}

TEST(CPop3PipelineDovecotTest, WindowsOfAnySizeReadWhatOneAtATimeReads) {
    CDovecotServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ASSERT_TRUE(server.AddUser("u", kPassword));
    CTestMailGenerator generator(5);
    ASSERT_TRUE(server.DeliverAll("u", CTestMailGenerator::Texts(generator.Make(kMessages))));

    const CTexts expected = OneAtATime(server.Host(), server.Port());
    ASSERT_EQ(expected.headers.size(), static_cast<std::size_t>(kMessages));
    // A window of one command, of a few, and the usual one.
    for (std::size_t window : {std::size_t{1}, std::size_t{40}, CPop3Pipeline::kMaxCommandBytes}) {
        const CTexts got = Pipelined(server.Host(), server.Port(), window);
        EXPECT_EQ(got.headers, expected.headers) << window;
        EXPECT_EQ(got.messages, expected.messages) << window;
        EXPECT_EQ(got.ids.size(), static_cast<std::size_t>(kMessages)) << window;
    }
}

TEST(CPop3PipelineDovecotTest, ThroughASlowLinkEveryReplyComesWholeAndInOrder) {
    CDovecotServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ASSERT_TRUE(server.AddUser("u", kPassword));
    CTestMailGenerator generator(9);
    ASSERT_TRUE(server.DeliverAll("u", CTestMailGenerator::Texts(generator.Make(kMessages))));
    CDelayProxy proxy;
    constexpr int kDelayMs = 40;
    ASSERT_TRUE(proxy.Start(server.Host(), server.Port(), kDelayMs, error)) << error;

    const CTexts expected = OneAtATime(server.Host(), server.Port());
    const auto start = std::chrono::steady_clock::now();
    const CTexts got = Pipelined("127.0.0.1", proxy.Port(), CPop3Pipeline::kMaxCommandBytes);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // The relay keeps the bytes and their order and holds them: greeting,
    // USER, PASS and QUIT alone take three and a half round trips.
    EXPECT_EQ(got.headers, expected.headers);
    EXPECT_EQ(got.messages, expected.messages);
    EXPECT_GE(ms, 7 * kDelayMs);
}

} // namespace
