// The spam screen's lists as the commands leave them, and the dry run of the
// engine on a header file.
#include "CCliFixture.h"
#include "forms/CRuleValidation.h"

#include <fstream>

namespace {
using CliFilterTest = CCliFixture;

// Reads the stored rules back through the program's own listing, so a test checks what a later
// command would see and not the files' bytes. The fields of a row are list, index within that
// list, header or address part, condition, value, case, action and hit count.
std::vector<std::vector<std::string>> Rules() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line :
         CCliRunner::Lines(CCliRunner::Run({"rule", "list", "--tsv"}).m_strOut))
        rows.push_back(CCliRunner::Fields(line));
    return rows;
}

TEST_F(CliFilterTest, RulesAreStoredAsTheFilterSetupDialogStoresThem) {
    // Condition names are matched without regard to case and listed in one fixed spelling:
    // CONTAINS WORD comes back as "Contains word". The --case switch turns the sixth field to Yes;
    // left out, it is No.
    Ok({"rule", "add", "--list", "subject", "--condition", "CONTAINS WORD", "--value", "Viagra",
        "--case", "--action", "query"});
    // Conditions that compare with nothing keep no value.
    Ok({"rule", "add", "--list", "subject", "--condition", "is blank", "--value", "ignored"});
    // For an address list --part domain is listed as "Domain Name".
    Ok({"rule", "add", "--list", "sender", "--condition", "ends with", "--value", ".biz", "--part",
        "domain", "--action", "accept"});
    Ok({"rule", "add", "--list", "header", "--condition", "is missing", "--header", "X-Mailer"});
    // Blanks around the header name are trimmed before it is stored; the expected row holds
    // X-Spam-Flag without them.
    Ok({"rule", "add", "--list", "header", "--condition", "contains", "--value", "yes", "--header",
        " X-Spam-Flag "});
    // With no --header given the rule is still accepted and lands on the Cc header.
    Ok({"rule", "add", "--list", "header", "--condition", "contains", "--value", "y"});
    // Only the address between the angle brackets is kept, as a "Contains" rule on the Email
    // Address; the name Mum is dropped.
    Ok({"friend", "add", "Mum <mum@example.org>"});
    Ok({"rule", "add", "--list", "friends", "--condition", "equals", "--value", "example.net",
        "--part", "domain"});
    // Indexes start again at 0 in each list, and the lists come in the order subject, sender,
    // header, friends. A rule added without --action gets Delete, but the action of a friend is
    // empty.
    const std::vector<std::vector<std::string>> expected = {
        {"subject", "0", "", "Contains word", "Viagra", "Yes", "Query", "0"},
        {"subject", "1", "", "Is blank", "", "No", "Delete", "0"},
        {"sender", "0", "Domain Name", "Ends with", ".biz", "No", "Accept", "0"},
        {"header", "0", "X-Mailer", "Is missing", "", "No", "Delete", "0"},
        {"header", "1", "X-Spam-Flag", "Contains", "yes", "No", "Delete", "0"},
        {"header", "2", "Cc", "Contains", "y", "No", "Delete", "0"},
        {"friends", "0", "Email Address", "Contains", "mum@example.org", "No", "", "0"},
        {"friends", "1", "Domain Name", "Equals", "example.net", "No", "", "0"},
    };
    EXPECT_EQ(Rules(), expected);

    // The header list starts as X-Mailer, X-Spam-Flag, Cc. Moving index 2 up gives X-Mailer, Cc,
    // X-Spam-Flag; moving index 0 down then gives Cc, X-Mailer, X-Spam-Flag. The second move
    // counts from the order the first one left.
    Ok({"rule", "move", "--list", "header", "--index", "2", "--up"});
    Ok({"rule", "move", "--list", "header", "--index", "0", "--down"});
    Ok({"rule", "remove", "--list", "subject", "--index", "0"});
    const auto rules = Rules();
    // Eight rules less the removed one. The remaining subject rule and the sender rule take rows 0
    // and 1, so the header list is found in rows 2 to 4. The assertion stops the test before a
    // short list is indexed.
    ASSERT_EQ(rules.size(), 7u);
    EXPECT_EQ(rules[0][3], "Is blank");
    EXPECT_EQ(rules[2][2], "Cc");
    EXPECT_EQ(rules[3][2], "X-Mailer");
    EXPECT_EQ(rules[4][2], "X-Spam-Flag");
}

// A rule that compares with an empty text would match every message (with
// Delete: delete all mail on the server); rule add refuses it, as the Filter
// Setup dialog does, and writes nothing.
TEST_F(CliFilterTest, AnEmptyComparisonTextIsRefused) {
    // One stored rule gives the snapshot something that a refused command could damage, and it is
    // one of the two rules counted at the end.
    Ok({"rule", "add", "--list", "subject", "--condition", "contains", "--value", "kept"});
    const std::map<std::string, std::string> before = Snapshot();
    const std::vector<std::vector<std::string>> refused = {
        {"--list", "subject", "--condition", "contains", "--value", ""},
        {"--list", "subject", "--condition", "does not equal", "--value", ""},
        {"--list", "sender", "--condition", "ends with", "--value", "", "--part", "domain"},
        {"--list", "header", "--condition", "contains", "--value", "", "--header", "X-Spam"},
    };
    // The failure texts print options[1] and options[3], so each row has to begin with --list and
    // its name, then --condition and its name.
    for (const std::vector<std::string>& options : refused) {
        std::vector<std::string> args = {"rule", "add"};
        args.insert(args.end(), options.begin(), options.end());
        const CCliResult result = Cli(args);
        EXPECT_EQ(result.m_nExit, 2) << options[1] << " " << options[3];
        EXPECT_NE(result.m_strErr.find(CRuleValidation::kBlankValueRefusal), std::string::npos)
            << result.m_strErr;
        EXPECT_TRUE(Snapshot() == before) << options[1] << " " << options[3];
    }
    // A friend keeps its own words.
    const CCliResult blankFriend =
        Cli({"rule", "add", "--list", "friends", "--condition", "equals", "--value", ""});
    // No --part was given, so the rule is on the Email Address and the refusal names that line
    // instead of using the wording shared by the other lists.
    EXPECT_EQ(blankFriend.m_nExit, 2);
    EXPECT_NE(blankFriend.m_strErr.find("The Email Address line cannot be blank"),
              std::string::npos)
        << blankFriend.m_strErr;
    // Conditions that compare with nothing need no text.
    Ok({"rule", "add", "--list", "subject", "--condition", "is uppercase"});
    EXPECT_EQ(Rules().size(), 2u);
}

// Each new entry becomes the first line, so the listing runs from the newest to the oldest. A name
// with angle brackets is reduced to its address, while an entry for a whole domain keeps its
// leading @.
TEST_F(CliFilterTest, BlacklistEntriesGoInFront) {
    Ok({"blacklist", "add", "first@bad.example"});
    Ok({"blacklist", "add", "Second <second@bad.example>"});
    Ok({"blacklist", "add", "@worse.example"});
    EXPECT_EQ(Ok({"blacklist", "show"}), "@worse.example\nsecond@bad.example\nfirst@bad.example\n");
    // The file holds CR LF line ends, as the tray program writes it.
    EXPECT_EQ(Snapshot()[DataFolder() + "BList.lst"],
              "@worse.example\r\nsecond@bad.example\r\nfirst@bad.example\r\n");
}

TEST_F(CliFilterTest, TestMessageGivesTheVerdictWithoutChangingAnything) {
    // Without --case the rule "Cheap" also catches the subject "cheap pills". The expected output
    // then shows "cheap" in the reason and the rule's own "Cheap" in the deciding line.
    Ok({"rule", "add", "--list", "subject", "--condition", "contains", "--value", "Cheap",
        "--action", "query"});
    Ok({"rule", "add", "--list", "header", "--condition", "is present", "--header", "X-Spam-Flag",
        "--action", "delete"});
    Ok({"blacklist", "add", "spam@bad.example"});
    Ok({"friend", "add", "mum@example.org"});
    // The id names the server whose Authentication-Results lines count for this mailbox. It takes
    // effect only in the cases that pass --mailbox Home.
    Ok({"account", "add", "--name", "Home", "--server", "pop.home.example", "--authserv-id",
        "mx.home.example"},
       "pw\n");

    struct CCase {
        std::string m_strHeader; // LF line ends, as a user saves one
        std::string m_strSize;
        std::vector<std::string> m_arrMore; // further arguments
        std::string m_strOut;
    };
    // A message that breaks no rule. At 500 bytes it lies between the default limits and is
    // accepted; the same text given as 99 or 25001 bytes falls just outside them, so the size
    // alone changes the verdict.
    const std::string plain = "From: Alice <alice@example.com>\nTo: bob@example.org\n"
                              "Subject: Lunch\nDate: Wed, 27 Nov 2002 13:58:10 +0000\n\n";
    // The second line begins with a blank and so continues the header: all three results belong to
    // one Authentication-Results line. It is put in front of a whole message, so it must end with
    // a line feed and no empty line.
    const std::string failed =
        "Authentication-Results: mx.home.example; spf=fail smtp.mailfrom=example.com;\n"
        " dkim=none; dmarc=fail header.from=example.com\n";
    // Written by a server other than the one Home names. Without a mailbox it is judged and the
    // verdict is Query; with --mailbox Home it is passed over and the message is accepted.
    const std::string elsewhere = "Authentication-Results: relay.example; dmarc=fail\n";
    // The reason lists dmarc, spf, dkim in that order, whatever order the header line has them in.
    const std::string failedReason =
        "Sender authentication failed (dmarc=fail spf=fail dkim=none)\n";
    // The last line says which rule or test decided.
    const std::vector<CCase> cases = {
        {plain, "500", {}, "Accept\nDecided by: No rule or test matched\n"},
        {plain,
         "99",
         {},
         "Query\nEmail is less than 100 bytes  \nDecided by: Minimum email size\n"},
        {plain,
         "25001",
         {},
         "Query\nEmail is greater than 25000 bytes  \nDecided by: Maximum email size\n"},
        {"From: spam@bad.example\nSubject: Hi\n\n",
         "500",
         {},
         "Delete\nSenders Email Address 'spam@bad.example' is blacklisted  \n"
         "Decided by: Blacklist: the sender's address\n"},
        {"From: a@example.com\nTo: b@example.org\nSubject: cheap pills\n\n",
         "500",
         {},
         "Query\nSubject Contains \"cheap\"\nDecided by: Subject rule 1: Contains \"Cheap\"\n"},
        {"From: a@example.com\r\nTo: b@example.org\r\nX-Spam-Flag: YES\r\n\r\n",
         "500",
         {},
         "Delete\nHeader-X-Spam-Flag Is present \n"
         "Decided by: Header rule 1: X-Spam-Flag Is present\n"},
        // A friend is accepted whatever else the message breaks.
        {"From: mum@example.org\nTo: mum@example.org\nSubject: cheap\nX-Spam-Flag: YES\n\n",
         "5",
         {},
         "Accept\nDecided by: Friends rule 1: Email Address Contains \"mum@example.org\"\n"},
        // The provider's verdicts, and a mailbox that names its server.
        {failed + plain,
         "500",
         {},
         "Query\n" + failedReason + "Decided by: Provider's verdict: Authentication failed\n"},
        {failed + plain,
         "500",
         {"--mailbox", "Home"},
         "Query\n" + failedReason + "Decided by: Provider's verdict: Authentication failed\n"},
        {elsewhere + plain,
         "500",
         {},
         "Query\nSender authentication failed (dmarc=fail)\n"
         "Decided by: Provider's verdict: Authentication failed\n"},
        {elsewhere + plain,
         "500",
         {"--mailbox", "Home"},
         "Accept\nDecided by: No rule or test matched\n"},
        {"X-Spam: Yes\n" + plain,
         "500",
         {},
         "Query\nThe mail server marked this email as spam (X-Spam: Yes)\n"
         "Decided by: Provider's verdict: Marked as spam by the provider\n"},
    };
    // The file is written after the snapshot is taken, and the snapshots are still compared as
    // equal, so it has to lie outside what Snapshot collects. One level above the data folder does
    // that.
    const std::string file = DataFolder() + "../header.txt";
    const std::map<std::string, std::string> before = Snapshot();
    for (const CCase& c : cases) {
        // The stream is a temporary, closed at the end of the statement, so the text is complete
        // on disk before the command reads it. Binary mode keeps LF and CR LF as the case spells
        // them, and opening the file anew drops the text of the case before.
        std::ofstream(file, std::ios::binary) << c.m_strHeader;
        std::vector<std::string> args = {"test-message", file, "--size", c.m_strSize};
        args.insert(args.end(), c.m_arrMore.begin(), c.m_arrMore.end());
        EXPECT_EQ(Ok(args), c.m_strOut) << c.m_strHeader;
    }
    // Without --size the size is that of the text with CR LF line ends.
    std::ofstream(file, std::ios::binary) << "From: a@example.com\nTo: b@example.org\n\n";
    EXPECT_EQ(Ok({"test-message", file}),
              "Query\nEmail is less than 100 bytes  \nDecided by: Minimum email size\n");
    // No hit counts, no other change reached a file.
    EXPECT_TRUE(Snapshot() == before);
    // The last field is the hit count. Subject, header and friends rules all decided a case above,
    // yet a dry run must not count them.
    for (const auto& rule : Rules())
        EXPECT_EQ(rule.back(), "0");
}
} // namespace

namespace {
// Follows the id through setting, renaming, clearing and removing a mailbox, reading its presence
// from a verdict instead of from a command that prints it.
TEST_F(CliFilterTest, TheAuthservIdFollowsItsMailbox) {
    Ok({"account", "add", "--name", "Home", "--server", "pop.home.example"}, "pw\n");
    const std::string file = DataFolder() + "../header.txt";
    std::ofstream(file, std::ios::binary)
        << "Authentication-Results: mx.home.example; dmarc=pass\n"
           "Authentication-Results: mx.home.example; dmarc=fail\n"
           "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: Lunch\n\n";
    // A line written by another server: judged unless the mailbox names its own.
    std::ofstream(DataFolder() + "../other.txt", std::ios::binary)
        << "Authentication-Results: relay.example; dmarc=fail\n"
           "From: Alice <alice@example.com>\nTo: bob@example.org\nSubject: Lunch\n\n";
    // The verdict tells whether the mailbox has an id in force. The message's only
    // Authentication-Results line comes from relay.example and fails: with no id it is judged and
    // gives Query, with the id mx.home.example it is ignored and gives Accept. Only the first
    // output line, the verdict itself, is returned.
    auto verdict = [this](const std::string& mailbox) {
        return CCliRunner::Lines(Ok({"test-message", DataFolder() + "../other.txt", "--size", "500",
                                     "--mailbox", mailbox}))[0];
    };
    EXPECT_EQ(verdict("Home"), "Query");
    // The blanks around the id are trimmed; the profile entry checked below has none.
    Ok({"account", "set", "Home", "--authserv-id", "  mx.home.example "});
    EXPECT_EQ(verdict("Home"), "Accept");
    // Only the topmost line counts, whatever the id.
    EXPECT_EQ(
        CCliRunner::Lines(Ok({"test-message", file, "--size", "500", "--mailbox", "Home"}))[0],
        "Accept");

    // Kept in the profile by mailbox name, and it goes along with a new name.
    Ok({"account", "set", "Home", "--name", "Work/Old"});
    EXPECT_EQ(verdict("Work/Old"), "Accept");
    const std::string profile = Snapshot()[ConfigFile()];
    EXPECT_NE(profile.find("[AuthservIds]"), std::string::npos) << profile;
    // The '/' is kept as %2F, whose '%' the profile's file writes as %25.
    EXPECT_NE(profile.find("Work%252FOld=mx.home.example"), std::string::npos) << profile;
    // The entry under the former name must be gone, or a later mailbox called Home would take over
    // an id that was never given to it.
    EXPECT_EQ(profile.find("Home=mx.home.example"), std::string::npos) << profile;

    // An empty id forgets it; a removed mailbox takes its id along.
    Ok({"account", "set", "Work/Old", "--authserv-id", ""});
    EXPECT_EQ(verdict("Work/Old"), "Query");
    // The id is set again so that the removal has something to take along. If it stayed behind,
    // the new mailbox of the same name would find it and the last verdict would be Accept.
    Ok({"account", "set", "Work/Old", "--authserv-id", "mx.home.example"});
    Ok({"account", "remove", "Work/Old"});
    Ok({"account", "add", "--name", "Work/Old", "--server", "pop.home.example"}, "pw\n");
    EXPECT_EQ(verdict("Work/Old"), "Query");
}
} // namespace
