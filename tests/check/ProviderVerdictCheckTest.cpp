// The provider's verdicts in a real check: messages on a Dovecot server
// whose header carries what the user's mail server judged.
#include <gtest/gtest.h>

#include "CCheckFixture.h"
#include "filter/CFilterEngine.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

// Runs whole mail checks over messages with prepared verdict headers and compares what each
// mailbox then holds with what is expected. Judged builds a message, the fixture puts it on the
// server, CheckAll fetches and judges it, and Seen turns the resulting records into comparable
// rows. Friends, trusted server names and the action for a failure must be set before CheckAll,
// because the verdict is reached during the check.
class ProviderVerdictCheckTest : public CCheckFixture {};

// The mail server's line on top of what the sender wrote.
CMail Judged(const std::string& subject, const std::string& from, const std::string& results) {
    CMail mail;
    mail.subject = subject;
    mail.from = from;
    mail.extraHeaders = "Authentication-Results: " + results + "\r\n";
    return mail;
}

// One expected or actual row. The defaulted comparison covers all three fields, so a right
// decision with a wrong reason still fails the test.
struct CSeen {
    std::string subject;
    bool queried;
    std::string reason;
    bool operator==(const CSeen&) const = default;
};

// Lets a failed EXPECT_EQ print readable rows; without it GoogleTest would dump the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const CSeen& seen) {
    return out << seen.subject << (seen.queried ? " queried: " : " accepted: ") << seen.reason;
}

// Rows keep the order of the records, which the expectations rely on: two messages share the
// subject "Your account" and only their position tells them apart.
std::vector<CSeen> Seen(const CPopAccounts& account) {
    std::vector<CSeen> seen;
    for (int i = 0; i < account.MessageCount(); ++i) {
        const CMessageInfo& record = *account.MessageAt(i);
        seen.push_back({std::string(record.GetSubject()), record.HasFlag(MI_QUERY),
                        std::string(record.GetQueryReason())});
    }
    return seen;
}

TEST_F(ProviderVerdictCheckTest, AFailedDmarcIsQueriedUnlessTheSenderIsAFriend) {
    const std::string failed = "mx.home.example; spf=fail smtp.mailfrom=bank.example; "
                               "dkim=none; dmarc=fail (p=reject) header.from=bank.example";
    // The reason lists dmarc first, then spf and dkim, whatever their order in the header, and
    // leaves out the policy and domain details.
    const std::string reason = "Sender authentication failed (dmarc=fail spf=fail dkim=none)";
    const CMail phish = Judged("Your account", "Bank <service@bank.example>", failed);
    const CMail fromFriend = Judged("Your account", "Mum <mum@family.example>", failed);
    CMail forged = Judged("Forged", "Bank <service@bank.example>",
                          "mx.home.example; spf=pass; dkim=pass; dmarc=pass");
    // The failing line goes below the passing one. Both name the same server, so the expected
    // acceptance shows that the upper line decides.
    forged.extraHeaders += "Authentication-Results: mx.home.example; dmarc=fail\r\n";
    const CMail elsewhere = Judged("Elsewhere", "Bank <service@bank.example>",
                                   "relay.other.example; dmarc=fail header.from=bank.example");
    CMail marked = Judged("Marked", "Shop <offers@shop.example>", "mx.home.example; dmarc=pass");
    // The flag is set beside a dmarc=pass, so the query expected for this message can come only
    // from the flag.
    marked.extraHeaders = "X-Spam-Flag: YES\r\n" + marked.extraHeaders;

    const std::vector<CMail> mails = {phish, fromFriend, forged, elsewhere, marked};
    CPopAccounts& home = AddMailbox("Home", "home", mails);
    CPopAccounts& work = AddMailbox("Work", "work", mails);
    m_pWatcher->Engine().AddFriend("mum@family.example");
    // Home trusts only its own server's lines; Work names no server.
    ASSERT_TRUE(m_pWatcher->AuthservIds().Set("Home", "mx.home.example"));

    m_pWatcher->CheckAll();

    const CSeen marks = {"Marked", true,
                         "The mail server marked this email as spam (X-Spam-Flag: YES)"};
    EXPECT_EQ(Seen(home), (std::vector<CSeen>{{"Your account", true, reason},
                                              {"Your account", false, ""},
                                              {"Forged", false, ""},
                                              {"Elsewhere", false, ""},
                                              marks}));
    // Only "Elsewhere" differs from Home: with no server named, the line from relay.other.example
    // counts. Its reason holds dmarc alone, since that header gives no spf or dkim result.
    EXPECT_EQ(Seen(work),
              (std::vector<CSeen>{{"Your account", true, reason},
                                  {"Your account", false, ""},
                                  {"Forged", false, ""},
                                  {"Elsewhere", true, "Sender authentication failed (dmarc=fail)"},
                                  marks}));
    // Queried, never deleted: everything is still on the servers.
    EXPECT_EQ(ServerCount("home"), 5);
    EXPECT_EQ(ServerCount("work"), 5);
}

TEST_F(ProviderVerdictCheckTest, DeleteIsTheUsersChoice) {
    // With this value a failed verdict removes the message during the check: of two messages, one
    // stays on the server and "Phish" leaves no record.
    m_pWatcher->Settings().AuthFailAction = 2;
    CPopAccounts& home =
        AddMailbox("Home", "home",
                   {Judged("Phish", "Bank <service@bank.example>", "mx.home.example; dmarc=fail"),
                    Judged("Fine", "Bank <service@bank.example>", "mx.home.example; dmarc=pass")});
    m_pWatcher->CheckAll();
    EXPECT_EQ(Seen(home), (std::vector<CSeen>{{"Fine", false, ""}}));
    EXPECT_EQ(ServerCount("home"), 1);
}

} // namespace
