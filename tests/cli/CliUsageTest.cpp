// Help, refused input, settings and the single-instance lock: what the
// program does before and around its work on the files.
#include <QLockFile>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "CCliFixture.h"
#include "cli/CCliText.h"
#include "forms/CSpamSettingsForm.h"
#include "qtprofile/CInstancePaths.h"
#include "qtprofile/CQtProfileStore.h"

namespace {
// A filled profile and data folder: one mailbox, one rule of each list, a
// blacklist entry and a changed setting, so that a refused command has
// something to damage.
class CliUsageTest : public CCliFixture {
protected:
    // The tests that call this rely on its exact contents: one mailbox, Home, which is also #0,
    // without messages, and one subject rule, so that rule 0 is both first and last and there is
    // no rule 1. A second entry in either list would change the expected error texts. It is called
    // by the tests that need it and not for every test, because others look at the defaults.
    void Fill() {
        Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
        Ok({"rule", "add", "--list", "subject", "--condition", "contains", "--value", "cheap"});
        Ok({"rule", "add", "--list", "sender", "--condition", "ends with", "--value", ".biz",
            "--part", "domain", "--action", "query"});
        Ok({"rule", "add", "--list", "header", "--condition", "is present", "--header",
            "X-Spam-Flag"});
        Ok({"friend", "add", "Mum <mum@example.org>"});
        Ok({"blacklist", "add", "spam@bad.example"});
        // 45 differs from the default of 20, so reading it back proves that the stored value was
        // found.
        Ok({"settings", "set", "Schedule", "CheckInterval", "45"});
    }
};

TEST_F(CliUsageTest, HelpIsOfferedForTheProgramAndEveryCommand) {
    // Commands with and without subcommands are both asked, since the check below treats them
    // differently.
    const std::vector<std::vector<std::string>> asks = {
        {"--help"},
        {"help"},
        {"account", "--help"},
        {"account", "add", "--help"},
        {"account", "list", "--help"},
        {"account", "remove", "--help"},
        {"account", "set", "--help"},
        {"check", "--help"},
        {"messages", "--help"},
        {"mark", "--help"},
        {"show", "--help"},
        {"rule", "add", "--help"},
        {"rule", "list", "--help"},
        {"rule", "remove", "--help"},
        {"rule", "move", "--help"},
        {"blacklist", "add", "--help"},
        {"blacklist", "show", "--help"},
        {"friend", "add", "--help"},
        {"settings", "get", "--help"},
        {"settings", "set", "--help"},
        {"settings", "list", "--help"},
        {"log", "--help"},
        {"test-message", "--help"},
    };
    for (const auto& ask : asks) {
        const CCliResult result = Cli(ask);
        EXPECT_EQ(result.m_nExit, 0) << ask[0];
        // rfind with position 0 can match only at the very start, so this tests that the output
        // begins with the text.
        EXPECT_EQ(result.m_strOut.rfind("Usage: tarnwick-cli", 0), 0u) << result.m_strOut;
        // The synopsis names the command asked about.
        if (ask.size() > 1 && ask[1] != "--help") {
            // Asks such as "check --help" or plain "help" have no second command word and are
            // skipped by the condition. For "account add --help" the output must hold "account
            // add".
            EXPECT_NE(result.m_strOut.find(ask[0] + " " + ask[1]), std::string::npos);
        }
    }
    const CCliResult version = Cli({"--version"});
    EXPECT_EQ(version.m_nExit, 0);
    EXPECT_EQ(version.m_strOut.rfind("tarnwick-cli ", 0), 0u);
    // --help wins over anything else given, and nothing is touched.
    EXPECT_EQ(Cli({"account", "add", "--name", "x", "--help"}).m_nExit, 0);
    // The command before lacks --server and would be refused without --help. This test never calls
    // Fill, so an account file here could only have been left by one of the commands above.
    EXPECT_FALSE(Snapshot().count(DataFolder() + "TarnwickData"));
}

// For each refused command four things must hold together: exit status 2, exactly one line on the
// error output, nothing on the standard output, and files equal to those before.
TEST_F(CliUsageTest, BadInputIsRefusedWithOneLineAndChangesNothing) {
    Fill();
    const std::map<std::string, std::string> before = Snapshot();
    // If these two files were missing from the snapshot, the comparisons below would hold without
    // proving that the accounts and settings stayed as they were.
    ASSERT_TRUE(before.count(DataFolder() + "TarnwickData"));
    ASSERT_TRUE(before.count(ConfigFile()));

    // The input is what the command finds on its standard input. The account add rows mostly carry
    // a password line, so that a missing password is not what they are refused for.
    struct CCase {
        std::vector<std::string> m_arrArgs;
        std::string m_strInput;
        // The line after "tarnwick-cli: "; of a line ending in the command's
        // usage only the part up to "; usage:".
        std::string m_strError;
    };
    // Limits are tried one step outside: a timeout of 0 and 601 for 1 to 600, a port of 0 and
    // 65536 for 1 to 65535, a client id of 257 characters for at most 256. Apart from the value
    // under test a row is kept valid, since only one error is reported. Rows that name a rule, a
    // message or a mailbox depend on what Fill stored, for example "it holds 1" for the subject
    // list.
    const std::vector<CCase> cases = {
        {{}, "", "no command given (see tarnwick-cli --help)"},
        {{"frobnicate"}, "", "unknown command 'frobnicate' (see tarnwick-cli --help)"},
        {{"account"}, "", "'account' needs a subcommand (see tarnwick-cli account --help)"},
        {{"account", "rename"},
         "",
         "unknown command 'account rename' (see tarnwick-cli account --help)"},
        {{"account", "list", "--verbose"}, "", "unknown option --verbose; usage:"},
        {{"account", "list", "extra"}, "", "unexpected operand 'extra'; usage:"},
        {{"account", "add", "--name", "Home", "--server", "x"},
         "pw\n",
         "the account name Home is already in use"}, // name in use
        {{"account", "add", "--name", " Home ", "--server", "x"},
         "pw\n",
         "the account name Home is already in use"}, // in use once trimmed
        {{"account", "add", "--name", "   ", "--server", "x"}, "pw\n", "the account name is empty"},
        {{"account", "add", "--name", "B", "--server", " "},
         "pw\n",
         "the POP3 server name is empty"},
        {{"account", "add", "--name", "B"}, "pw\n", "account add needs --name and --server"},
        {{"account", "add", "--name", "B", "--server", "x", "--timeout", "0"},
         "pw\n",
         "the timeout must be a whole number of seconds from 1 to 600, not '0'"},
        {{"account", "add", "--name", "B", "--server", "x", "--timeout", "601"},
         "pw\n",
         "the timeout must be a whole number of seconds from 1 to 600, not '601'"},
        {{"account", "add", "--name", "B", "--server", "x", "--timeout", "30s"},
         "pw\n",
         "the timeout must be a whole number of seconds from 1 to 600, not '30s'"},
        {{"account", "add", "--name", "B", "--server", "x", "--port", "0"},
         "pw\n",
         "the port must be a whole number from 1 to 65535, not '0'"},
        {{"account", "add", "--name", "B", "--server", "x", "--port", "65536"},
         "pw\n",
         "the port must be a whole number from 1 to 65535, not '65536'"},
        {{"account", "add", "--name", "B", "--server", "x", "--port"},
         "pw\n",
         "option --port needs a value; usage:"},
        {{"account", "add", "--name", "B", "--server", "x", "--password", "pw"},
         "",
         "unknown option --password; usage:"},
        {{"account", "add", "--name", "B", "--server", "x"},
         "",
         "no password on standard input (give it as one line)"}, // no password line
        {{"account", "add", "--name", "B", "--name", "C", "--server", "x"},
         "pw\n",
         "option --name given twice; usage:"},
        {{"account", "set", "Home", "--timeout", "601"},
         "",
         "the timeout must be a whole number of seconds from 1 to 600, not '601'"},
        {{"account", "set", "Home", "--filter", "maybe"},
         "",
         "--filter takes on or off, not 'maybe'"},
        {{"account", "set", "Home"}, "", "account set needs at least one field to change"},
        {{"account", "set", "Home", "--sound", "/nonexistent/ding.wav"},
         "",
         "--sound takes a sound file or default, and '/nonexistent/ding.wav' is not a file"},
        {{"account", "set", "Home", "--authserv-id", "mx.example.com; dmarc=pass"},
         "",
         "--authserv-id 'mx.example.com; dmarc=pass': The authserv-id must be one word, such as "
         "mx.example.com: the name your mail server writes first in its Authentication-Results "
         "lines."},
        {{"account", "set", "Nobody", "--port", "111"}, "", "no mailbox named 'Nobody'"},
        {{"account", "remove", "Nobody"}, "", "no mailbox named 'Nobody'"},
        {{"account", "remove", "#7"}, "", "no mailbox named '#7'"},
        {{"mark", "--mailbox", "Home", "--index", "0", "--delete"},
         "",
         "mailbox Home has no message 0 (it holds 0)"}, // no records yet
        {{"mark", "--mailbox", "Home", "--index", "0"},
         "",
         "give exactly one of --delete, --undelete, --display, --seen"},
        {{"mark", "--mailbox", "Home", "--index", "0", "--seen", "--delete"},
         "",
         "give exactly one of --delete, --undelete, --display, --seen"},
        {{"show", "--mailbox", "Home", "--index", "-1"},
         "",
         "mailbox Home has no message -1 (it holds 0)"},
        {{"rule", "add", "--list", "junk", "--condition", "contains", "--value", "x"},
         "",
         "unknown rule list 'junk' (subject, sender, header or friends)"},
        {{"rule", "add", "--list", "subject", "--condition", "resembles", "--value", "x"},
         "",
         "unknown condition 'resembles'"},
        {{"rule", "add", "--list", "subject", "--condition", "is present"},
         "",
         "the condition 'is present' is not offered for the subject list"},
        {{"rule", "add", "--list", "sender", "--condition", "is missing"},
         "",
         "the condition 'is missing' is not offered for the sender list"},
        {{"rule", "add", "--list", "header", "--condition", "is present", "--header", "  "},
         "",
         "The Header line cannot be blank"},
        {{"rule", "add", "--list", "header", "--condition", "is missing", "--header",
          "X-Spam: yes"},
         "",
         "The Header line must be a header name alone, such as X-Spam-Flag, without a colon, "
         "blanks or line breaks"},
        {{"rule", "add", "--list", "subject", "--condition", "contains"},
         "",
         "the condition contains needs --value"},
        {{"rule", "add", "--list", "friends", "--condition", "starts with", "--value", "a"},
         "",
         "the condition 'starts with' is not offered for the friends list"},
        {{"rule", "add", "--list", "friends", "--condition", "equals", "--value", ""},
         "",
         "The Email Address line cannot be blank"},
        {{"rule", "add", "--list", "friends", "--condition", "equals", "--value", "a", "--action",
          "delete"},
         "",
         "friends have no action"},
        {{"rule", "add", "--list", "subject", "--condition", "contains", "--value", "x", "--action",
          "destroy"},
         "",
         "unknown action 'destroy' (accept, query or delete)"},
        {{"rule", "add", "--list", "subject", "--condition", "contains", "--value", "x", "--header",
          "To"},
         "",
         "--header is only for the header list"},
        {{"rule", "add", "--list", "sender", "--condition", "contains", "--value", "x", "--part",
          "host"},
         "",
         "--part takes address or domain, not 'host'"},
        {{"rule", "remove", "--list", "subject", "--index", "1"},
         "",
         "the subject list has no rule 1 (it holds 1)"},
        {{"rule", "move", "--list", "subject", "--index", "0", "--up"},
         "",
         "rule 0 is already the first"},
        {{"rule", "move", "--list", "subject", "--index", "0", "--down"},
         "",
         "rule 0 is already the last"},
        {{"rule", "move", "--list", "subject", "--index", "0"},
         "",
         "give exactly one of --up and --down"},
        {{"blacklist", "add", ""}, "", "no address in ''"},
        {{"blacklist", "add"}, "", "give either an ADDRESS or --mailbox and --index"},
        {{"blacklist", "add", "--mailbox", "Home", "--index", "0"},
         "",
         "mailbox Home has no message 0 (it holds 0)"}, // no records yet
        {{"friend", "add", "x@y.example", "--mailbox", "Home", "--index", "0"},
         "",
         "give either an ADDRESS or --mailbox and --index"},
        {{"blacklist", "add", "a@b.example\r\nc@d.example"},
         "",
         "an address must not hold control characters or line breaks"},
        {{"friend", "add", "<>"}, "", "no address in '<>'"},
        {{"settings", "set", "Settings", "StartDelay", "31"},
         "",
         "Settings StartDelay must be a whole number from 1 to 30, not '31'"},
        {{"settings", "set", "Schedule", "CheckInterval", "0"},
         "",
         "Schedule CheckInterval must be a whole number from 1 to 1500, not '0'"},
        {{"settings", "set", "Settings", "PlaySound", "2"},
         "",
         "Settings PlaySound must be a whole number from 0 to 1, not '2'"},
        {{"settings", "set", "Filters", "BlacklistAction", "0"},
         "",
         "Filters BlacklistAction must be a whole number from 1 to 2, not '0'"},
        {{"settings", "set", "Filters", "ProviderSpamAction", "0"},
         "",
         "Filters ProviderSpamAction must be a whole number from 1 to 2, not '0'"},
        {{"settings", "set", "Settings", "MainPath", "/tmp"},
         "",
         "Settings MainPath cannot be set: every save writes it empty"},
        {{"settings", "set", "Settings", "NoSuchValue", "1"},
         "",
         "no setting NoSuchValue in section Settings (see tarnwick-cli settings list)"},
        {{"settings", "get", "Settings"}, "", "missing operand; usage:"},
        {{"test-message", "/nonexistent/header.txt"},
         "",
         "/nonexistent/header.txt: No such file or directory"},
        {{"test-message", "/dev/zero"},
         "",
         "/dev/zero: not a regular file"}, // not a regular file: never read
        // Control characters would break the tables and the tree; a port or a
        // blank has no place in a host name.
        {{"account", "add", "--name", "Line\nbreak", "--server", "x"},
         "pw\n",
         "the account name must not hold control characters (a line break, a tab or an escape)"},
        {{"account", "add", "--name", "Red\x1b[31m", "--server", "x"},
         "pw\n",
         "the account name must not hold control characters (a line break, a tab or an escape)"},
        {{"account", "set", "Home", "--name", "Tab\there"},
         "",
         "the account name must not hold control characters (a line break, a tab or an escape)"},
        {{"account", "add", "--name", "B", "--server", "pop.example.com:995"},
         "pw\n",
         "the POP3 server name must not hold a colon; give the port with --port"},
        {{"account", "add", "--name", "B", "--server", "pop example.com"},
         "pw\n",
         "the POP3 server name must not hold blanks or control characters"},
        {{"account", "add", "--name", "B", "--server", "pop.example.com\x7f"},
         "pw\n",
         "the POP3 server name must not hold blanks or control characters"},
        {{"account", "set", "Home", "--server", "[::1]:110"},
         "",
         "the POP3 server name must not hold a colon; give the port with --port"},
        {{"account", "set", "Home", "--user", "me\x1b"},
         "",
         "the user name must not hold control characters"},
        {{"account", "set", "Home", "--client-id", std::string(257, 'c')},
         "",
         "the client id must be at most 256 characters long"},
        // Entries that would match every sender.
        {{"friend", "add", "@"},
         "",
         "'@' would match every sender; give a whole address or domain"},
        {{"friend", "add", "x"},
         "",
         "'x' would match every sender; give a whole address or domain"},
        {{"blacklist", "add", "."},
         "",
         "'.' would match every sender; give a whole address or domain"},
        {{"blacklist", "add", "<@.>"},
         "",
         "'@.' would match every sender; give a whole address or domain"},
        {{"check", "--mailbox", "Nobody"}, "", "no mailbox named 'Nobody'"},
    };
    for (const CCase& c : cases) {
        std::string words;
        // Each argument gets its own brackets, so that empty and blank ones can be seen in a
        // failure: blacklist add with an empty address prints as [blacklist] [add] [].
        for (const std::string& arg : c.m_arrArgs)
            words += "[" + arg + "] ";
        const CCliResult result = Cli(c.m_arrArgs, c.m_strInput);
        EXPECT_EQ(result.m_nExit, 2) << words << result.m_strErr;
        const auto lines = CCliRunner::Lines(result.m_strErr);
        EXPECT_EQ(lines.size(), 1u) << words << result.m_strErr;
        // The count above is only an expectation, so that the remaining cases still run after a
        // failure. This check keeps lines[0] from being read when the command printed nothing.
        if (!lines.empty()) {
            const std::string expected = "tarnwick-cli: " + c.m_strError;
            // An entry ending in "; usage:" is compared as a beginning, with a blank after it, so
            // the synopsis that follows may change without touching the table. All other entries
            // must match the whole line.
            if (expected.ends_with("; usage:")) {
                EXPECT_TRUE(lines[0].starts_with(expected + " ")) << words << lines[0];
            } else {
                EXPECT_EQ(lines[0], expected) << words;
            }
        }
        EXPECT_EQ(result.m_strOut, "") << words;
        // The snapshot is not taken again between cases. A command that does change a file
        // therefore makes every later case fail here too, and the first failure is the one that
        // counts.
        EXPECT_TRUE(Snapshot() == before) << "files changed by " << words;
    }
}

// The test holds the lock in place of a running Tarnwick. Commands that write must then refuse,
// readers must go on, and once the lock is released a write must succeed again.
TEST_F(CliUsageTest, WritersRefuseWhileTarnwickHoldsTheLock) {
    Fill();
    // Taken before the lock file exists and compared while it does, so the lock file must not be
    // among the files that Snapshot collects.
    const std::map<std::string, std::string> before = Snapshot();
    QLockFile lock(InstancePaths::LockFile());
    // A stale time of 0 means that for this lock object age alone never makes a lock stale. That
    // covers only the object here; the program has to apply a rule of its own when it finds the
    // aged file.
    lock.setStaleLockTime(0);
    // Does not wait. Without the lock the commands below would really write, so the test ends here
    // if it cannot be had.
    ASSERT_TRUE(lock.tryLock(0));
    // Tarnwick has been running for an hour: a lock that old is still its lock.
    const std::string path = InstancePaths::LockFile().toStdString();
    // The first entry is the access time, the second the modification time. Qt judges a lock's age
    // by its file, and 3600 seconds is far beyond the 30 seconds after which a QLockFile with
    // default settings treats a lock as stale.
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // Must come after tryLock, which creates the file whose times are set here.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0), 0);

    // The arguments are complete and fit what Fill stored, so that the lock is the only ground for
    // refusal. An added command that writes the profile or the data files belongs in this list.
    const std::vector<std::vector<std::string>> writers = {
        {"account", "add", "--name", "B", "--server", "x"},
        {"account", "remove", "Home"},
        {"account", "set", "Home", "--port", "111"},
        {"check"},
        {"rule", "add", "--list", "subject", "--condition", "contains", "--value", "x"},
        {"rule", "remove", "--list", "subject", "--index", "0"},
        {"blacklist", "add", "x@y.example"},
        {"friend", "add", "x@y.example"},
        {"settings", "set", "Schedule", "CheckInterval", "50"},
        {"log", "--clear"},
    };
    for (const auto& args : writers) {
        // Every command gets a password line, though account add is the one here that needs it; a
        // missing password must not be what stops it.
        const CCliResult result = Cli(args, "pw\n");
        EXPECT_EQ(result.m_nExit, 2) << args[0] << " " << args[1];
        EXPECT_NE(result.m_strErr.find("Tarnwick is running"), std::string::npos)
            << result.m_strErr;
        EXPECT_TRUE(Snapshot() == before) << args[0] << " " << args[1];
    }
    // Readers go on while Tarnwick runs.
    EXPECT_NE(Ok({"account", "list", "--tsv"}).find("Home"), std::string::npos);
    // Still the 45 from Fill, which also shows that the refused attempt to store 50 had no effect.
    EXPECT_EQ(Ok({"settings", "get", "Schedule", "CheckInterval"}), "45\n");

    lock.unlock();
    // The same command that was refused above now passes, so it was the lock and nothing in its
    // arguments that stopped it.
    Ok({"settings", "set", "Schedule", "CheckInterval", "50"});
    EXPECT_EQ(Ok({"settings", "get", "Schedule", "CheckInterval"}), "50\n");
}

// Fill is not called, so the first reads show the defaults. A later read of a value set here must
// give the new one.
TEST_F(CliUsageTest, SettingsAreReadAndWrittenByTheirValueNames) {
    // Defaults before anything is stored, names matched without regard to case.
    EXPECT_EQ(Ok({"settings", "get", "Filters", "BlacklistAction"}), "2\n");
    EXPECT_EQ(Ok({"settings", "get", "view", "abortlimit"}), "25\n");
    // The name holds a blank and is passed as one argument. An empty value prints as a bare line
    // feed and is not an error.
    EXPECT_EQ(Ok({"settings", "get", "Settings", "Mail Client"}), "\n");

    // 30 is the highest start delay that is accepted; the refused input above includes 31.
    Ok({"settings", "set", "Settings", "StartDelay", "30"});
    // Blanks and quotes are part of the value and must come back unchanged; nothing may split or
    // unquote the text on its way to the profile and back.
    Ok({"settings", "set", "Settings", "EmailClient", "mutt -f '/var/mail/x y'"});
    // A size above 16 bits is kept as its two stored halves.
    Ok({"settings", "set", "Filters", "MinSizeHI", "1"});
    // The high half counts units of 65536, so 1 and 5 together stand for 65541 bytes. The halves
    // are set and read one at a time, and setting one must leave the other alone.
    Ok({"settings", "set", "Filters", "MinSizeLO", "5"});
    EXPECT_EQ(Ok({"settings", "get", "Settings", "StartDelay"}), "30\n");
    EXPECT_EQ(Ok({"settings", "get", "Settings", "EmailClient"}), "mutt -f '/var/mail/x y'\n");
    EXPECT_EQ(Ok({"settings", "get", "Filters", "MinSizeHI"}), "1\n");
    EXPECT_EQ(Ok({"settings", "get", "Filters", "MinSizeLO"}), "5\n");
    // Desktop notifications are on until switched off.
    EXPECT_EQ(Ok({"settings", "get", "Settings", "DesktopNotify"}), "1\n");
    Ok({"settings", "set", "Settings", "DesktopNotify", "0"});
    EXPECT_EQ(Ok({"settings", "get", "Settings", "DesktopNotify"}), "0\n");
    // The tray's monochrome pictures are a switch of the View section.
    EXPECT_EQ(Ok({"settings", "get", "View", "MonoTrayIcon"}), "0\n");
    Ok({"settings", "set", "View", "MonoTrayIcon", "1"});
    EXPECT_EQ(Ok({"settings", "get", "View", "MonoTrayIcon"}), "1\n");

    // Every value appears in the list, the changed ones with their new values.
    const auto lines = CCliRunner::Lines(Ok({"settings", "list", "--tsv"}));
    // The number of all settings the program lists. Adding or dropping a setting has to change it
    // here as well.
    EXPECT_EQ(lines.size(), 66u);
    std::map<std::string, std::string> values;
    for (const std::string& line : lines) {
        const auto fields = CCliRunner::Fields(line);
        // Section, name and value. An empty value must still yield its third field, and the
        // assertion guards the index on the next line.
        ASSERT_EQ(fields.size(), 3u) << line;
        values[fields[0] + "/" + fields[1]] = fields[2];
    }
    EXPECT_EQ(values["Settings/StartDelay"], "30");
    // Not set in this test, so the list must show the default and not leave the entry out.
    EXPECT_EQ(values["Schedule/CheckInterval"], "20");
    EXPECT_EQ(values["Settings/MainPath"], "");
    EXPECT_EQ(values["Filters/MaxSizeLO"], "25000");
    EXPECT_EQ(values["Settings/DesktopNotify"], "0");
    // The provider's verdicts are queried until the user chooses otherwise.
    for (const char* name :
         {"AuthFailCheck", "AuthFailAction", "ProviderSpamCheck", "ProviderSpamAction"})
        EXPECT_EQ(values[std::string("Filters/") + name], "1") << name;
    Ok({"settings", "set", "Filters", "AuthFailAction", "2"});
    EXPECT_EQ(Ok({"settings", "get", "Filters", "AuthFailAction"}), "2\n");
}

// "Larger than 0 bytes" with Delete deletes every new message on the server:
// settings set keeps such a change only when told so, as the form asks.
TEST_F(CliUsageTest, ASizeTestThatDeletesEveryMessageIsAskedAbout) {
    // The dangerous state needs several values at once: the action Delete, which is 2, the size
    // test switched on and both halves of the limit at 0. These two commands pass without a
    // question because the low half is still at its default of 25000; only the next change
    // completes the state.
    Ok({"settings", "set", "Filters", "LargeMsgAction", "2"});
    Ok({"settings", "set", "Filters", "MaxSizeHI", "0"});
    const std::map<std::string, std::string> before = Snapshot();
    const std::vector<std::string> zero = {"settings", "set", "Filters", "MaxSizeLO", "0"};
    // Without a terminal to ask on, refused without a change.
    const CCliResult refused = Cli(zero, "y\n");
    EXPECT_EQ(refused.m_nExit, 2);
    EXPECT_NE(refused.m_strErr.find(CSpamSettingsForm::kEveryMessageWarning), std::string::npos)
        << refused.m_strErr;
    // The refusal must also name the option with which the change can be made without a terminal.
    EXPECT_NE(refused.m_strErr.find("--yes"), std::string::npos) << refused.m_strErr;
    EXPECT_TRUE(Snapshot() == before);
    // On a terminal: No (or just Enter) keeps the former value, y the new one.
    for (const char* typed : {"n", ""}) {
        // The last argument is what is typed at the question; the empty text stands for Enter
        // alone.
        const CCliResult asked = CCliRunner::RunOnTerminal(zero, 0, typed);
        // Declining ends with the same status as a refusal, so a caller can tell that the setting
        // was not stored.
        EXPECT_EQ(asked.m_nExit, 2) << asked.m_strOut;
        EXPECT_NE(asked.m_strOut.find("Keep this setting? [y/N]"), std::string::npos)
            << asked.m_strOut;
        EXPECT_EQ(Ok({"settings", "get", "Filters", "MaxSizeLO"}), "25000\n");
    }
    // The same command for the third time; only the answer differs, and now the change is stored.
    const CCliResult kept = CCliRunner::RunOnTerminal(zero, 0, "y");
    EXPECT_EQ(kept.m_nExit, 0) << kept.m_strOut;
    EXPECT_EQ(Ok({"settings", "get", "Filters", "MaxSizeLO"}), "0\n");
    // Once it stands, other changes are not asked about; --yes asks nothing.
    Ok({"settings", "set", "Schedule", "CheckInterval", "30"});
    // Switching the size test off leaves the dangerous state, so switching it on again enters it
    // anew and is refused without a terminal. The interval change before it passed although the
    // state stood: what matters is whether a change brings the state about.
    Ok({"settings", "set", "Filters", "LargeMsgCheck", "0"});
    EXPECT_EQ(Cli({"settings", "set", "Filters", "LargeMsgCheck", "1"}).m_nExit, 2);
    Ok({"settings", "set", "Filters", "LargeMsgCheck", "1", "--yes"});
    EXPECT_EQ(Ok({"settings", "get", "Filters", "LargeMsgCheck"}), "1\n");
    // Query instead of Delete deletes nothing: no question.
    Ok({"settings", "set", "Filters", "LargeMsgAction", "1"});
    Ok({"settings", "set", "Filters", "LargeMsgCheck", "0"});
    // This is the change that was refused above while the action was Delete. The limit is still 0,
    // so the action alone makes the difference.
    Ok({"settings", "set", "Filters", "LargeMsgCheck", "1"});
}

// Puts a folder where a file is expected, which makes opening or reading it as a file fail even
// for root, whom permission bits would not stop. The command must then end with status 2 and name
// the path.
TEST_F(CliUsageTest, FileErrorsEndWithStatusTwo) {
    Fill();
    struct CCase {
        std::string m_strFile; // replaced by a folder of that name for the command
        std::vector<std::string> m_arrArgs;
    };
    // Both reading and writing commands are covered. The last row adds to the blacklist, which is
    // kept in BList.lst, and yet fails on Sender.flt: a command can depend on a file other than
    // the one it is asked to change.
    const std::vector<CCase> cases = {
        {ConfigFile(), {"settings", "set", "Schedule", "CheckInterval", "50"}},
        {DataFolder() + "TarnwickData", {"account", "list"}},
        {DataFolder() + "TarnwickData", {"account", "remove", "Home"}},
        {DataFolder() + "Subject.flt", {"rule", "list"}},
        {DataFolder() + "Sender.flt", {"blacklist", "add", "x@y.example"}},
    };
    for (const CCase& c : cases) {
        // The contents are kept in memory so that the file can be put back after the case; they
        // must be read before the file is removed.
        const std::string bytes = Snapshot()[c.m_strFile];
        ASSERT_EQ(std::remove(c.m_strFile.c_str()), 0) << c.m_strFile;
        // The path has to be free first, as mkdir fails on an existing name. Without the folder
        // the command would meet a missing file, which is a different case from an unreadable one.
        ASSERT_EQ(::mkdir(c.m_strFile.c_str(), 0700), 0);
        const CCliResult result = Cli(c.m_arrArgs);
        EXPECT_EQ(result.m_nExit, 2) << c.m_strFile << "\n" << result.m_strErr;
        EXPECT_NE(result.m_strErr.find(c.m_strFile), std::string::npos) << result.m_strErr;
        // The folder has to go before the file can be written under the same name. Restoring it
        // lets every case start from the filled state, so that a failure belongs to the file of
        // that case.
        std::filesystem::remove_all(c.m_strFile);
        std::ofstream(c.m_strFile, std::ios::binary) << bytes;
    }
    // The value from Fill; the 50 from the first case must not have been stored anywhere that is
    // still read.
    EXPECT_EQ(Ok({"settings", "get", "Schedule", "CheckInterval"}), "45\n");
}

// Values that settings set would refuse can still stand in a profile. They are corrected while
// loading, and the next save writes the corrected values back.
TEST_F(CliUsageTest, SettingsAreReadWithTheLoadRules) {
    {
        // Writing through the store goes round the checks of settings set, which accepts neither a
        // start delay of 0 nor any MainPath. The block ends the store's life, after Flush, before
        // a command reads the same profile.
        CQtProfileStore store;
        store.WriteInt("Settings", "StartDelay", 0);
        store.WriteInt("Settings", "StartEmail", 1);
        store.WriteString("Settings", "EmailClient", "mutt");
        // ShowDisplay is stored as 1 beside ClientHideDisplay, StartEmail and a client to start.
        // With these together the program must report ShowDisplay as 0, not as it was stored.
        store.WriteInt("Settings", "ClientHideDisplay", 1);
        store.WriteInt("Settings", "ShowDisplay", 1);
        store.WriteString("Settings", "MainPath", "/somewhere");
        store.Flush();
    }
    EXPECT_EQ(Ok({"settings", "get", "Settings", "StartDelay"}), "5\n");
    EXPECT_EQ(Ok({"settings", "get", "Settings", "ShowDisplay"}), "0\n");
    EXPECT_EQ(Ok({"settings", "get", "Settings", "MainPath"}), "\n");
    // A save writes the settings as they were read, as every save does.
    Ok({"settings", "set", "Schedule", "CheckAuto", "1"});
    // Opened only after the command, so that it sees what the save wrote. The command named
    // CheckAuto alone, yet StartDelay has gone from 0 to 5 in the profile, because a save writes
    // the other settings too.
    CQtProfileStore store;
    EXPECT_EQ(store.GetInt("Settings", "StartDelay", -1), 5);
    // The fallback "?" tells an entry stored as empty from a missing one: MainPath must be there
    // and be empty. The -1 serves the same purpose for the numbers.
    EXPECT_EQ(store.GetString("Settings", "MainPath", "?"), "");
    EXPECT_EQ(store.GetInt("Schedule", "CheckAuto", -1), 1);
}

// A mailbox's own sound is kept in the profile by its name, as a full path,
// follows a new name, goes back to the global sound with "default" and goes
// with the mailbox.
TEST_F(CliUsageTest, AccountSetGivesAMailboxItsOwnSound) {
    Fill();
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "sounds";
    std::filesystem::create_directories(folder);
    // Four bytes are enough, as the option asks for an existing file and does not check that it
    // can be played.
    std::ofstream(folder / "ding.wav") << "RIFF";
    // Makes the bare name ding.wav of the first step resolve, so that the step can show that the
    // full path is stored and not the name as typed.
    std::filesystem::current_path(folder);
    const std::string full = (folder / "ding.wav").string();
    // A step is one command and the state of the profile after it. An empty last member means that
    // no second key is looked at.
    struct Step {
        std::vector<std::string> args;
        std::string key;   // where the sound is then
        std::string value; // and what it is
        std::string gone;  // a key that must be empty by then
    };
    // The steps build on one another and must stay in this order. The sound is stored under Home,
    // moves to "Home & Away" with the rename, is emptied by DEFAULT in capitals, is set again
    // through the index form #0 together with a port, and goes when the mailbox is removed.
    const std::vector<Step> steps = {
        {{"account", "set", "Home", "--sound", "ding.wav"}, "Home", full, ""},
        {{"account", "set", "Home", "--name", "Home & Away"}, "Home & Away", full, "Home"},
        {{"account", "set", "Home & Away", "--sound", "DEFAULT"}, "Home & Away", "", ""},
        {{"account", "set", "#0", "--sound", full, "--port", "111"}, "Home & Away", full, ""},
        {{"account", "remove", "Home & Away"}, "Home & Away", "", "Home"},
    };
    for (const Step& step : steps) {
        Ok(step.args);
        // A new store for every step, so that each one reads what the command before it has just
        // written.
        CQtProfileStore store;
        // With "?" as the fallback, a missing entry cannot pass for an empty one. The check of the
        // former name below uses an empty fallback, because there a missing entry and an empty one
        // are equally good.
        EXPECT_EQ(store.GetString("MailboxSounds", step.key, "?"), step.value) << step.args[3];
        if (!step.gone.empty()) {
            EXPECT_EQ(store.GetString("MailboxSounds", step.gone, ""), "") << step.args[3];
        }
    }
}

TEST(CliTextTest, TsvFieldsEscapeTheirSeparators) {
    // A backslash is doubled so that the two characters \t in a text differ from an escaped tab.
    // Other control characters become \x and two capital hex digits. The bytes C2 9B are the UTF-8
    // form of the control character U+009B and are escaped as one character, while C2 A0, the
    // no-break space just past that range, is kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"a\tb", "a\\tb"},
        {"line\r\nnext", "line\\r\\nnext"},
        {"C:\\mail\\new", "C:\\\\mail\\\\new"},
        {"\\t is not a tab", "\\\\t is not a tab"},
        {"\x1b[2Jred", "\\x1B[2Jred"},
        {"bell\a del\x7f", "bell\\x07 del\\x7F"},
        {"csi \xc2\x9b in utf-8, nbsp \xc2\xa0 kept", "csi \\x9B in utf-8, nbsp \xc2\xa0 kept"},
        {"", ""},
    };
    for (const auto& [raw, escaped] : cases)
        EXPECT_EQ(CCliText::EscapeField(raw), escaped) << raw;
    // Each field is escaped before the joining tabs and the final line feed are added, so a raw
    // tab or line feed in the output is always a separator. The empty middle field leaves two tabs
    // in a row and keeps the columns in place.
    EXPECT_EQ(CCliText::TsvLine({"a\tb", "", "c\n"}), "a\\tb\t\tc\\n\n");
    EXPECT_EQ(CCliText::Hex2(0x20), "0x20");
    // Small values are filled up to two digits.
    EXPECT_EQ(CCliText::Hex2(0), "0x00");
}

// What the shell makes of the quoted word is the text itself, whatever it holds.
TEST(CliTextTest, AShellQuotedWordReachesTheProgramUnchanged) {
    // Inside single quotes the shell takes everything literally except the quote itself. Each
    // quote in the text therefore closes the word, adds \' and opens it again: Bob's becomes
    // 'Bob'\''s'. The empty text must give '' or the argument would vanish from the command line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Home", "'Home'"},
        {"Bob's Home", "'Bob'\\''s Home'"},
        {"$HOME `id` \"x\" \\ *", "'$HOME `id` \"x\" \\ *'"},
        {"''", "''\\'''\\'''"},
        {"", "''"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(CCliText::ShellQuote(text), quoted) << text;
        // With the format '%s' printf writes its argument without reading backslashes in it and
        // without a line feed at the end, so the output can be compared with the text directly.
        // The expected word is run, which also proves the table itself right.
        const std::string command = "printf '%s' " + quoted;
        FILE* shell = ::popen(command.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string echoed;
        char buffer[256];
        // Reads until the pipe is empty, since one fread need not deliver everything. It must
        // finish before pclose, which closes the pipe and waits for the shell.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
            echoed.append(buffer, n);
        // A status other than 0 would mean that the shell could not parse or run the command, for
        // instance because of an unclosed quote.
        EXPECT_EQ(::pclose(shell), 0) << command;
        EXPECT_EQ(echoed, text) << command;
    }
}
} // namespace
