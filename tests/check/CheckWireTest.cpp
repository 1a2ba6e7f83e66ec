// What the check writes to a server, and how it takes refusals that a real
// server rarely gives, against a scripted server.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "CCheckFixture.h"
#include "CFakePop3Server.h"
#include "CScriptedWorld.h"
#include "CTestFiles.h"
#include "filter/CFilterEngine.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

// Cuts a mail's text at its first blank line and keeps the line end of the last header: find gives
// the first CRLF and + 2 steps past it. The replies below add the blank line and the closing dot
// themselves. The text must hold a blank line, since without one npos + 2 wraps to 1 and a single
// character is left.
std::string HeaderOf(const CMail& mail) {
    const std::string text = mail.Text();
    return text.substr(0, text.find("\r\n\r\n") + 2);
}

// A world whose scripts refuse CAPA: the checks send one command at a time,
// as to the oldest servers.
struct CWireWorld : CScriptedWorld {
    explicit CWireWorld(int port) : CScriptedWorld(port) {}
};

TEST(CheckWireTest, RefusedCommandsLeaveRequestsAndRecordsForTheNextCheck) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Wanted, marked and spam become messages 1, 2 and 4 in the script. Message 3 never shows a
    // header, and stale has a record but no message.
    CMail wanted, marked, stale, spam;
    wanted.subject = "Show me";
    marked.subject = "Delete me";
    stale.subject = "Gone long ago";
    spam.subject = "Win";
    spam.from = "spam@bad.example";

    CFakePop3Server server;
    // Replies are scripted in the order the check asks. With UIDL refused no ids are known, so
    // records can be matched only by what the TOP replies show. LIST gives each message 200 bytes,
    // the size the log lines below expect.
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", "-ERR unknown command\r\n")
        .Reply("STAT\r\n", "+OK 4 800\r\n")
        .Reply("UIDL\r\n", "-ERR unknown command\r\n")
        .Reply("STAT\r\n", "+OK 4 800\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 200\r\n2 200\r\n3 200\r\n4 200\r\n.\r\n")
        .Reply("TOP 1 0\r\n", "+OK\r\n" + HeaderOf(wanted) + "\r\n.\r\n")
        .Reply("RETR 1\r\n", "-ERR no such message\r\n")
        .Reply("TOP 2 0\r\n", "+OK\r\n" + HeaderOf(marked) + "\r\n.\r\n")
        .Reply("DELE 2\r\n", "-ERR locked\r\n")
        .Reply("TOP 3 0\r\n", "-ERR gone\r\n")
        .Reply("TOP 4 0\r\n", "+OK\r\n" + HeaderOf(spam) + "\r\n.\r\n")
        .Reply("DELE 4\r\n", "-ERR locked\r\n")
        .Reply("QUIT\r\n", "+OK bye\r\n");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    CWireWorld world(server.Port());
    CRecordingHost& host = world.host;
    CMailWatcher& watcher = world.watcher;
    CPopAccounts& account = world.account;
    watcher.Settings().Progress = 0;
    // This alone makes the check send DELE 4: no record asks for that deletion.
    watcher.Engine().AddToBlacklist("spam@bad.example");
    // The order of these calls fixes the record indexes used below: wanted 0, marked 1, stale 2.
    // The display request leads to RETR 1 and the delete mark to DELE 2.
    world.Record(wanted, MI_DISPLAY_REQUESTED | MI_NO_AUTO_DOWNLOAD);
    world.Record(marked, MI_DELETE);
    world.Record(stale, MI_SEEN);

    watcher.CheckAll();

    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(server.Written(),
              "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nUIDL\r\nSTAT\r\nLIST\r\nTOP 1 0\r\nRETR "
              "1\r\nTOP 2 0\r\nDELE 2\r\nTOP 3 0\r\nTOP 4 0\r\nDELE 4\r\nQUIT\r\n");
    EXPECT_EQ(host.CallsStartingWith("ShowMessage"),
              std::vector<std::string>{"ShowMessage [Warning] Cannot retrieve message"});
    // Not a complete pass: nothing is pruned, and the requests stay.
    ASSERT_EQ(account.MessageCount(), 3);
    // Unchanged flags mean the next check asks for the message again, and the empty text shows
    // that the refusal line was not stored as its body.
    EXPECT_EQ(account.MessageAt(0)->m_dwFlags, MI_DISPLAY_REQUESTED | MI_NO_AUTO_DOWNLOAD);
    EXPECT_EQ(account.MessageAt(0)->GetText(), "");
    // The delete mark survives the refused DELE, so the request still stands; the check adds only
    // MI_UNCONFIRMED.
    EXPECT_EQ(account.MessageAt(1)->m_dwFlags, MI_DELETE | MI_UNCONFIRMED);
    EXPECT_EQ(account.MessageAt(2)->GetSubject(), stale.subject);
    EXPECT_EQ(account.m_bError, 1);
    // Four commands on messages were refused (RETR 1, DELE 2, TOP 3, DELE 4), yet the total is 1.
    EXPECT_EQ(watcher.State().m_nErrorTotal, 1);
    // Counts what the server holds, not the three records: message 3 and the spam that could not
    // be deleted are included.
    EXPECT_EQ(watcher.State().m_nWaitingTotal, 4);
    EXPECT_EQ(watcher.State().m_nNewMail, 0);

    // The whole log is compared, so the refused RETR and TOP must leave no line in it.
    EXPECT_EQ(CTestFiles::Read(watcher.LogFilePath()),
              LogLine("**Failed to Delete message**", "Home", marked, 200) +
                  LogLine("**Failed to Delete Spam message**", "Home", spam, 200));
}

// Each case refuses one step further into the session than a bare greeting. In all of them QUIT is
// still sent, the error text is kept on the account and the record made beforehand survives.
TEST(CheckWireTest, FailedLoginOrStatEndsTheMailboxAndKeepsItsRecords) {
    struct Case {
        const char* name;
        std::function<void(CFakePop3Server&)> script;
        std::string written;
        std::string error;
    };
    // The expected error is a fixed sentence followed by the server's own line without its line
    // end, as in "(the server said: -ERR who)".
    const std::vector<Case> cases = {
        {"password refused",
         [](CFakePop3Server& s) {
             s.Reply("USER u\r\n", "+OK\r\n")
                 .Reply("PASS p\r\n", "-ERR [AUTH] no\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         "USER u\r\nPASS p\r\nQUIT\r\n",
         "User name or Password not recognized by the POP3 server (the server said: -ERR [AUTH] "
         "no)"},
        {"user refused",
         [](CFakePop3Server& s) {
             // PASS is not scripted, because a refused user name must end the login before the
             // password is sent.
             s.Reply("USER u\r\n", "-ERR who\r\n").Reply("QUIT\r\n", "+OK\r\n");
         },
         "USER u\r\nQUIT\r\n",
         "User Name not recognized by the POP3 server (the server said: -ERR who)"},
        {"STAT refused",
         [](CFakePop3Server& s) {
             // The refusal of CAPA is harmless here; it is the refused STAT that ends the mailbox,
             // before any UIDL or LIST.
             s.Reply("USER u\r\n", "+OK\r\n")
                 .Reply("PASS p\r\n", "+OK\r\n")
                 .Reply("CAPA\r\n", "-ERR unknown command\r\n")
                 .Reply("STAT\r\n", "-ERR busy\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         "USER u\r\nPASS p\r\nCAPA\r\nSTAT\r\nQUIT\r\n",
         "Error retrieving the STAT response from the POP3 server (the server said: -ERR busy)"},
    };
    for (const Case& c : cases) {
        CFakePop3Server server;
        // The greeting is common to the cases and has to be queued before the case adds its
        // replies, as the script is played in order.
        server.Send("+OK ready\r\n");
        c.script(server);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;

        CWireWorld world(server.Port());
        CMailWatcher& watcher = world.watcher;
        CPopAccounts& account = world.account;
        // A seen record that no server message confirms: it would be open to pruning if a failed
        // session counted as a complete pass.
        world.Record(CMail(), MI_SEEN);

        watcher.CheckAll();

        EXPECT_TRUE(server.Finish()) << c.name << ": " << server.Failure();
        EXPECT_EQ(server.Written(), c.written) << c.name;
        EXPECT_EQ(account.m_bError, 1) << c.name;
        EXPECT_EQ(account.GetError(), c.error) << c.name;
        EXPECT_EQ(account.MessageCount(), 1) << c.name;
        EXPECT_EQ(watcher.State().m_nErrorTotal, 1) << c.name;
        // The kept record is not counted as waiting mail, because no message count was obtained
        // from the server.
        EXPECT_EQ(watcher.State().m_nWaitingTotal, 0) << c.name;
    }
}

} // namespace
