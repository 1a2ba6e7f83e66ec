#include <gtest/gtest.h>

#include <random>

#include "CRecordingHost.h"
#include "check/CCheckCycle.h"
#include "check/CKnownMessageIndex.h"
#include "records/CPopAccounts.h"

namespace {

struct Values {
    std::string from, to, subject, date;
};

void Append(CPopAccounts& account, CRecordingHost& host, const Values& v) {
    CMessageInfo* record = account.AddMessage(host);
    record->SetFrom(v.from);
    record->SetTo(v.to);
    record->SetSubject(v.subject);
    record->SetDate(v.date);
}

TEST(KnownMessageIndexTest, FindsTheFirstRecordWithAllFourValuesEqual) {
    CRecordingHost host;
    CPopAccounts account;
    // Positions matter: 0 and 2 are equal in all four values, while 0 and 4 would both read
    // a@xmeLunchMon if simply joined.
    const std::vector<Values> records = {
        {"a@x", "me", "Lunch", "Mon"}, {"a@x", "me", "Dinner", "Mon"},
        {"a@x", "me", "Lunch", "Mon"}, {"a@x", "me", "LUNCH", "Mon"},
        {"a@xme", "", "Lunch", "Mon"}, {"", "", "", ""},
    };
    for (const Values& v : records)
        Append(account, host, v);
    CKnownMessageIndex index;
    index.Build(account);

    struct Case {
        Values header;
        int found;
    };
    const std::vector<Case> cases = {
        {{"a@x", "me", "Lunch", "Mon"}, 0}, // the first of two equal records
        {{"a@x", "me", "Dinner", "Mon"}, 1},
        {{"a@x", "me", "LUNCH", "Mon"}, 3}, // letter case counts
        {{"a@xme", "", "Lunch", "Mon"}, 4}, // the values do not run together
        {{"a@x", "meLunch", "", "Mon"}, -1},
        {{"", "", "", ""}, 5},
        {{"a@x", "me", "Lunch", "Tue"}, -1},
        {{"a@x", "me", "Lunch ", "Mon"}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.Find(account, c.header.from, c.header.to, c.header.subject, c.header.date),
                  c.found)
            << c.header.subject;

    // A record appended during the check is found from then on.
    Append(account, host, {"new@x", "me", "Hello", "Wed"});
    // The account now holds seven records, but the index does not follow it: position 6 is unknown
    // until Add is called.
    EXPECT_EQ(index.Find(account, "new@x", "me", "Hello", "Wed"), -1);
    index.Add(account.MessageCount() - 1, *account.MessageAt(account.MessageCount() - 1));
    EXPECT_EQ(index.Find(account, "new@x", "me", "Hello", "Wed"), 6);
}

TEST(KnownMessageIndexTest, ReportTextsUseEnglishMonthsAndFixedWidths) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        std::time_t when;
        std::string heading;
    };
    // The expected texts hold for UTC only. 1041379200 is exactly midnight, so a zone one hour to
    // the west would print December 31, 2002.
    const std::vector<Case> cases = {
        {1038405785, "Message Report - November 27, 2002 14:03:05\r\n\r\n"},
        {1041379200, "Message Report - January 01, 2003 00:00:00\r\n\r\n"},
        {1093996799, "Message Report - August 31, 2004 23:59:59\r\n\r\n"},
        {951782400, "Message Report - February 29, 2000 00:00:00\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCheckCycle::ReportHeading(c.when), c.heading);
    EXPECT_EQ(CCheckCycle::ReportLine("Home", 2), "Home 2 new message(s)\r\n");
    // A percent sign in a mailbox name must come out as typed, so the name must not serve as a
    // format string.
    EXPECT_EQ(CCheckCycle::ReportLine("%s box", 12), "%s box 12 new message(s)\r\n");
}

// Ids are found by their hash and checked on the record: the answer is the
// first record that holds the id, as a scan of the records gives it, for ids
// held once, held by several records, added after the build, and never held.
TEST(KnownMessageIndexTest, FindsTheFirstRecordHoldingAnIdAsAScanWould) {
    CRecordingHost host;
    CPopAccounts account;
    std::mt19937 random(22);
    auto id = [&] { return "id" + std::to_string(random() % 3000); };
    for (int i = 0; i < 1000; ++i) {
        CMessageInfo* record = account.AddMessage(host);
        for (int n = static_cast<int>(random() % 4); n > 0; --n)
            record->AddUid(id());
    }
    CKnownMessageIndex index;
    index.Build(account);
    // More ids after the build than the table had room for at first.
    for (int i = 0; i < 1500; ++i) {
        const int at = static_cast<int>(random() % 1000);
        const std::string added = "late" + std::to_string(i);
        account.MessageAt(at)->AddUid(added);
        index.AddUid(added, at);
    }
    auto scan = [&](const std::string& uid) {
        for (int i = 0; i < account.MessageCount(); ++i)
            if (account.MessageAt(i)->HoldsUid(uid))
                return i;
        return -1;
    };
    int held = 0;
    for (int i = 0; i < 4600; ++i) {
        // The last hundred "late" ids were never added.
        const std::string uid =
            i < 3000 ? "id" + std::to_string(i) : "late" + std::to_string(i - 3000);
        ASSERT_EQ(index.FindUid(uid), scan(uid)) << uid;
        held += scan(uid) >= 0;
    }
    EXPECT_GT(held, 2500);
    EXPECT_EQ(index.FindUid(""), -1);
    EXPECT_EQ(CKnownMessageIndex().FindUid("id1"), -1) << "an index never built";
}

} // namespace
