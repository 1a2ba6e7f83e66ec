// Servers that speak POP3 a little differently from Dovecot, against a
// scripted server with their exact bytes: a delay between logins (Cyrus),
// headers held back unless UTF8 was asked for (Courier), ids without CAPA
// and twins with one id (popa3d, solid-pop3d).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CFakePop3Server.h"
#include "CScriptedWorld.h"
#include "filter/CFilterEngine.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

struct CWorld : CScriptedWorld {
    explicit CWorld(int port) : CScriptedWorld(port) {
        CFakeClock::UseUtc();
        watcher.Settings().Progress = 0;
        account.m_dwTimeout = 3000;
    }
    std::vector<std::string> StatusTips() const {
        std::vector<std::string> tips;
        for (const std::string& call : host.CallsStartingWith("ShowStatusTip Tarnwick: "))
            tips.push_back(call.substr(std::string("ShowStatusTip Tarnwick: ").size()));
        return tips;
    }
};

void Start(CFakePop3Server& server) {
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
}

// A login, CAPA answered with `capa`, an empty mailbox and QUIT.
void EmptyMailbox(CFakePop3Server& server, const std::string& capa) {
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", capa)
        .Reply("STAT\r\n", "+OK 0 0\r\n")
        .Reply("QUIT\r\n", "+OK\r\n");
}

const char* const kEmptyWire = "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nQUIT\r\n";

// A server that asks for a pause between logins gets none sooner: the check
// skips the mailbox with a status that says when it comes next, marks no
// error, and logs in at the first check after the pause.
TEST(ServerQuirksTest, AMailboxIsNotCheckedSoonerThanItsServerAllows) {
    const struct {
        const char* capa;
        int waits; // seconds the next login waits; 0: at once
    } cases[] = {
        {"+OK\r\nTOP\r\nUSER\r\nLOGIN-DELAY 60\r\n.\r\n", 60},
        {"+OK\r\nlogin-delay 1\r\n.\r\n", 1},
        {"+OK\r\nLOGIN-DELAY 999999999999\r\n.\r\n", 24 * 60 * 60},
        {"+OK\r\nLOGIN-DELAY 0\r\n.\r\n", 0},
        {"+OK\r\nLOGIN-DELAY sixty\r\n.\r\n", 0},
        {"+OK\r\nLOGIN-DELAY\r\n.\r\n", 0},
        {"+OK\r\nTOP\r\nUSER\r\n.\r\n", 0},
        {"-ERR unknown command\r\n", 0},
    };
    for (const auto& c : cases) {
        CFakePop3Server first;
        EmptyMailbox(first, c.capa);
        Start(first);
        CWorld world(first.Port());
        world.watcher.CheckAll();
        EXPECT_TRUE(first.Finish()) << c.capa << first.Failure();
        EXPECT_EQ(world.account.m_bError, 0) << c.capa << world.account.GetError();

        CFakePop3Server second;
        EmptyMailbox(second, c.capa);
        Start(second);
        world.account.m_nPort = second.Port();
        if (c.waits > 0) {
            // 14:03:05 plus the delay; the second before it is still too soon.
            for (const int later : {0, c.waits - 1}) {
                world.clock.Advance(later);
                world.host.ClearCalls();
                world.watcher.CheckAll();
                const std::string expected =
                    c.waits == 60
                        ? "Home: the server allows one check every 60 seconds; next at 14:04:05"
                    : c.waits == 1
                        ? "Home: the server allows one check every second; next at 14:03:06"
                        : "Home: the server allows one check every 86400 seconds; next at "
                          "14:03:05";
                EXPECT_EQ(world.watcher.State().m_arrSkipped, std::vector<std::string>{expected})
                    << c.capa;
                const std::vector<std::string> tips = world.StatusTips();
                EXPECT_NE(std::find(tips.begin(), tips.end(), expected), tips.end()) << c.capa;
                EXPECT_EQ(second.Written(), "") << c.capa;
                EXPECT_EQ(world.account.m_bError, 0) << c.capa;
                EXPECT_EQ(world.watcher.State().m_nErrorTotal, 0) << c.capa;
            }
            world.clock.Advance(1);
        }
        world.watcher.CheckAll();
        EXPECT_TRUE(second.Finish()) << c.capa << second.Failure();
        EXPECT_EQ(second.Written(), kEmptyWire) << c.capa;
        EXPECT_TRUE(world.watcher.State().m_arrSkipped.empty()) << c.capa;
        EXPECT_EQ(world.account.m_bError, 0) << c.capa;
    }
}

// A login refused for coming too soon (another program's, or one before
// this run) or for a mailbox in use says so with the server's words; it is
// not taken for a wrong password.
TEST(ServerQuirksTest, ALoginRefusedForItsTimingIsNoWrongPassword) {
    const struct {
        const char* reply;
        const char* error;
    } cases[] = {
        {"-ERR [LOGIN-DELAY] Logins must be at least 1 minute apart\r\n",
         "The POP3 server refused the login because the last login to this mailbox was too "
         "recent (the server said: -ERR [LOGIN-DELAY] Logins must be at least 1 minute apart)"},
        {"-ERR [IN-USE] Unable to lock maildrop\r\n",
         "The POP3 server refused the login because another session has the mailbox open (the "
         "server said: -ERR [IN-USE] Unable to lock maildrop)"},
    };
    for (const auto& c : cases) {
        CFakePop3Server server;
        server.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Reply("PASS p\r\n", c.reply)
            .Reply("QUIT\r\n", "+OK\r\n");
        Start(server);
        CWorld world(server.Port());
        world.watcher.CheckAll();
        EXPECT_TRUE(server.Finish()) << server.Failure();
        EXPECT_EQ(world.account.m_bError, 1);
        EXPECT_EQ(world.account.GetError(), c.error);
    }
}

// A header with 8-bit bytes, as Courier holds it.
const std::string kUtf8Header = "From: Jörg <joerg@bad.example>\r\nTo: u@home.example\r\n"
                                "Subject: Grüße\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\n";

// UTF8 goes out after the login when CAPA lists it, before STAT, with or
// without a window; a refusal changes nothing else; a server that does not
// list it never gets it.
TEST(ServerQuirksTest, UTF8IsAskedForWhereTheServerListsIt) {
    const struct {
        const char* capa;
        const char* utf8; // the reply to UTF8, nullptr when it must not be sent
    } cases[] = {
        {"+OK\r\nTOP\r\nUSER\r\nUTF8 USER\r\n.\r\n", "+OK UTF8 enabled\r\n"},
        {"+OK\r\nUTF8\r\n.\r\n", "-ERR not now\r\n"},
        {"+OK\r\nPIPELINING\r\nUTF8\r\n.\r\n", "+OK\r\n"},
        {"+OK\r\nTOP\r\nUSER\r\n.\r\n", nullptr},
    };
    for (const auto& c : cases) {
        CFakePop3Server server;
        server.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Reply("PASS p\r\n", "+OK\r\n")
            .Reply("CAPA\r\n", c.capa);
        if (c.utf8)
            server.Reply("UTF8\r\n", c.utf8);
        server.Reply("STAT\r\n", "+OK 1 300\r\n");
        // With a window or without, the same commands in the same order.
        server.Reply("STAT\r\n", "+OK 1 300\r\n")
            .Reply("LIST\r\n", "+OK\r\n1 300\r\n.\r\n")
            .Reply("TOP 1 0\r\n", "+OK\r\n" + kUtf8Header + "\r\n.\r\n");
        server.Reply("DELE 1\r\n", "+OK\r\n").Reply("QUIT\r\n", "+OK\r\n");
        Start(server);
        CWorld world(server.Port());
        // The screen judges the sender of the real header.
        world.watcher.Engine().AddToBlacklist("joerg@bad.example");
        world.watcher.CheckAll();
        EXPECT_TRUE(server.Finish()) << c.capa << server.Failure();
        EXPECT_EQ(server.Written(), std::string("USER u\r\nPASS p\r\nCAPA\r\n") +
                                        (c.utf8 ? "UTF8\r\n" : "") +
                                        "STAT\r\nSTAT\r\nLIST\r\nTOP 1 0\r\nDELE 1\r\nQUIT\r\n")
            << c.capa;
        EXPECT_EQ(world.account.m_bError, 0) << c.capa << world.account.GetError();
        EXPECT_EQ(world.account.MessageCount(), 0) << c.capa;
    }
}

// popa3d gives two messages with the same header the same id: such a
// listing is not used, and the mailbox is matched by header values, where
// twins are one message with one record (as on every server). A third
// message with an id of its own is neither merged into them nor lost, check
// after check.
TEST(ServerQuirksTest, TwinsWithOneIdGoToHeaderMatching) {
    const auto header = [](const std::string& subject) {
        return "From: Ann <ann@example.org>\r\nTo: u@home.example\r\nSubject: " + subject +
               "\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\n";
    };
    const auto top = [&](const std::string& subject) {
        return "+OK\r\n" + header(subject) + "\r\n.\r\n";
    };
    const auto retr = [&](const std::string& subject) {
        return "+OK\r\n" + header(subject) + "\r\nHello\r\n.\r\n";
    };
    const std::string uidl = "+OK\r\n1 5a1d\r\n2 5a1d\r\n3 77e0\r\n.\r\n";
    const auto loggedIn = [&](CFakePop3Server& server) {
        server.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Reply("PASS p\r\n", "+OK\r\n")
            .Reply("CAPA\r\n", "-ERR Unknown command\r\n")
            .Reply("STAT\r\n", "+OK 3 900\r\n")
            .Reply("UIDL\r\n", uidl)
            .Reply("STAT\r\n", "+OK 3 900\r\n")
            .Reply("LIST\r\n", "+OK\r\n1 300\r\n2 300\r\n3 300\r\n.\r\n");
    };
    CFakePop3Server first;
    loggedIn(first);
    first.Reply("TOP 1 0\r\n", top("twice"))
        .Reply("RETR 1\r\n", retr("twice"))
        .Reply("TOP 2 0\r\n", top("twice"))
        .Reply("TOP 3 0\r\n", top("once"))
        .Reply("RETR 3\r\n", retr("once"))
        .Reply("QUIT\r\n", "+OK\r\n");
    Start(first);
    CWorld world(first.Port());
    world.watcher.CheckAll();
    EXPECT_TRUE(first.Finish()) << first.Failure();
    ASSERT_EQ(world.account.MessageCount(), 2);
    EXPECT_EQ(world.account.MessageAt(0)->GetSubject(), "twice");
    EXPECT_EQ(world.account.MessageAt(1)->GetSubject(), "once");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(world.account.MessageAt(i)->GetUidList(), "") << i;
    EXPECT_EQ(world.watcher.State().m_nNewMail, 2);
    EXPECT_EQ(world.watcher.State().m_nWaitingTotal, 3);

    // The re-check reads the headers again and keeps both records.
    CFakePop3Server second;
    loggedIn(second);
    second.Reply("TOP 1 0\r\n", top("twice"))
        .Reply("TOP 2 0\r\n", top("twice"))
        .Reply("TOP 3 0\r\n", top("once"))
        .Reply("QUIT\r\n", "+OK\r\n");
    Start(second);
    world.account.m_nPort = second.Port();
    world.watcher.CheckAll();
    EXPECT_TRUE(second.Finish()) << second.Failure();
    ASSERT_EQ(world.account.MessageCount(), 2);
    EXPECT_EQ(world.account.MessageAt(0)->GetSubject(), "twice");
    EXPECT_EQ(world.account.MessageAt(1)->GetSubject(), "once");
    EXPECT_EQ(world.watcher.State().m_nNewMail, 2);
    EXPECT_EQ(world.account.m_bError, 0) << world.account.GetError();
}

} // namespace
