// CPop3Connection against a real Dovecot POP3 server.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "CDovecotServer.h"
#include "CTestMailGenerator.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"

namespace {

// Must be at least 2, because the delete test reads m_arrMails[1], and large enough that the
// generator yields some mail with dot lines, which the RETR test demands.
constexpr int kMessages = 300;

// gtest builds a new fixture object for each test, so a message deleted or a user added by one
// test does not show in the counts of another. SetUp runs before each test body, and a failed
// ASSERT in it keeps that body from running.
class Pop3DovecotTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.AddUser("alice", "secret"));
        ASSERT_TRUE(m_server.AddUser("empty", "nothing"));
        // The mails are kept after delivery as the expected values: message number n on the server
        // is compared with m_arrMails[n - 1].
        m_arrMails = CTestMailGenerator(7).Make(kMessages);
        ASSERT_TRUE(m_server.DeliverAll("alice", CTestMailGenerator::Texts(m_arrMails)));
        std::string error;
        // Without the server these tests cannot say anything: fail, never skip.
        ASSERT_TRUE(m_server.Start(error)) << error;
        // Errors are collected rather than printed, so a test can demand both an exact text and
        // that no text came at all.
        m_pop3.SetErrorSink([this](const std::string& text) { m_arrErrors.push_back(text); });
        m_pop3.SetReplyTimeout(10000);
    }

    bool LogIn(const std::string& user, const std::string& password) {
        return m_pop3.Login(m_server.Host(), user, password, m_server.Port());
    }

    // Members are destroyed in reverse order, so m_pop3 goes before the server. A session that a
    // test left open can then still send its QUIT to a running server.
    CDovecotServer m_server;
    std::vector<CTestMail> m_arrMails;
    CPop3Connection m_pop3;
    std::vector<std::string> m_arrErrors;
};

TEST_F(Pop3DovecotTest, LoginAndQuit) {
    ASSERT_TRUE(LogIn("alice", "secret"));
    EXPECT_TRUE(m_pop3.IsSessionOpen());
    EXPECT_TRUE(m_pop3.Quit());
    EXPECT_FALSE(m_pop3.IsSessionOpen());
    EXPECT_TRUE(m_arrErrors.empty());
}

TEST_F(Pop3DovecotTest, WrongPasswordIsRefusedWithItsText) {
    const std::pair<std::string, std::string> logins[] = {
        {"alice", "wrong"}, {"alice", ""}, {"nobody-here", "secret"}};
    // A wrong password, an empty one and an unknown user must all give the same text.
    for (const auto& [user, password] : logins) {
        // Without this the second round would compare two collected texts with the single expected
        // one.
        m_arrErrors.clear();
        EXPECT_FALSE(LogIn(user, password)) << user;
        EXPECT_EQ(m_arrErrors, std::vector<std::string>{
                                   "User name or Password not recognized by the POP3 server"});
        EXPECT_FALSE(m_pop3.IsSessionOpen());
    }
    // Each refused login still said QUIT before it closed.
    EXPECT_TRUE(m_server.WaitForLog("Aborted login by logging out", 3)) << m_server.Log();
    // The same connection object has to be usable again after refused logins.
    EXPECT_TRUE(LogIn("alice", "secret"));
}

TEST_F(Pop3DovecotTest, UsersAddedWhileRunningCanLogIn) {
    // This refusal leaves a text in m_arrErrors, which is why this test does not end by checking
    // that the list is empty.
    EXPECT_FALSE(LogIn("late", "pw"));
    ASSERT_TRUE(m_server.AddUser("late", "pw"));
    ASSERT_TRUE(m_server.Deliver("late", m_arrMails[0].m_strText));
    ASSERT_TRUE(LogIn("late", "pw"));
    std::int32_t count = 0, size = 0;
    EXPECT_TRUE(m_pop3.QueryStat(count, size));
    EXPECT_EQ(count, 1);
}

TEST_F(Pop3DovecotTest, StatAndListAgree) {
    const std::pair<std::string, std::string> users[] = {{"alice", "secret"}, {"empty", "nothing"}};
    for (const auto& [user, password] : users) {
        ASSERT_TRUE(LogIn(user, password));
        // Starting at -1 shows that the values were really written: with 0, a call that stored
        // nothing would still look right for the empty mailbox.
        std::int32_t count = -1, size = -1;
        ASSERT_TRUE(m_pop3.QueryStat(count, size));
        EXPECT_EQ(count, m_server.MessageCount(user));
        ASSERT_TRUE(m_pop3.FetchSizes());
        const std::vector<std::uint32_t>& sizes = m_pop3.Sizes();
        EXPECT_EQ(sizes.size(), static_cast<std::size_t>(count));
        // The type of the initial value is the type std::accumulate adds in, so the 64-bit zero
        // keeps the sum from wrapping at 32 bits.
        EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0}), size);
        EXPECT_TRUE(m_pop3.Quit());
    }
}

TEST_F(Pop3DovecotTest, EveryHeaderGivesTheGeneratedValues) {
    ASSERT_TRUE(LogIn("alice", "secret"));
    std::int32_t count = 0, size = 0;
    ASSERT_TRUE(m_pop3.QueryStat(count, size));
    // An ASSERT, because the loop below uses count to index m_arrMails.
    ASSERT_EQ(count, kMessages);
    CRawMessage header;
    for (int number = 1; number <= count; ++number) {
        // POP3 numbers messages from 1 and the vector counts from 0, so message 300 is
        // m_arrMails[299].
        const CTestMail& mail = m_arrMails[static_cast<std::size_t>(number) - 1];
        // One CRawMessage serves all rounds, so each fetch must replace the text of the one
        // before.
        ASSERT_TRUE(m_pop3.FetchHeader(number, header)) << number;
        EXPECT_EQ(header.Text(), mail.m_strHeader) << number;
        EXPECT_EQ(header.FromValue(), mail.m_strFrom) << number;
        EXPECT_EQ(header.ToValue(), mail.m_strTo) << number;
        EXPECT_EQ(header.SubjectValue(), mail.m_strSubject) << number;
        EXPECT_EQ(header.DateValue(), mail.m_strDate) << number;
        EXPECT_EQ(header.HasAttachment(), mail.m_bAttachment) << number;
        EXPECT_EQ(header.BodyText(), "") << number;
    }
    EXPECT_TRUE(m_pop3.Quit());
    EXPECT_TRUE(m_arrErrors.empty());
}

TEST_F(Pop3DovecotTest, RetrGivesTheMessageAsGenerated) {
    ASSERT_TRUE(LogIn("alice", "secret"));
    CRawMessage message;
    int dotted = 0;
    for (int number = 1; number <= kMessages; ++number) {
        const CTestMail& mail = m_arrMails[static_cast<std::size_t>(number) - 1];
        ASSERT_TRUE(m_pop3.FetchMessage(number, message)) << number;
        ASSERT_EQ(message.Text(), mail.m_strText) << number;
        std::uint32_t size = 0;
        ASSERT_TRUE(m_pop3.SizeOf(number, size));
        // The listed size equals the length of the plain text: dots doubled for the wire are not
        // counted in it.
        EXPECT_EQ(size, mail.m_strText.size());
        dotted += mail.m_bDotLines;
    }
    // Guards the test itself: without a single mail with dot lines, the comparison above would say
    // nothing about removing doubled dots.
    EXPECT_GT(dotted, 0);
    EXPECT_TRUE(m_pop3.Quit());
}

TEST_F(Pop3DovecotTest, DeleteThenQuitRemovesTheMessage) {
    ASSERT_TRUE(LogIn("alice", "secret"));
    // DELE only marks the message. The server removes it when the session ends with QUIT, so the
    // count is taken after Quit.
    EXPECT_TRUE(m_pop3.DeleteMessage(1));
    EXPECT_TRUE(m_pop3.Quit());
    EXPECT_EQ(m_server.MessageCount("alice"), kMessages - 1);

    ASSERT_TRUE(LogIn("alice", "secret"));
    std::int32_t count = 0, size = 0;
    ASSERT_TRUE(m_pop3.QueryStat(count, size));
    EXPECT_EQ(count, kMessages - 1);
    CRawMessage header;
    ASSERT_TRUE(m_pop3.FetchHeader(1, header));
    // A new session numbers the messages afresh: the former message 2 is now message 1, hence
    // index 1 of the generated mails.
    EXPECT_EQ(header.SubjectValue(), m_arrMails[1].m_strSubject);
    EXPECT_TRUE(m_pop3.Quit());
}

TEST_F(Pop3DovecotTest, MissingMessagesFailWithoutText) {
    ASSERT_TRUE(LogIn("empty", "nothing"));
    CRawMessage message;
    // The mailbox is empty, so number 1 is already outside the size list.
    EXPECT_FALSE(m_pop3.FetchHeader(1, message));
    EXPECT_FALSE(m_pop3.FetchMessage(1, message));
    // DELE does not look at the list's length: the server refuses it.
    EXPECT_FALSE(m_pop3.DeleteMessage(1));
    EXPECT_TRUE(m_pop3.Quit());
    // A failed call for a single message is told by its return value alone; the error sink stays
    // silent.
    EXPECT_TRUE(m_arrErrors.empty());
}

} // namespace
