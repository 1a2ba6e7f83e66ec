// What the check writes to a server that pipelines or gives unique ids, and
// how it takes what a real server rarely does, against a scripted server: the
// same records, counters, texts and log as the one-at-a-time check.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "CCheckFixture.h"
#include "CFakePop3Server.h"
#include "CScriptedWorld.h"
#include "CTestFiles.h"
#include "pop3/CPop3Connection.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

// Plays a fixed POP3 dialogue from a scripted server against one check, then compares the commands
// written and the records, counters and log left behind. One CMail serves as server reply, as
// stored record and as expected text, through the small builders here. Script lays out the
// dialogue for either exchange and CheckOnScript runs it; the later tests write their dialogues by
// hand. The script is complete before Start, the world is built with the started server's port,
// and Finish comes before Written is read.
std::string HeaderOf(const CMail& mail) {
    const std::string text = mail.Text();
    // The +2 keeps the CRLF that ends the last header line and drops the blank line. For "A:
    // b\r\n\r\nx" find gives 4, so the 6 characters "A: b\r\n" remain.
    return text.substr(0, text.find("\r\n\r\n") + 2);
}

// HeaderOf leaves out the blank line, so the CRLF added here supplies it, and the single dot then
// ends the reply.
std::string TopReply(const CMail& mail) {
    return "+OK\r\n" + HeaderOf(mail) + "\r\n.\r\n";
}

// The dot ends the reply only at the start of a line, so the mail's text has to end in CRLF. No
// leading dots are doubled here, so a body line must not begin with one.
std::string RetrReply(const CMail& mail) {
    return "+OK\r\n" + mail.Text() + ".\r\n";
}

CMail Mail(const std::string& subject) {
    CMail mail;
    mail.subject = subject;
    return mail;
}

// The scripted world with the progress window off and a short timeout, and
// records that can hold unique ids.
struct CWorld : CScriptedWorld {
    explicit CWorld(int port) : CScriptedWorld(port) {
        watcher.Settings().Progress = 0;
        account.m_dwTimeout = 3000;
    }
    CMessageInfo& Record(const CMail& mail, std::uint32_t flags, const std::string& uids = "") {
        CMessageInfo& record = CScriptedWorld::Record(mail, flags);
        record.SetUidList(uids);
        return record;
    }
    std::string Outcome() const {
        std::ostringstream out;
        for (int i = 0; i < account.MessageCount(); ++i) {
            const CMessageInfo& r = *account.MessageAt(i);
            out << r.GetSubject() << "|" << r.m_dwFlags << "|" << r.m_nSize << "|"
                << r.GetText().size() << "\n";
        }
        const CWatcherState& s = watcher.State();
        // The servers of two runs listen on different ports.
        std::string error = account.GetError();
        const std::string where = "127.0.0.1:" + std::to_string(account.m_nPort);
        if (const std::size_t at = error.find(where); at != std::string::npos)
            error.replace(at, where.size(), "127.0.0.1:PORT");
        out << "error " << account.m_bError << " '" << error << "' total " << s.m_nErrorTotal
            << " waiting " << s.m_nWaitingTotal << " new " << s.m_nNewMail << "\n"
            << CTestFiles::Read(watcher.LogFilePath());
        return out.str();
    }
};

const CMail kFirst = Mail("First");
const CMail kMarked = Mail("Delete me");
const CMail kThird = Mail("Third");

// A mailbox of three: a new message, a known one marked for deletion, a new
// one; both new ones are downloaded. `fault` changes the server's side.
enum class Fault { None, RefusedTop, SlowReplies, CloseAfterFirstTop };

struct SExchange {
    std::string command;
    std::string reply;
};

void Script(CFakePop3Server& server, bool fast, Fault fault) {
    server.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
    // Without PIPELINING, one command at a time.
    server.Reply("CAPA\r\n", fast ? "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n" : "-ERR unknown\r\n");
    const std::string list = "+OK\r\n1 300\r\n2 300\r\n3 300\r\n.\r\n";
    std::vector<SExchange> steps = {{"STAT\r\n", "+OK 3 900\r\n"}};
    // A server that refuses CAPA is asked for ids once; this one has none.
    if (!fast)
        steps.push_back({"UIDL\r\n", "-ERR unknown command\r\n"});
    steps.push_back({"STAT\r\n", "+OK 3 900\r\n"});
    steps.push_back({"LIST\r\n", list});
    const SExchange top1{"TOP 1 0\r\n", TopReply(kFirst)};
    const SExchange top2{"TOP 2 0\r\n",
                         fault == Fault::RefusedTop ? "-ERR gone\r\n" : TopReply(kMarked)};
    const SExchange top3{"TOP 3 0\r\n", TopReply(kThird)};
    const SExchange retr1{"RETR 1\r\n", RetrReply(kFirst)};
    const SExchange dele2{"DELE 2\r\n", "+OK\r\n"};
    const SExchange retr3{"RETR 3\r\n", RetrReply(kThird)};
    const bool refused = fault == Fault::RefusedTop;
    if (fast) {
        // The TOPs go out together; each follow-up once its header was read.
        for (const SExchange& step : {top1, top2, top3, retr1})
            steps.push_back(step);
        if (!refused)
            steps.push_back(dele2);
        steps.push_back(retr3);
    } else {
        for (const SExchange& step : {top1, retr1, top2})
            steps.push_back(step);
        if (!refused)
            steps.push_back(dele2);
        steps.push_back(top3);
        steps.push_back(retr3);
    }
    for (const SExchange& step : steps) {
        server.Expect(step.command);
        if (fault == Fault::SlowReplies && step.command.rfind("TOP", 0) == 0) {
            server.Stall(150).Trickle(step.reply, 1);
        } else {
            server.Send(step.reply);
        }
        if (fault == Fault::CloseAfterFirstTop && step.command == top1.command) {
            server.Close();
            return;
        }
    }
    server.Reply("QUIT\r\n", "+OK bye\r\n");
}

std::string CheckOnScript(bool fast, Fault fault, std::string& written) {
    CFakePop3Server server;
    Script(server, fast, fault);
    std::string error;
    EXPECT_TRUE(server.Start(error)) << error;
    CWorld world(server.Port());
    world.Record(kMarked, MI_DELETE | MI_SEEN);
    world.watcher.CheckAll();
    const bool scripted = server.Finish();
    if (fault != Fault::CloseAfterFirstTop) {
        EXPECT_TRUE(scripted) << server.Failure();
    }
    written = server.Written();
    return world.Outcome();
}

TEST(FastCheckWireTest, PipelinedCheckGivesTheOneAtATimeResultsWhateverTheServerDoes) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {{"answers at once", Fault::None},
                 {"answers slowly", Fault::SlowReplies},
                 {"refuses a TOP in the middle of the window", Fault::RefusedTop},
                 {"closes after the first header", Fault::CloseAfterFirstTop}};
    for (const auto& c : cases) {
        std::string plainWire, fastWire;
        const std::string plain = CheckOnScript(false, c.fault, plainWire);
        const std::string fast = CheckOnScript(true, c.fault, fastWire);
        EXPECT_EQ(plain, fast) << c.name;
        // Two checks that fail alike would compare equal too, so the undisturbed case also pins
        // the exact commands, with the three TOPs ahead of RETR 1, and the absence of an error.
        if (c.fault == Fault::None) {
            EXPECT_EQ(fastWire,
                      "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nSTAT\r\nLIST\r\nTOP 1 0\r\nTOP 2 "
                      "0\r\nTOP 3 0\r\nRETR 1\r\nDELE 2\r\nRETR 3\r\nQUIT\r\n");
            EXPECT_NE(fast.find("error 0 ''"), std::string::npos) << fast;
        }
    }
}

TEST(FastCheckWireTest, CancelDuringAWaitEndsTheWaitsAndQuits) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", "+OK\r\nPIPELINING\r\n.\r\n")
        .Reply("STAT\r\n", "+OK 3 900\r\n")
        .Reply("STAT\r\n", "+OK 3 900\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 300\r\n2 300\r\n3 300\r\n.\r\n")
        .Reply("TOP 1 0\r\n", TopReply(kFirst))
        .Expect("TOP 2 0\r\n")
        .Expect("TOP 3 0\r\n")
        .Expect("RETR 1\r\n")
        // The user presses Esc while the client waits for the second header;
        // the server stays silent far longer than that.
        .Stall(20000);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CWorld world(server.Port());
    world.account.m_dwTimeout = 30000;
    world.watcher.Settings().Progress = 1;
    int pumps = 0;
    world.host.m_onPump = [&] {
        if (world.account.MessageCount() == 1 && ++pumps == 4)
            world.host.m_bCancelled = true;
    };
    const auto started = std::chrono::steady_clock::now();
    world.watcher.CheckAll();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    server.Finish();
    // The waits ended at the cancel, not at the 30 s timeout.
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nSTAT\r\nLIST\r\nTOP 1 "
                                "0\r\nTOP 2 0\r\nTOP 3 0\r\nRETR 1\r\nQUIT\r\n");
    // The first message is recorded, without the text that never came; the
    // pass is not complete, and a cancel is no server error.
    ASSERT_EQ(world.account.MessageCount(), 1);
    EXPECT_EQ(world.account.MessageAt(0)->GetText(), "");
    EXPECT_EQ(world.account.m_bError, 0);
    EXPECT_EQ(world.watcher.State().m_nErrorTotal, 0);
    EXPECT_TRUE(world.watcher.State().m_bCancelled);
    EXPECT_FALSE(world.watcher.Pop3().IsSessionOpen());
}

// A server that falls silent after CAPA costs one timeout: it is not asked
// for STAT, and QUIT is not waited for.
TEST(FastCheckWireTest, ASilentServerAfterCapaIsNotAskedAgain) {
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Expect("CAPA\r\n")
        .Stall(4000);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CWorld world(server.Port());
    world.account.m_dwTimeout = 1000;
    world.watcher.CheckAll();
    server.Finish();
    EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nCAPA\r\nQUIT\r\n");
    EXPECT_EQ(world.account.m_bError, 1);
    EXPECT_EQ(world.account.GetError(),
              "Tarnwick timed out while waiting for a command response from the POP3 server "
              "(127.0.0.1:" +
                  std::to_string(server.Port()) + ": no reply within 1 second)");
    EXPECT_EQ(world.watcher.State().m_nErrorTotal, 1);
}

TEST(FastCheckWireTest, ACountPastTheSizeListSetsUpNothingForTheMissingMessages) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", "+OK\r\nPIPELINING\r\nUIDL\r\n.\r\n")
        .Reply("STAT\r\n", "+OK 2147483647 600\r\n")
        .Reply("UIDL\r\n", "-ERR not now\r\n")
        .Reply("STAT\r\n", "+OK 2147483647 600\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 300\r\n2 300\r\n.\r\n")
        .Reply("TOP 1 0\r\n", TopReply(kFirst))
        .Reply("TOP 2 0\r\n", TopReply(kThird))
        .Reply("QUIT\r\n", "+OK bye\r\n");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CWorld world(server.Port());
    world.watcher.Settings().DownloadAlways = 0;
    // A record that holds an id: the headers wait for the size list.
    world.Record(kMarked, MI_SEEN, "id-old");
    world.watcher.CheckAll();
    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(world.account.MessageCount(), 3);
    EXPECT_EQ(world.account.GetError(),
              "The POP3 server listed fewer messages than its STAT reply counted");
    EXPECT_EQ(world.watcher.State().m_nMailboxCount, 2);
}

TEST(FastCheckWireTest, RefusedCapaLeavesTheOneAtATimeExchange) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A refused CAPA adds one question for ids (refused here); a listing
    // without UIDL adds none.
    for (const char* capa : {"-ERR unknown command\r\n", "+OK\r\nUSER\r\nTOP\r\n.\r\n"}) {
        const bool asksIds = capa[0] == '-';
        CFakePop3Server server;
        server.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Reply("PASS p\r\n", "+OK\r\n")
            .Reply("CAPA\r\n", capa)
            .Reply("STAT\r\n", "+OK 1 300\r\n");
        if (asksIds)
            server.Reply("UIDL\r\n", "-ERR unknown command\r\n");
        server.Reply("STAT\r\n", "+OK 1 300\r\n")
            .Reply("LIST\r\n", "+OK\r\n1 300\r\n.\r\n")
            .Reply("TOP 1 0\r\n", TopReply(kFirst))
            .Reply("RETR 1\r\n", RetrReply(kFirst))
            .Reply("QUIT\r\n", "+OK\r\n");
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        CWorld world(server.Port());
        world.watcher.CheckAll();
        EXPECT_TRUE(server.Finish()) << capa << server.Failure();
        EXPECT_EQ(server.Written(), std::string("USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\n") +
                                        (asksIds ? "UIDL\r\n" : "") +
                                        "STAT\r\nLIST\r\nTOP 1 0\r\nRETR 1\r\nQUIT\r\n")
            << capa;
        ASSERT_EQ(world.account.MessageCount(), 1) << capa;
        EXPECT_EQ(world.account.MessageAt(0)->GetText(), kFirst.Text()) << capa;
        EXPECT_EQ(world.account.MessageAt(0)->GetUidList(), "") << capa;
    }
}

// A server that gives unique ids (without pipelining), with two messages: one
// of a record that holds its id, one new.
TEST(FastCheckWireTest, UniqueIdsSpareHeadersUnlessTheListingIsUnsound) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const CMail known = Mail("Known");
    const CMail fresh = Mail("Fresh");
    const struct {
        const char* name;
        std::string uidl;
        bool used;
    } cases[] = {
        {"sound", "+OK\r\n1 id-known\r\n2 id-fresh\r\n.\r\n", true},
        {"an id twice", "+OK\r\n1 id-known\r\n2 id-known\r\n.\r\n", false},
        {"a number out of order", "+OK\r\n2 id-fresh\r\n1 id-known\r\n.\r\n", false},
        {"a message missing", "+OK\r\n1 id-known\r\n.\r\n", false},
        {"a blank in an id", "+OK\r\n1 id-known\r\n2 id fresh\r\n.\r\n", false},
        {"an id of 71 characters", "+OK\r\n1 id-known\r\n2 " + std::string(71, 'x') + "\r\n.\r\n",
         false},
        {"a control character", "+OK\r\n1 id-known\r\n2 id\x01\r\n.\r\n", false},
        {"refused", "-ERR no\r\n", false},
    };
    // A server that lists UIDL, and one that refuses CAPA but answers UIDL
    // (popa3d, solid-pop3d): the same listing is used, or not, the same way.
    for (const char* capa : {"+OK\r\nUIDL\r\n.\r\n", "-ERR unknown command\r\n"})
        for (const auto& c : cases) {
            CFakePop3Server server;
            server.Send("+OK ready\r\n")
                .Reply("USER u\r\n", "+OK\r\n")
                .Reply("PASS p\r\n", "+OK\r\n")
                .Reply("CAPA\r\n", capa)
                .Reply("STAT\r\n", "+OK 2 600\r\n")
                .Reply("UIDL\r\n", c.uidl)
                .Reply("STAT\r\n", "+OK 2 600\r\n")
                .Reply("LIST\r\n", "+OK\r\n1 300\r\n2 300\r\n.\r\n");
            // Message 1 is the known record's by its id, or by its header.
            if (!c.used)
                server.Reply("TOP 1 0\r\n", TopReply(known));
            server.Reply("TOP 2 0\r\n", TopReply(fresh))
                .Reply("RETR 2\r\n", RetrReply(fresh))
                .Reply("QUIT\r\n", "+OK\r\n");
            std::string error;
            ASSERT_TRUE(server.Start(error)) << error;
            CWorld world(server.Port());
            // The record's id is the one the server gives the known message; a
            // listing that cannot be trusted must not give the record to the
            // new message, whatever id it lists for it.
            world.Record(known, MI_SEEN, "id-known");
            world.watcher.CheckAll();
            EXPECT_TRUE(server.Finish()) << capa << c.name << ": " << server.Failure();
            ASSERT_EQ(world.account.MessageCount(), 2) << capa << c.name;
            EXPECT_EQ(world.account.MessageAt(0)->GetSubject(), "Known") << capa << c.name;
            EXPECT_EQ(world.account.MessageAt(0)->m_dwFlags, MI_SEEN) << capa << c.name;
            EXPECT_EQ(world.account.MessageAt(1)->GetSubject(), "Fresh") << capa << c.name;
            EXPECT_EQ(world.account.MessageAt(1)->GetUidList(), c.used ? "id-fresh" : "")
                << capa << c.name;
            EXPECT_EQ(world.account.MessageAt(0)->GetUidList(), "id-known") << capa << c.name;
            EXPECT_EQ(world.watcher.State().m_nNewMail, 1) << capa << c.name;
            EXPECT_EQ(world.account.m_bError, 0) << capa << c.name;
        }
}

// The first check of a server that gives unique ids without pipelining: no
// record holds an id yet, so every header is read, and the size list is
// asked for once.
TEST(FastCheckWireTest, UniqueIdsWithoutPipeliningAskForTheSizeListOnce) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", "+OK\r\nUIDL\r\n.\r\n")
        .Reply("STAT\r\n", "+OK 2 600\r\n")
        .Reply("UIDL\r\n", "+OK\r\n1 id-1\r\n2 id-2\r\n.\r\n")
        .Reply("STAT\r\n", "+OK 2 600\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 300\r\n2 300\r\n.\r\n")
        .Reply("TOP 1 0\r\n", TopReply(kFirst))
        .Reply("RETR 1\r\n", RetrReply(kFirst))
        .Reply("TOP 2 0\r\n", TopReply(kThird))
        .Reply("RETR 2\r\n", RetrReply(kThird))
        .Reply("QUIT\r\n", "+OK\r\n");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CWorld world(server.Port());
    world.watcher.CheckAll();
    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nUIDL\r\nSTAT\r\nLIST\r\nTOP "
                                "1 0\r\nRETR 1\r\nTOP 2 0\r\nRETR 2\r\nQUIT\r\n");
    ASSERT_EQ(world.account.MessageCount(), 2);
    EXPECT_EQ(world.account.MessageAt(0)->GetUidList(), "id-1");
    EXPECT_EQ(world.account.MessageAt(1)->GetUidList(), "id-2");
    EXPECT_EQ(world.account.m_bError, 0);
}

} // namespace
