// The same mailboxes checked one command at a time (window 1) and with the
// full window of pipelined commands, both with unique ids, on two Dovecot
// servers that hold the same messages: everything the user and the server
// see must be the same.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "CCheckFixture.h"
#include "CTestFiles.h"
#include "filter/CFilterEngine.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

const char* const kPassword = "secret";

CMail Mail(const std::string& subject,
           const std::string& from = "Sales Team <sales@shop.example>") {
    CMail mail;
    mail.subject = subject;
    mail.from = from;
    return mail;
}

// One server with one core checking it.
struct CWorld {
    explicit CWorld(bool fast) : CWorld(fast ? CPop3Pipeline::kMaxCommandBytes : 0) {}
    // `window`: bytes of commands in flight, 0 for one command at a time.
    explicit CWorld(std::size_t window) {
        std::string error;
        EXPECT_TRUE(server.Start(error)) << error;
        EXPECT_TRUE(server.AddUser("u", kPassword));
        watcher.SetCommandWindow(window);
        watcher.LoadSettings();
        watcher.UseDataFolder(FreshDataFolder());
        watcher.FinishStartUp();
        watcher.Settings().Progress = 0;
        watcher.Settings().LogSpam = 1;
        watcher.Engine().AddToBlacklist("spam@bad.example");
        account.SetAccountName("Home");
        account.SetServer(server.Host());
        account.SetUserName("u");
        EXPECT_TRUE(account.SetPassword(kPassword));
        account.m_nPort = server.Port();
        account.m_dwTimeout = 10000;
    }

    void Deliver(const std::vector<CMail>& mails) {
        for (const CMail& mail : mails)
            EXPECT_TRUE(server.Deliver("u", mail.Text()));
    }
    void Record(const CMail& mail, std::uint32_t flags) {
        CMessageInfo& record = *account.AddMessage(host);
        record.SetFrom(mail.from);
        record.SetTo(mail.to);
        record.SetSubject(mail.subject);
        record.SetDate(mail.date);
        record.m_dwFlags = flags;
    }
    // Deletes messages (numbers from 1) as another mail program would.
    void DeleteOnServer(const std::vector<int>& numbers) {
        CPop3Connection other;
        ASSERT_TRUE(other.Login(server.Host(), "u", kPassword, server.Port()));
        for (int number : numbers)
            EXPECT_TRUE(other.DeleteMessage(number));
        other.Quit();
    }
    // What the server holds: the header of every message, in order.
    std::vector<std::string> ServerHeaders() {
        CPop3Connection other;
        std::vector<std::string> headers;
        if (!other.Login(server.Host(), "u", kPassword, server.Port()))
            return {"no login"};
        std::int32_t count = 0, bytes = 0;
        other.QueryStat(count, bytes);
        CRawMessage header;
        for (int i = 1; i <= count; ++i)
            headers.push_back(other.FetchHeader(i, header) ? header.Text() : "no header");
        other.Quit();
        return headers;
    }

    CDovecotServer server;
    CRecordingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    CFakeClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
    CPopAccounts& account = *watcher.NewAccount();
};

// Everything a record shows, except the ids only the fast check keeps.
std::string Describe(const CMessageInfo& r) {
    std::ostringstream out;
    out << r.GetFrom() << "|" << r.GetTo() << "|" << r.GetSubject() << "|" << r.GetDate() << "|"
        << r.GetReplyTo() << "|" << r.m_nSize << "|" << r.m_dwFlags << "|" << r.GetQueryReason()
        << "|" << r.GetReserved2() << "|" << r.m_nReserved3 << "|" << r.GetText();
    return out.str();
}

std::vector<std::string> Records(const CPopAccounts& account) {
    std::vector<std::string> records;
    for (int i = 0; i < account.MessageCount(); ++i)
        records.push_back(Describe(*account.MessageAt(i)));
    return records;
}

void ExpectSame(CWorld& plain, CWorld& fast, const char* round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Records(plain.account), Records(fast.account));
    EXPECT_EQ(CTestFiles::Read(plain.watcher.LogFilePath()),
              CTestFiles::Read(fast.watcher.LogFilePath()));
    const CWatcherState& a = plain.watcher.State();
    const CWatcherState& b = fast.watcher.State();
    EXPECT_EQ(a.m_strCheckReport, b.m_strCheckReport);
    EXPECT_EQ(a.m_nWaitingTotal, b.m_nWaitingTotal);
    EXPECT_EQ(a.m_nErrorTotal, b.m_nErrorTotal);
    EXPECT_EQ(a.m_nNewMail, b.m_nNewMail);
    EXPECT_EQ(a.m_bNewMailArrived, b.m_bNewMailArrived);
    EXPECT_EQ(plain.account.m_bError, fast.account.m_bError);
    EXPECT_EQ(plain.host.CallsStartingWith("ShowMessage"),
              fast.host.CallsStartingWith("ShowMessage"));
    EXPECT_EQ(plain.ServerHeaders(), fast.ServerHeaders());
    EXPECT_EQ(plain.account.m_bError, 0);
}

// The ids both checks keep: every record of a message on the server holds
// one per message it stands for, the same at either window.
void ExpectIds(const CWorld& plain, const CWorld& fast, const std::vector<int>& idsPerRecord) {
    ASSERT_EQ(fast.account.MessageCount(), static_cast<int>(idsPerRecord.size()));
    for (int i = 0; i < fast.account.MessageCount(); ++i) {
        int ids = 0;
        fast.account.MessageAt(i)->ForEachUid([&](std::string_view) { ++ids; });
        EXPECT_EQ(ids, idsPerRecord[static_cast<std::size_t>(i)]) << "record " << i;
        EXPECT_EQ(plain.account.MessageAt(i)->GetUidList().size(),
                  fast.account.MessageAt(i)->GetUidList().size())
            << "record " << i;
    }
}

TEST(FastCheckDifferentialTest, PlainAndFastChecksLeaveTheSameRecordsLogReportAndServer) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CWorld plain(false);
    CWorld fast(true);
    CWorld* worlds[] = {&plain, &fast};

    const CMail known = Mail("Known from an older file");
    const CMail twin = Mail("Twin");
    const CMail gone = Mail("Gone by another program");
    const CMail marked = Mail("Delete me");
    const CMail wanted = Mail("Show me");
    const CMail spam = Mail("Win now", "spam@bad.example");
    CMail tiny;
    tiny.from = "a@b.example";
    tiny.to = "u@h";
    tiny.subject = "s";
    tiny.date = "d";
    tiny.body = "x\r\n";
    CMail big = Mail("Big");
    big.body = std::string(30000, 'b') + "\r\n";
    const CMail fresh = Mail("New");
    const CMail stale = Mail("Not on the server any more");

    // Round 1: records of an older file (no ids) meet the server.
    for (CWorld* w : worlds) {
        w->Deliver({known, twin, gone, marked, twin, wanted, spam, tiny, big, fresh});
        w->Record(known, MI_SEEN);
        w->Record(marked, MI_DELETE | MI_SEEN);
        w->Record(wanted, MI_DISPLAY_REQUESTED | MI_NO_AUTO_DOWNLOAD);
        w->Record(stale, MI_SEEN);
        w->watcher.CheckAll();
    }
    ExpectSame(plain, fast, "round 1: older records");
    // known, wanted, then the new ones: twin (two messages), gone, tiny, big, fresh.
    ExpectIds(plain, fast, {1, 1, 2, 1, 1, 1, 1});
    EXPECT_EQ(fast.account.MessageAt(4)->GetQueryReason().empty(), false);

    // Round 2: marks on records the fast check now knows by id, a message
    // gone by another program, new mail with a twin of a known message.
    for (CWorld* w : worlds) {
        w->account.MessageAt(2)->m_dwFlags |= MI_DELETE; // both twins
        w->account.MessageAt(5)->m_dwFlags |= MI_DISPLAY_REQUESTED;
        w->DeleteOnServer({3});
        w->Deliver({Mail("Second"), spam, known});
        w->watcher.CheckAll();
    }
    ExpectSame(plain, fast, "round 2: marks on known messages");
    // known (two messages now), wanted, gone is pruned, tiny, big, fresh, Second.
    ExpectIds(plain, fast, {2, 1, 1, 1, 1, 1});

    // Round 3: nothing changed; the fast check reads no header at all.
    for (CWorld* w : worlds)
        w->watcher.CheckAll();
    ExpectSame(plain, fast, "round 3: all known");

    // Round 4: Esc right after the first new message was recorded, with a
    // deletion and downloads asked for before it: what was sent is carried
    // out and recorded, nothing is pruned.
    for (CWorld* w : worlds) {
        w->watcher.Settings().Progress = 1;
        w->account.MessageAt(3)->m_dwFlags |= MI_DELETE; // tiny
        w->Deliver({Mail("C1"), Mail("C2"), Mail("C3")});
        const int before = w->account.MessageCount();
        w->host.m_onPump = [w, before] {
            if (w->account.MessageCount() == before + 1)
                w->host.m_bCancelled = true;
        };
        w->watcher.CheckAll();
        EXPECT_EQ(w->account.MessageCount(), before + 1);
        w->host.m_onPump = nullptr;
    }
    ExpectSame(plain, fast, "round 4: cancelled");

    // Round 5: the next check completes.
    for (CWorld* w : worlds)
        w->watcher.CheckAll();
    ExpectSame(plain, fast, "round 5: after the cancel");
    EXPECT_NE(CTestFiles::Read(fast.watcher.LogFilePath()).find("User deleted message"),
              std::string::npos);
    EXPECT_NE(
        CTestFiles::Read(fast.watcher.LogFilePath()).find("Tarnwick deleted Spam Mail  Reason:"),
        std::string::npos);
}

// A first check of a mailbox longer than any queue of commands, nearly every
// message downloaded and a long run of spam deleted, at windows from a few
// commands to far more than the whole mailbox (every TOP on the wire at once,
// each download and deletion behind all of them), ends as one command at a
// time ends; so does the re-check, which knows every message by its id.
TEST(FastCheckDifferentialTest, WindowsOfEverySizeGiveWhatOneCommandAtATimeGives) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    constexpr int kMessages = 5000;
    constexpr int kSpamFrom = 4301;
    constexpr int kSpamTo = 4900;
    std::vector<CMail> mails;
    for (int i = 1; i <= kMessages; ++i) {
        CMail mail = i >= kSpamFrom && i <= kSpamTo
                         ? Mail("Win " + std::to_string(i), "spam@bad.example")
                         : Mail("Note " + std::to_string(i));
        if (i > 4950 && i % 10 == 0)
            mail.body = std::string(40000, 'b') + "\r\n"; // past the download limit
        mails.push_back(mail);
    }
    CWorld plain(std::size_t{0});
    plain.Deliver(mails);
    plain.watcher.CheckAll();
    ASSERT_EQ(plain.account.m_bError, 0) << plain.account.GetError();
    ASSERT_EQ(plain.account.MessageCount(), kMessages - (kSpamTo - kSpamFrom + 1));
    const std::size_t windows[] = {64, 32 * 1024, CPop3Pipeline::kMaxCommandBytes};
    for (const std::size_t window : windows) {
        SCOPED_TRACE("window " + std::to_string(window));
        CWorld fast(window);
        fast.Deliver(mails);
        fast.watcher.CheckAll();
        ExpectSame(plain, fast, "first check");
        fast.watcher.CheckAll();
        EXPECT_EQ(Records(plain.account), Records(fast.account)) << "re-check";
        EXPECT_EQ(fast.account.m_bError, 0) << fast.account.GetError();
    }
}

// The ids each record holds, counted.
std::vector<int> IdCounts(const CPopAccounts& account) {
    std::vector<int> counts;
    for (int i = 0; i < account.MessageCount(); ++i) {
        int ids = 0;
        account.MessageAt(i)->ForEachUid([&](std::string_view) { ++ids; });
        counts.push_back(ids);
    }
    return counts;
}

// The index of known messages is kept from one check to the next while the
// records stay as the check left them. A core whose account is replaced by a
// copy before every check (a copy's records are new to the index) must end
// every round exactly as the core that keeps its index.
TEST(FastCheckDifferentialTest, AKeptIndexAnswersAsOneBuiltAnewForEveryCheck) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CWorld kept(true);
    CWorld anew(true);
    CWorld* worlds[] = {&kept, &anew};
    auto checkAll = [&] {
        const CPopAccounts copy = anew.account;
        anew.account = copy;
        for (CWorld* w : worlds)
            w->watcher.CheckAll();
    };
    auto expectSame = [&](const char* round) {
        ExpectSame(kept, anew, round);
        EXPECT_EQ(IdCounts(kept.account), IdCounts(anew.account)) << round;
    };

    const CMail twin = Mail("Twin");
    for (CWorld* w : worlds)
        w->Deliver({Mail("One"), twin, Mail("Two"), Mail("Three")});
    checkAll();
    expectSame("first check");
    ASSERT_EQ(kept.account.MessageCount(), 4);

    checkAll();
    expectSame("nothing changed");

    // The user removes a record: its message is new again at the next check.
    for (CWorld* w : worlds)
        ASSERT_TRUE(w->account.RemoveMessage(0));
    checkAll();
    expectSame("a record removed by the user");
    EXPECT_EQ(kept.account.MessageAt(3)->GetSubject(), "One");

    // A twin of a known message arrives, another program deletes one.
    for (CWorld* w : worlds) {
        w->Deliver({twin, Mail("Four")});
        w->DeleteOnServer({3});
    }
    checkAll();
    expectSame("a twin and a deletion elsewhere");

    // Every record removed: the whole mailbox is new again.
    for (CWorld* w : worlds)
        w->account.RemoveAllMessages();
    checkAll();
    expectSame("every record removed");
    EXPECT_EQ(kept.account.MessageCount(), 4); // One, Twin (two messages), Three, Four

    for (CWorld* w : worlds)
        w->DeleteOnServer({1, 2});
    checkAll();
    checkAll();
    expectSame("messages gone, then nothing");
}

} // namespace
