// How `check` shows its progress: one line rewritten in place on a terminal,
// each distinct status text once elsewhere, only the summary with --quiet.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "CCliFixture.h"
#include "cli/CCliProgress.h"

namespace {
using CliProgressTest = CCliFixture;

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(CliProgress, ProgressLineFitsTheWidth) {
    struct Case {
        const char* text;
        int message;
        int count;
        int width;
        std::string line;
    };
    const Case cases[] = {
        {"Connecting to pop.example.org", 0, 0, 79, "Connecting to pop.example.org"},
        {"Reading headers from Big", 1254, 2000, 79,
         "Reading headers from Big 1254 of 2000 [############--------] 62%"},
        {"Reading headers from Big", 2000, 2000, 79,
         "Reading headers from Big 2000 of 2000 [####################] 100%"},
        // The text gives way to the numbers; a line feed in a name cannot
        // break the line.
        {"Reading headers from Big", 3, 4, 40, "Readin 3 of 4 [###############-----] 75%"},
        {"Reading\nheaders", 1, 2, 79, "Reading?headers 1 of 2 [##########----------] 50%"},
        {"Connecting to a-very-long-server-name", 0, 0, 10, "Connecting"},
    };
    for (const Case& c : cases) {
        const std::string line = CCliProgress::ProgressLine(c.text, c.message, c.count, c.width);
        EXPECT_EQ(line, c.line) << c.text << " " << c.width;
        EXPECT_LE(static_cast<int>(line.size()), std::max(c.width, 0)) << c.text;
    }
}

TEST_F(CliProgressTest, OnATerminalOneLineIsRewrittenAndClearedBeforeTheReport) {
    StartServer();
    std::vector<std::string> mails;
    for (int i = 0; i < 12; ++i)
        mails.push_back(Mail("Alice <alice@example.com>", "Note " + std::to_string(i)));
    ASSERT_TRUE(m_server.DeliverAll("alice", mails));
    AddMailbox("Home");

    const std::string screen = CCliRunner::RunOnTerminal({"check"}, 100).m_strOut;
    const std::size_t report = screen.find("Message Report - ");
    ASSERT_NE(report, std::string::npos) << screen;
    const std::string progress = screen.substr(0, report);
    // Everything before the report stayed on one line, rewritten in place.
    EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
    EXPECT_GE(Count(progress, "\r"), 12);
    EXPECT_NE(progress.find("Reading headers from Home 12 of 12 [####################] 100%"),
              std::string::npos)
        << progress;
    // The line is cleared before the report starts.
    EXPECT_EQ(progress.substr(progress.size() - 4), "\r\x1b[K");
    EXPECT_NE(screen.find("Home 12 new message(s)"), std::string::npos);
}

TEST_F(CliProgressTest, ElsewhereEachStatusOnceAndQuietOnlyTheSummary) {
    StartServer();
    ASSERT_TRUE(m_server.DeliverAll("alice", {Mail("Alice <alice@example.com>", "One"),
                                              Mail("Alice <alice@example.com>", "Two"),
                                              Mail("Alice <alice@example.com>", "Three")}));
    AddMailbox("Home");
    AddMailbox("Work");

    const CCliResult piped = Cli({"check"});
    ASSERT_EQ(piped.m_nExit, 0) << piped.m_strErr;
    EXPECT_EQ(Count(piped.m_strErr, "Reading headers from Home\n"), 1) << piped.m_strErr;
    EXPECT_EQ(Count(piped.m_strErr, "Reading headers from Work\n"), 1) << piped.m_strErr;
    // Both mailboxes are on the same server: that status is new only once.
    EXPECT_EQ(Count(piped.m_strErr, "Connecting to 127.0.0.1\n"), 1) << piped.m_strErr;
    EXPECT_EQ(piped.m_strErr.find('\r'), std::string::npos);

    const CCliResult quiet = Cli({"check", "--quiet"});
    ASSERT_EQ(quiet.m_nExit, 0) << quiet.m_strErr;
    EXPECT_EQ(quiet.m_strErr, "");
    const auto lines = CCliRunner::Lines(quiet.m_strOut);
    ASSERT_EQ(lines.size(), 1u) << quiet.m_strOut;
    EXPECT_EQ(lines[0].rfind("6 Message(s),Total size: ", 0), 0u) << lines[0];
}

} // namespace
