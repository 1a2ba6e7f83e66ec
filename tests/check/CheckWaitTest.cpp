// While the check waits for a silent server, window messages keep flowing
// (the host is pumped between short slices), and Cancel ends the wait at the
// next slice without recording anything half-read.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "CCheckFixture.h"
#include "CFakePop3Server.h"
#include "CScriptedWorld.h"
#include "pop3/CPop3Connection.h"
#include "records/CPopAccounts.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One command at a time, the progress window on, a timeout far beyond the
// waits the tests cancel.
struct CWaitWorld : CScriptedWorld {
    explicit CWaitWorld(int port) : CScriptedWorld(port) {
        watcher.Settings().Progress = 1;
        account.m_dwTimeout = 8000;
    }
};

TEST(CheckWaitTest, ASilentServerIsWaitedForWithMessagesFlowing) {
    // The greeting comes after 600 ms: the check pumps many times meanwhile
    // and then reads the mailbox as usual.
    CFakePop3Server server;
    server.Stall(600)
        .Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", "-ERR unknown command\r\n")
        .Reply("STAT\r\n", "+OK 0 0\r\n")
        .Reply("QUIT\r\n", "+OK bye\r\n");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CWaitWorld world(server.Port());
    int pumps = 0;
    world.host.m_onPump = [&] { ++pumps; };

    world.watcher.CheckAll();

    EXPECT_TRUE(server.Finish()) << server.Failure();
    // The check's own checkpoints pump twice for one empty mailbox; the
    // wait adds one pump per 50 ms slice of silence.
    EXPECT_GE(pumps, 2 + 5);
    EXPECT_EQ(world.account.m_bError, 0);
    EXPECT_FALSE(world.watcher.State().m_bChecking);
}

TEST(CheckWaitTest, CancelEndsTheWaitAtTheNextSlice) {
    struct Case {
        const char* name;
        std::function<void(CFakePop3Server&)> script;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"no greeting", [](CFakePop3Server& s) { s.Stall(20000); }, ""},
        {"no reply to TOP",
         [](CFakePop3Server& s) {
             s.Send("+OK ready\r\n")
                 .Reply("USER u\r\n", "+OK\r\n")
                 .Reply("PASS p\r\n", "+OK\r\n")
                 .Reply("CAPA\r\n", "-ERR unknown command\r\n")
                 .Reply("STAT\r\n", "+OK 2 400\r\n")
                 .Reply("STAT\r\n", "+OK 2 400\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 200\r\n2 200\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\nFrom: a@example.org\r\nSubject: one\r\n\r\n.\r\n")
                 .Reply("RETR 1\r\n",
                        "+OK\r\nFrom: a@example.org\r\nSubject: one\r\n\r\nHi\r\n.\r\n")
                 .Expect("TOP 2 0\r\n")
                 .Stall(20000);
         },
         "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nSTAT\r\nLIST\r\nTOP 1 0\r\nRETR 1\r\nTOP 2 0\r\n"},
    };
    for (const Case& c : cases) {
        CFakePop3Server server;
        c.script(server);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        CWaitWorld world(server.Port());
        CPopAccounts& second = *world.watcher.NewAccount();
        second.SetAccountName("Never");
        second.SetServer("127.0.0.1");
        second.m_nPort = server.Port();
        // The user presses Cancel 300 ms into the check.
        const auto start = Clock::now();
        world.host.m_onPump = [&] {
            if (MsSince(start) > 300)
                world.host.m_bCancelled = true;
        };

        world.watcher.CheckAll();
        const long long took = MsSince(start);

        // Well before the mailbox's 8 s timeout: the wait ended at Cancel.
        EXPECT_LT(took, 4000) << c.name;
        // Nothing is sent after Cancel but the QUIT that closes the session.
        const std::string written = server.Written();
        EXPECT_EQ(written.substr(0, c.written.size()), c.written) << c.name;
        EXPECT_LE(written.size(), c.written.size() + 6) << c.name << ": " << written;
        // Cancelling is no server error, and no half-read message is recorded.
        EXPECT_EQ(world.account.m_bError, 0) << c.name;
        EXPECT_EQ(world.watcher.State().m_nErrorTotal, 0) << c.name;
        EXPECT_LE(world.account.MessageCount(), 1) << c.name;
        // The check ends after the cancelled mailbox.
        EXPECT_EQ(second.m_bError, 0) << c.name;
        EXPECT_FALSE(world.watcher.State().m_bChecking) << c.name;
        EXPECT_FALSE(world.watcher.Pop3().IsSessionOpen()) << c.name;
    }
}

} // namespace
