// The check against a real Dovecot: new mail reported, spam queried or
// deleted by the user's lists, marks acted on by the next check, the log.
#include "CCliFixture.h"
#include "CDecodingCases.h"
#include "CFakePop3Server.h"
#include "CTestFiles.h"
#include "cli/CCliText.h"

#include <filesystem>
#include <sys/stat.h>

namespace {
using CliCheckTest = CCliFixture;

const char* kLunch = "Alice <alice@example.com>";
const char* kSpammer = "Spam King <spam@bad.example>";

TEST_F(CliCheckTest, NewMailIsReportedAndRecorded) {
    StartServer();
    ASSERT_TRUE(m_server.DeliverAll("alice", {Mail(kLunch, "Lunch"), Mail(kLunch, "Tea\\Coffee")}));
    AddMailbox("Home");
    AddMailbox("Work");

    const CCliResult first = Cli({"check"});
    ASSERT_EQ(first.m_nExit, 0) << first.m_strErr;
    const auto out = CCliRunner::Lines(first.m_strOut);
    ASSERT_EQ(out.size(), 5u) << first.m_strOut;
    EXPECT_EQ(out[0].rfind("Message Report - ", 0), 0u);
    EXPECT_EQ(out[1], "");
    // Both mailboxes read alice's maildir: each finds the two messages new.
    EXPECT_EQ(out[2], "Home 2 new message(s)");
    EXPECT_EQ(out[3], "Work 2 new message(s)");
    EXPECT_EQ(out[4].rfind("4 Message(s),Total size: ", 0), 0u) << out[4];
    EXPECT_NE(out[4].find(", 0 Server error(s)"), std::string::npos) << out[4];
    // Status texts go to standard error as they are set.
    EXPECT_NE(first.m_strErr.find("Connecting to 127.0.0.1\n"), std::string::npos);
    EXPECT_NE(first.m_strErr.find("Checking for mail at Home\n"), std::string::npos);

    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"Home", "0", "0x00", records[0][3], kLunch,
                                                    "Bob <bob@example.org>", "Lunch",
                                                    "Wed, 27 Nov 2002 13:58:10 +0000", "", ""}));
    // A backslash in a value is doubled, so every field reads back unambiguously.
    EXPECT_EQ(records[1][6], "Tea\\\\Coffee");
    EXPECT_EQ(records[2][0], "Work");
    // The size is the one the server listed.
    EXPECT_EQ(std::stoi(records[0][3]), static_cast<int>(Mail(kLunch, "Lunch").size()));

    // The messages are now known: a second check finds nothing new.
    const CCliResult second = Cli({"check", "--mailbox", "Home"});
    ASSERT_EQ(second.m_nExit, 0) << second.m_strErr;
    EXPECT_EQ(CCliRunner::Lines(second.m_strOut).size(), 3u) << second.m_strOut;
    EXPECT_EQ(Records().size(), 4u);
    // The downloaded text is the whole message.
    EXPECT_EQ(Ok({"show", "--mailbox", "Home", "--index", "1", "--raw"}),
              Mail(kLunch, "Tea\\Coffee"));
}

// Senders and subjects as the e-mail list shows them: decoded by default,
// the stored bytes with --raw; control characters as '?' in the table and
// escaped in the TSV, whatever a header held.
TEST_F(CliCheckTest, MessagesShowDecodedValues) {
    StartServer();
    std::vector<std::string> mails;
    for (const CDecodingCase& c : DecodingCases())
        mails.push_back(Mail(c.strStored, c.strStored));
    ASSERT_TRUE(m_server.DeliverAll("alice", mails));
    AddMailbox("Home");
    const CCliResult check = Cli({"check"});
    ASSERT_EQ(check.m_nExit, 0) << check.m_strErr;

    const auto records = Records();
    const auto raw = CCliRunner::Lines(Ok({"messages", "--tsv", "--raw"}));
    const std::string table = Ok({"messages"});
    ASSERT_EQ(records.size(), DecodingCases().size());
    ASSERT_EQ(raw.size(), DecodingCases().size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CDecodingCase& c = DecodingCases()[i];
        EXPECT_EQ(records[i][4], c.strTsv) << c.pszLabel;
        EXPECT_EQ(records[i][6], c.strTsv) << c.pszLabel;
        EXPECT_EQ(CCliRunner::Fields(raw[i])[6], CCliText::EscapeField(c.strStored)) << c.pszLabel;
        EXPECT_NE(table.find("  " + c.strLine + "  "), std::string::npos) << c.pszLabel;
    }
    EXPECT_EQ(CCliRunner::Fields(raw[1])[6], "=?UTF-8?Q?Ren=C3=A9e?= <renee@example.org>");
    EXPECT_NE(table.find("Ren\u00e9e <renee@example.org>"), std::string::npos);
    // Nothing in the table can drive a terminal.
    for (const char control : {'\x1b', '\t', '\r', '\0'})
        EXPECT_EQ(table.find(control), std::string::npos) << int(control);
    EXPECT_EQ(table.find("\xc2\x9b"), std::string::npos);
}

// show prints the message as the message bar does; --raw as it was stored.
TEST_F(CliCheckTest, ShowDecodesTheMessageAsTheMessageBarDoes) {
    StartServer();
    const std::string mail =
        "From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>\r\nTo: Bob <bob@example.org>\r\n"
        "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\n"
        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Sch=F6ne Gr=FC=DFe aus K=F6ln, bis Freitag.\r\n";
    ASSERT_TRUE(m_server.Deliver("alice", mail));
    AddMailbox("Home");
    ASSERT_EQ(Cli({"check"}).m_nExit, 0);
    EXPECT_EQ(Ok({"show", "--mailbox", "Home", "--index", "0"}),
              "From: J\u00fcrgen <j@example.org>\nTo: Bob <bob@example.org>\n"
              "Subject: Gr\u00fc\u00dfe\nDate: Wed, 27 Nov 2002 13:58:10 +0000\n\n"
              "Sch\u00f6ne Gr\u00fc\u00dfe aus K\u00f6ln, bis Freitag.\n");
    EXPECT_EQ(Ok({"show", "--mailbox", "Home", "--index", "0", "--raw"}), mail);
}

TEST_F(CliCheckTest, SpamIsQueriedOrDeletedByTheUsersLists) {
    StartServer();
    ASSERT_TRUE(m_server.DeliverAll("alice", {Mail(kLunch, "Lunch"), Mail(kSpammer, "Offer"),
                                              Mail(kLunch, "Cheap flights to Rome")}));
    AddMailbox("Home");
    Ok({"blacklist", "add", "spam@bad.example"});
    Ok({"rule", "add", "--list", "subject", "--condition", "Contains", "--value", "CHEAP",
        "--action", "query"});

    const CCliResult result = Cli({"check"});
    ASSERT_EQ(result.m_nExit, 0) << result.m_strErr;
    // The blacklisted sender's message was deleted on the server, unrecorded.
    EXPECT_EQ(m_server.MessageCount("alice"), 2);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][6], "Lunch");
    EXPECT_EQ(records[0][2], "0x00");
    EXPECT_EQ(records[1][6], "Cheap flights to Rome");
    EXPECT_EQ(records[1][2], "0x20");
    EXPECT_EQ(records[1][9], "Subject Contains \"cheap\"");
    EXPECT_NE(Ok({"log"}).find("Tarnwick deleted Spam Mail  Reason:Senders Email Address "
                               "'spam@bad.example' is blacklisted   - Account:Home"),
              std::string::npos);
    // The rule that matched counted its hit, and the count reached its file.
    const auto rules = CCliRunner::Lines(Ok({"rule", "list", "--list", "subject", "--tsv"}));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(CCliRunner::Fields(rules[0]).back(), "1");
}

TEST_F(CliCheckTest, MarksAreActedOnByTheNextCheck) {
    StartServer();
    const std::string tea = Mail(kLunch, "Tea");
    ASSERT_TRUE(m_server.DeliverAll("alice", {Mail(kLunch, "Lunch"), tea, Mail(kLunch, "Gone")}));
    AddMailbox("Home");
    Ok({"settings", "set", "View", "DownloadAlways", "0"});
    ASSERT_EQ(Cli({"check"}).m_nExit, 0);
    ASSERT_EQ(Records().size(), 3u);
    EXPECT_EQ(Records()[1][2], "0x40");
    EXPECT_EQ(Ok({"show", "--mailbox", "Home", "--index", "1", "--raw"}),
              "Automatic message download disabled - Use Display Message to View\n");

    Ok({"mark", "--mailbox", "Home", "--index", "0", "--seen"});
    Ok({"mark", "--mailbox", "Home", "--index", "1", "--display"});
    Ok({"mark", "--mailbox", "Home", "--index", "2", "--delete"});
    EXPECT_EQ(Records()[2][2], "0x50");
    // A mark taken back before the check deletes nothing; set again, it does.
    Ok({"mark", "--mailbox", "Home", "--index", "2", "--undelete"});
    EXPECT_EQ(Records()[2][2], "0x40");
    Ok({"mark", "--mailbox", "Home", "--index", "2", "--delete"});

    const CCliResult result = Cli({"check"});
    ASSERT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(m_server.MessageCount("alice"), 2);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][2], "0x42");
    EXPECT_EQ(records[1][6], "Tea");
    // The requested text was downloaded and its notice flag cleared.
    EXPECT_EQ(records[1][2], "0x00");
    EXPECT_EQ(Ok({"show", "--mailbox", "Home", "--index", "1", "--raw"}), tea);
}

TEST_F(CliCheckTest, SendersOfRecordsGoToTheListsAsTheAddSenderCommandsPutThem) {
    StartServer();
    const char* pest = "Pest <pest@nuisance.example>";
    ASSERT_TRUE(m_server.DeliverAll("alice", {Mail(pest, "Hello"), Mail(kLunch, "Lunch")}));
    AddMailbox("Home");
    ASSERT_EQ(Cli({"check"}).m_nExit, 0);

    Ok({"blacklist", "add", "--mailbox", "Home", "--index", "0"});
    Ok({"friend", "add", "--mailbox", "Home", "--index", "1"});
    EXPECT_EQ(Ok({"blacklist", "show"}), "pest@nuisance.example\n");
    EXPECT_EQ(Records()[0][2], "0x10");
    const auto friends = CCliRunner::Lines(Ok({"rule", "list", "--list", "friends", "--tsv"}));
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(CCliRunner::Fields(friends[0])[4], "alice@example.com");

    // The marked message goes, and the sender's next one is deleted as spam.
    ASSERT_TRUE(m_server.Deliver("alice", Mail(pest, "Again")));
    ASSERT_EQ(Cli({"check"}).m_nExit, 0);
    EXPECT_EQ(m_server.MessageCount("alice"), 1);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][6], "Lunch");
}

TEST_F(CliCheckTest, AnUnreachableMailboxFailsTheCheckButNotTheOthers) {
    StartServer();
    ASSERT_TRUE(m_server.Deliver("alice", Mail(kLunch, "Lunch")));
    Ok({"account", "add", "--name", "Down", "--server", "127.0.0.1", "--port", "1", "--timeout",
        "2"},
       "x\n");
    AddMailbox("Home");
    Ok({"settings", "set", "Log", "LogNewMail", "1"});

    const CCliResult result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 1) << result.m_strErr;
    const auto out = CCliRunner::Lines(result.m_strOut);
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out.back().find(", 1 Server error(s)"), std::string::npos) << out.back();
    EXPECT_NE(result.m_strOut.find("Home 1 new message(s)"), std::string::npos);
    EXPECT_EQ(Records().size(), 1u);
    // The failed mailbox is named with its reason; the one that worked is not.
    EXPECT_NE(result.m_strErr.find(
                  "tarnwick-cli: mailbox Down failed: Could not connect to the POP3 mailbox "
                  "(127.0.0.1:1: connection refused)\n"),
              std::string::npos)
        << result.m_strErr;
    EXPECT_EQ(result.m_strErr.find("mailbox Home failed"), std::string::npos);

    // The log holds the new mail; clearing it empties it.
    EXPECT_NE(Ok({"log"}).find(" : New Mail - Account:Home, From:Alice <alice@example.com>, "
                               "Subject:Lunch, Date:Wed, 27 Nov 2002 13:58:10 +0000, Size: "),
              std::string::npos);
    Ok({"log", "--clear"});
    EXPECT_EQ(Ok({"log"}), "");
}
// A re-check of known mail changes nothing: the same records, byte for byte,
// and the data file is the very file the first check wrote.
TEST_F(CliCheckTest, AReCheckOfKnownMailLeavesTheRecordsAndTheDataFileAsTheyWere) {
    StartServer();
    std::vector<std::string> mails;
    for (int i = 0; i < 40; ++i)
        mails.push_back(Mail(kLunch, "Note " + std::to_string(i % 30))); // ten twins
    ASSERT_TRUE(m_server.DeliverAll("alice", mails));
    AddMailbox("Home");
    ASSERT_EQ(Cli({"check"}).m_nExit, 0);
    const std::string listed = Ok({"messages", "--tsv"});
    const std::string data = DataFolder() + "TarnwickData";
    const auto before = Snapshot();
    struct stat first {};
    ASSERT_EQ(::stat(data.c_str(), &first), 0);

    for (int round = 0; round < 2; ++round) {
        const CCliResult again = Cli({"check"});
        ASSERT_EQ(again.m_nExit, 0) << again.m_strErr;
        EXPECT_EQ(Ok({"messages", "--tsv"}), listed);
        EXPECT_EQ(Snapshot().at(data), before.at(data));
        struct stat now {};
        ASSERT_EQ(::stat(data.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, first.st_ino) << "the data file was not rewritten";
    }
    EXPECT_EQ(CCliRunner::Lines(listed).size(), 30u);
}

// The check logs in to the first mailbox while its records are still to be
// read, so that the server readies the mailbox meanwhile. Each server here
// changes the data file at the moment the client waits for its answer to
// PASS: only a check that reads the file after that login sees the change.
// What the login found ahead is used only when the records read name that
// same mailbox; otherwise the session gets nothing but QUIT, and a file that
// can no longer be read stops the check as before.
TEST_F(CliCheckTest, TheFirstLoginGoesAheadOfTheRecordsAndIsUsedOnlyForTheMailboxTheyName) {
    StartServer();
    ASSERT_TRUE(m_server.Deliver("alice", Mail(kLunch, "Lunch")));
    const std::string data = DataFolder() + "TarnwickData";
    // The file as it is when the records are read, in the first case: the
    // first mailbox is on the real server.
    AddMailbox("Home");
    const std::string onDovecot = CTestFiles::Read(data);
    ASSERT_FALSE(onDovecot.empty());

    enum class Change { OtherMailbox, Unreadable };
    struct CCase {
        const char* name;
        Change change;
        int exit;
    };
    const CCase cases[] = {
        {"the file now names another mailbox", Change::OtherMailbox, 0},
        {"the file can no longer be read", Change::Unreadable, 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        CFakePop3Server ahead;
        ahead.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Expect("PASS p\r\n")
            .Call([&] {
                std::filesystem::remove(data);
                if (c.change == Change::OtherMailbox)
                    CTestFiles::Write(data, onDovecot);
                else
                    std::filesystem::create_directory(data);
            })
            .Send("+OK\r\n")
            .Reply("QUIT\r\n", "+OK\r\n");
        std::string error;
        ASSERT_TRUE(ahead.Start(error)) << error;
        Ok({"account", "add", "--name", "Home", "--server", "127.0.0.1", "--security", "none",
            "--port", std::to_string(ahead.Port()), "--user", "u", "--timeout", "30"},
           "p\n");

        const CCliResult result = Cli({"check"});
        EXPECT_TRUE(ahead.Finish()) << ahead.Failure();
        EXPECT_EQ(ahead.Written(), "USER u\r\nPASS p\r\nQUIT\r\n");
        EXPECT_EQ(result.m_nExit, c.exit) << result.m_strErr;
        if (c.change == Change::OtherMailbox) {
            EXPECT_NE(result.m_strOut.find("Home 1 new message(s)"), std::string::npos)
                << result.m_strOut;
            EXPECT_EQ(Records().size(), 1u);
        } else {
            EXPECT_NE(result.m_strErr.find(data + ": "), std::string::npos) << result.m_strErr;
            // Nothing was written over what could not be read.
            EXPECT_TRUE(std::filesystem::is_directory(data));
        }
    }
}

TEST_F(CliCheckTest, ACancelledCheckSaysSoAndFails) {
    // The server stalls, and Ctrl-C arrives while the check waits for it: on
    // the first header, or on the answer to USER (the first login is made
    // before the records are read, and is cancelled as any other).
    struct CCase {
        const char* name;
        std::string interruptAfter; // what the client has written then
    };
    const CCase cases[] = {
        {"while it waits for a header", "TOP 1 0\r\n"},
        {"while it signs in", "USER u\r\n"},
    };
    Ok({"settings", "set", "Settings", "Progress", "1"});
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(DataFolder() + "TarnwickData");
        CFakePop3Server server;
        server.Send("+OK ready\r\n").Expect("USER u\r\n");
        if (c.interruptAfter == "TOP 1 0\r\n")
            server.Send("+OK\r\n")
                .Reply("PASS p\r\n", "+OK\r\n")
                .Reply("CAPA\r\n", "-ERR unknown command\r\n")
                .Reply("STAT\r\n", "+OK 1 100\r\n")
                .Reply("UIDL\r\n", "-ERR unknown command\r\n")
                .Reply("STAT\r\n", "+OK 1 100\r\n")
                .Reply("LIST\r\n", "+OK\r\n1 100\r\n.\r\n")
                .Expect("TOP 1 0\r\n");
        server.Stall(4000);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        Ok({"account", "add", "--name", "Slow", "--server", "127.0.0.1", "--security", "none",
            "--port", std::to_string(server.Port()), "--user", "u", "--timeout", "30"},
           "p\n");

        const CCliResult result = CCliRunner::RunInterrupted({"check"}, [&] {
            return server.Written().find(c.interruptAfter) != std::string::npos;
        });
        server.Finish();
        EXPECT_EQ(result.m_nExit, 1) << result.m_strErr;
        EXPECT_NE(result.m_strErr.find("tarnwick-cli: the check was cancelled\n"),
                  std::string::npos)
            << result.m_strErr;
        // The cancel is no server error.
        EXPECT_EQ(result.m_strErr.find("mailbox Slow failed"), std::string::npos)
            << result.m_strErr;
    }
}

} // namespace
