// Real headers: messages delivered to a local Dovecot, fetched with TOP and
// judged with the default settings and a small rule set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDovecotServer.h"
#include "CTestMailGenerator.h"
#include "filter/CFilterEngine.h"
#include "filter/CFilterText.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "services/CSettings.h"

namespace {

// The body keeps every case that uses it above the 100 byte minimum. The shortest, the .ru case,
// has 51 header bytes, 1 for the blank line and 75 here, so 127 even with LF line ends. A much
// shorter body would bring the size test into cases meant for other stages.
const std::string kBody = "Hello,\n\nthe minutes of the meeting are below; nothing urgent.\n"
                          "Kind regards\n";

// The verdict is the number Stored() returns for the action: 0 for accept, 1 for query, 2 for
// delete. The reason is compared character by character, including the trailing blanks some stages
// leave.
struct RealCase {
    const char* label;
    std::string header; // LF line ends, as a delivery agent writes them
    std::string body;
    std::int32_t verdict;
    std::string reason; // "" for a verdict of 0: no stage reached one
};

// The position in this table becomes the POP3 message number, so the cases are delivered and
// checked in the same order. The friend case carries an attachment on purpose: the same kind of
// message from Alice gets verdict 1, so the friend rule must win over the attachment stage.
const std::vector<RealCase> kCases = {
    {"clean", "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: Lunch\n", kBody, 0,
     ""},
    {"friend with an attachment",
     "From: Pal <pal@friends.example>\nTo: bob@example.org\nSubject: photos\n"
     "Content-Type: multipart/mixed; boundary=\"b1\"\n",
     "--b1\nContent-Type: image/png\n\nAAAA\n--b1--\n" + kBody, 0, ""},
    {"blacklisted sender",
     "From: \"Bulk\" <Spammer@Bulk.example>\nTo: bob@example.org\nSubject: Offer\n", kBody, 2,
     "Senders Email Address 'Spammer@Bulk.example' is blacklisted  "},
    {"sender domain rule", "From: ivan@mail.ru\nTo: bob@example.org\nSubject: hi\n", kBody, 2,
     "Sender-Domain Name Ends with \".ru\""},
    {"folded subject with a word",
     "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: Cheap\n\tVIAGRA, today\n",
     kBody, 2, "Subject Contains word \"viagra\""},
    {"accepting subject rule does not stop the header rules",
     "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: [tarnwick-dev] build\n"
     "X-Mailer: MassMailer 2.0\n",
     kBody, 1, "Header-X-Mailer Contains \"massmailer\""},
    {"header of its own, name in another case",
     "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: s\nx-spam-flag: YES\n", kBody,
     2, "Header-X-Spam-Flag Equals \"YES\""},
    {"attachment",
     "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: report\n"
     "MIME-Version: 1.0\nContent-Type: multipart/mixed;\n boundary=\"b2\"\n",
     "--b2\nContent-Type: application/pdf\n\nJVBERi0=\n--b2--\n" + kBody, 1,
     "Email has 1 or more attachments  "},
    {"invalid sender", "From: root@localhost\nTo: bob@example.org\nSubject: cron\n", kBody, 1,
     "Sender Address 'root@localhost' is an invalid format  "},
    {"reply elsewhere",
     "From: Alice <alice@example.com>\nReply-To: Sales <sales@example.net>\n"
     "To: bob@example.org\nSubject: Offer\n",
     kBody, 1,
     "Sender Address 'alice@example.com' does not equal Reply Address 'sales@example.net'  "},
    {"sent to oneself", "From: Alice <alice@example.com>\nTo: alice@example.com\nSubject: note\n",
     kBody, 1, "Sender Address 'alice@example.com' equals Recipient Address 'alice@example.com'  "},
    {"too small", "From: a@b.cc\nSubject: x\n", "x\n", 1, "Email is less than 100 bytes  "},
    {"too large", "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: big\n",
     std::string(30000, 'y') + "\n", 1, "Email is greater than 25000 bytes  "},
};

// Adds one or two rules to each list the cases need. Rules that leave the action alone rely on
// NewRule's default, which gives verdict 2, and those without a condition rely on its default,
// "Contains". The order within a list matters, because the hit counts are later read by index.
void AddRules(CFilterEngine& engine) {
    CFilterElement* pal = engine.NewRule(engine.m_arrFriend);
    pal->m_nAddressPart = AP_DOMAIN_NAME;
    pal->m_nCondition = FC_EQUALS;
    pal->m_strValue = "friends.example";

    CFilterElement* ru = engine.NewRule(engine.m_arrSender);
    ru->m_nAddressPart = AP_DOMAIN_NAME;
    ru->m_nCondition = FC_ENDS_WITH;
    ru->m_strValue = ".ru";

    // An accepting rule in the subject list. The message it matches also has an X-Mailer line, and
    // the expected verdict is 1 from the header rule, so this accept must not end the run as the
    // friend rule does.
    CFilterElement* list = engine.NewRule(engine.m_arrSubject);
    list->m_strValue = "[tarnwick-dev]";
    list->m_nAction = FA_ACCEPT;
    CFilterElement* word = engine.NewRule(engine.m_arrSubject);
    word->m_nCondition = FC_CONTAINS_WORD;
    // The capital V is deliberate: the subject says "VIAGRA," and the expected reason shows
    // "viagra", so matching without regard to case also lowers the value in the reason.
    word->m_strValue = "Viagra";

    CFilterElement* mailer = engine.NewRule(engine.m_arrHeader);
    // A header the engine knows is addressed by its index; the rule below uses -1 and gives the
    // name as text instead.
    mailer->m_nHeader = engine.HeaderIndex("X-Mailer");
    mailer->m_strValue = "MassMailer";
    mailer->m_nAction = FA_QUERY;
    CFilterElement* flag = engine.NewRule(engine.m_arrHeader);
    flag->m_nHeader = -1;
    flag->m_strHeader = "X-Spam-Flag";
    flag->m_nCondition = FC_EQUALS;
    flag->m_strValue = "YES";
    // With case significant the value stays "YES" in the reason, while the header name still
    // matches the message's "x-spam-flag".
    flag->m_bCaseMatters = 1;

    engine.SetBlacklist("someone@else.example\r\nspammer@bulk.example\r\n");
}

} // namespace

TEST(DovecotHeaders, VerdictsAndReasons) {
    CDovecotServer server;
    ASSERT_TRUE(server.AddUser("bob", "secret"));
    // The header already ends with a line end, so the added "\n" forms the blank line before the
    // body. All mail is delivered before the server starts and the client logs in.
    for (const RealCase& c : kCases)
        ASSERT_TRUE(server.Deliver("bob", c.header + "\n" + c.body)) << c.label;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error; // fail, never skip

    CPop3Connection pop3;
    std::vector<std::string> errors;
    pop3.SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    pop3.SetReplyTimeout(10000);
    ASSERT_TRUE(pop3.Login(server.Host(), "bob", "secret", server.Port()));

    CSettings settings;
    CFilterEngine engine(settings);
    AddRules(engine);
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const RealCase& c = kCases[i];
        // POP3 numbers messages from 1, so case 0 is message 1.
        const int number = static_cast<int>(i) + 1;
        CRawMessage message;
        std::uint32_t size = 0;
        ASSERT_TRUE(pop3.FetchHeader(number, message)) << c.label;
        // TOP brings no complete message, so the size the size tests need is asked from the server
        // separately.
        ASSERT_TRUE(pop3.SizeOf(number, size)) << c.label;
        const CSpamVerdict verdict = engine.CheckMessage(message, size);
        EXPECT_EQ(Stored(verdict.eAction), c.verdict) << c.label;
        EXPECT_EQ(verdict.strReason, c.reason) << c.label;
    }
    EXPECT_TRUE(pop3.Quit());
    EXPECT_TRUE(errors.empty());

    // Every rule that decided a message counted it; the shielding rule too.
    EXPECT_EQ(engine.m_arrFriend.At(0)->m_nHits, 1);
    EXPECT_EQ(engine.m_arrSender.At(0)->m_nHits, 1);
    // This is the accepting rule: it counted its match although the header rule gave that message
    // its verdict.
    EXPECT_EQ(engine.m_arrSubject.At(0)->m_nHits, 1);
    EXPECT_EQ(engine.m_arrSubject.At(1)->m_nHits, 1);
    EXPECT_EQ(engine.m_arrHeader.At(0)->m_nHits, 1);
    EXPECT_EQ(engine.m_arrHeader.At(1)->m_nHits, 1);
}

// Generated messages of every shape (plain, folded lines, attachments, dot
// lines): the attachment test sees exactly the generator's attachments.
TEST(DovecotHeaders, GeneratedMessagesAndTheAttachmentStage) {
    CDovecotServer server;
    ASSERT_TRUE(server.AddUser("carol", "pw"));
    // The same vector supplies the delivered texts and the expected results, so mails[i] describes
    // message i + 1.
    const std::vector<CTestMail> mails = CTestMailGenerator(11).Make(40);
    ASSERT_TRUE(server.DeliverAll("carol", CTestMailGenerator::Texts(mails)));
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    ASSERT_TRUE(pop3.Login(server.Host(), "carol", "pw", server.Port()));
    CSettings settings;
    // Only the attachment stage decides.
    settings.SmallMsgCheck = settings.LargeMsgCheck = 0;
    // The address tests are silenced through their actions, the size and blacklist tests through
    // their check flags. Otherwise a generated sender or size could produce a query that has
    // nothing to do with attachments.
    settings.InvalidAction = settings.NotEqualsAction = settings.EqualsAction = 0;
    settings.BlacklistCheck = 0;
    CFilterEngine engine(settings);
    for (std::size_t i = 0; i < mails.size(); ++i) {
        CRawMessage message;
        ASSERT_TRUE(pop3.FetchHeader(static_cast<int>(i) + 1, message));
        // The fixed 1000 has no influence, since both size tests are off.
        EXPECT_EQ(engine.CheckMessage(message, 1000).eAction,
                  mails[i].m_bAttachment ? FilterAction::Query : FilterAction::Accept)
            << i;
        // Both sides go through ExtractAddress, so only the address must survive delivery and TOP,
        // not the exact form of the From line.
        EXPECT_EQ(CFilterText::ExtractAddress(message.FromValue()),
                  CFilterText::ExtractAddress(mails[i].m_strFrom))
            << i;
    }
    EXPECT_TRUE(pop3.Quit());
}
