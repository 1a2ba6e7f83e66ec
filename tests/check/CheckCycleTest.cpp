// The check of all mailboxes and of one, against a real Dovecot server.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "CCheckFixture.h"
#include "CDecodingCases.h"
#include "CTestFiles.h"
#include "filter/CFilterEngine.h"
#include "pop3/CPop3Pipeline.h"
#include "records/CAccountList.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

// The host's report window shows the stored report followed by this line, so comparisons with
// m_strCheckReport leave it off.
const char* const kUnderline = "_____________________\r\n";

// All other fields keep the defaults of CMail. Two calls with the same subject therefore give
// identical messages, so a test that needs distinct mail must vary the subject or set another
// field itself.
CMail Mail(const std::string& subject) {
    CMail mail;
    mail.subject = subject;
    return mail;
}

// Keeps the order of the records, so a comparison checks which messages have a record and also
// that new ones come after the known ones.
std::vector<std::string> Subjects(const CPopAccounts& account) {
    std::vector<std::string> subjects;
    for (int i = 0; i < account.MessageCount(); ++i)
        subjects.emplace_back(account.MessageAt(i)->GetSubject());
    return subjects;
}

class CheckCycleTest : public CCheckFixture {};

TEST_F(CheckCycleTest, NewMailIsReportedOnceAndKnownMailIsNot) {
    m_pWatcher->Settings().Message = 1;
    CMail first = Mail("Lunch");
    CMail second = Mail("Dinner");
    second.from = "friend@pals.example";
    CPopAccounts& home = AddMailbox("Home", "home", {first, second});
    AddMailbox("Work", "work");

    m_pWatcher->CheckAll();

    const CWatcherState& state = m_pWatcher->State();
    // A mailbox without new mail gets no line: Work is checked as well but does not appear. The
    // heading carries the time of the fake clock.
    const std::string report = "Message Report - November 27, 2002 14:03:05\r\n\r\n"
                               "Home 2 new message(s)\r\n";
    EXPECT_EQ(state.m_strCheckReport, report);
    EXPECT_EQ(state.m_nNewMail, 2);
    EXPECT_TRUE(state.m_bNewMailArrived);
    EXPECT_EQ(state.m_nWaitingTotal, 2);
    EXPECT_EQ(state.m_nErrorTotal, 0);
    EXPECT_FALSE(state.m_bChecking);
    EXPECT_EQ(m_host.m_strReportText, report + kUnderline);
    EXPECT_EQ(StatusTexts(),
              (std::vector<std::string>{"Connecting to 127.0.0.1", "Checking for mail at Home",
                                        "Reading headers from Home", "Reading message at Home",
                                        "Reading headers from Home", "Reading message at Home",
                                        "Connecting to 127.0.0.1", "Checking for mail at Work",
                                        "2 Message(s),Total size: 0 KB, 0 Server error(s)"}));
    // Each mailbox accounts for two progress steps, so two mailboxes give a range of 0 to 4 and
    // four advances. The check of a single mailbox has the range 0 to 2.
    EXPECT_EQ(m_host.CountOf("SetProgressRange 0 4"), 1);
    EXPECT_EQ(m_host.CountOf("AdvanceProgress"), 4);
    EXPECT_FALSE(m_host.m_bProgressVisible);

    ASSERT_EQ(home.MessageCount(), 2);
    const CMessageInfo& record = *home.MessageAt(1);
    EXPECT_EQ(record.GetFrom(), second.from);
    EXPECT_EQ(record.GetTo(), second.to);
    EXPECT_EQ(record.GetSubject(), second.subject);
    EXPECT_EQ(record.GetDate(), second.date);
    EXPECT_EQ(record.GetReplyTo(), "");
    EXPECT_EQ(record.m_nSize, static_cast<int>(second.Text().size()));
    EXPECT_EQ(record.GetText(), second.Text());
    // The text came down in the same check, so no flag is left to say that a download is
    // outstanding. With DownloadAlways at 0 the record would carry MI_NO_AUTO_DOWNLOAD instead.
    EXPECT_EQ(record.m_dwFlags, 0u);
    EXPECT_TRUE(CTestFiles::Exists(m_pWatcher->DataFile()));

    // The second check meets only known messages.
    m_pWatcher->Notifier().ReportDismissed();
    // The recorded calls of the first check must go first, because the counts and status texts
    // below are meant for the second check alone.
    m_host.ClearCalls();
    // 61 seconds take the fake clock from 14:03:05 to 14:04:06, so the new heading shows that the
    // report was started afresh and is not the old one.
    m_clock.Advance(61);
    m_pWatcher->CheckAll();

    EXPECT_EQ(state.m_strCheckReport, "Message Report - November 27, 2002 14:04:06\r\n\r\n");
    // The count of new mail survives a check that finds none, while m_bNewMailArrived tells about
    // the latest check. The two must not be used in place of each other.
    EXPECT_EQ(state.m_nNewMail, 2);
    EXPECT_FALSE(state.m_bNewMailArrived);
    EXPECT_EQ(state.m_nWaitingTotal, 2);
    EXPECT_EQ(m_host.CountOf("ShowCheckReport"), 0);
    EXPECT_EQ(home.MessageCount(), 2);
    // The first check set nine texts. Without the two "Reading message at Home" seven remain:
    // connecting and checking for each mailbox, the headers of two messages, and the summary.
    EXPECT_EQ(StatusTexts().size(), 7u) << "no message is downloaded again";
}

// A record is dropped when a complete pass over the mailbox no longer meets its message. Each case
// fills the records with one check, deletes behind the program's back, and checks again.
TEST_F(CheckCycleTest, MessagesGoneFromTheServerArePrunedAfterACompletePass) {
    struct Case {
        std::vector<int> deletedByOther;
        std::vector<std::string> remaining;
    };
    // The empty list is the control: nothing is deleted, so nothing may be pruned. The last case
    // empties the mailbox, which must remove all records and not be taken for a failed listing.
    const std::vector<Case> cases = {
        {{}, {"one", "two", "three"}},
        {{2}, {"one", "three"}},
        {{1, 2, 3}, {}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
        AddMailbox("Box" + std::to_string(c), "gone" + std::to_string(c),
                   {Mail("one"), Mail("two"), Mail("three")});
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::string user = "gone" + std::to_string(c);
        const int index = static_cast<int>(c);
        CPopAccounts& account = *m_pWatcher->AccountAt(index);
        m_pWatcher->CheckAccount(index);
        ASSERT_EQ(account.MessageCount(), 3) << account.GetError();

        DeleteOnServer(user, cases[c].deletedByOther);
        m_pWatcher->CheckAccount(index);
        EXPECT_EQ(Subjects(account), cases[c].remaining) << c;
        // The waiting total covers the mailbox just checked, not the sum of all. In the second
        // case Box0 still holds three messages on the server, yet the expected total is 2.
        EXPECT_EQ(m_pWatcher->State().m_nWaitingTotal, static_cast<int>(cases[c].remaining.size()));
        // MI_UNCONFIRMED must not outlast a complete pass: what the server still lists has the
        // flag cleared, and the rest has been pruned.
        for (int i = 0; i < account.MessageCount(); ++i)
            EXPECT_FALSE(account.MessageAt(i)->HasFlag(MI_UNCONFIRMED));
    }
}

// Follows a deletion mark through one check: the message goes from the server, the log gets its
// entry, and the record disappears in the same pass, without waiting for another check.
TEST_F(CheckCycleTest, MarkedMessageIsDeletedOnTheServerLoggedAndPruned) {
    const std::vector<CMail> mails = {Mail("one"), Mail("two"), Mail("three")};
    CPopAccounts& home = AddMailbox("Home", "home", mails);
    m_pWatcher->CheckAll();
    ASSERT_EQ(home.MessageCount(), 3);

    // Marked for deletion and asked for: deleted, not downloaded.
    home.MessageAt(1)->m_dwFlags |= MI_DELETE | MI_DISPLAY_REQUESTED;
    m_host.ClearCalls();
    m_pWatcher->CheckAll();

    EXPECT_EQ(Subjects(home), (std::vector<std::string>{"one", "three"}));
    // POP3 carries out deletions when the session ends with QUIT, so a separate login that counts
    // 2 shows that the check also closed its session properly.
    EXPECT_EQ(ServerCount("home"), 2);
    // The message deleted by the user's mark is no longer counted as waiting. Spam deleted by the
    // filter during a check is still counted, as the spam test below expects.
    EXPECT_EQ(m_pWatcher->State().m_nWaitingTotal, 2);
    // The whole log is compared, so this also shows that with the default switches the first check
    // wrote no entry for the three new messages.
    EXPECT_EQ(LogText(), LogLine("User deleted message", "Home", mails[1],
                                 static_cast<std::uint32_t>(mails[1].Text().size())));
    // MI_DELETE wins over MI_DISPLAY_REQUESTED: the message is deleted, and no time is spent on
    // reading a text that is about to go.
    const std::vector<std::string> texts = StatusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Deleting message at Home"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Reading message at Home"), texts.end());
}

TEST_F(CheckCycleTest, RequestedTextIsDownloadedAsDisplayTypeSays) {
    CMail mail = Mail("Read me");
    // The dot at the start of a line is doubled by POP3 on the wire and must come back single. The
    // empty line inside the body must not be mistaken for the one that ends the headers.
    mail.body = "First line\r\n.starts with a dot\r\n\r\nLast line\r\n";
    struct Case {
        int displayType;
        std::string text;
    };
    // Type 0 stores the whole message, type 1 just what follows the first empty line. The body has
    // an empty line of its own, so cutting at the last one would leave "Last line" alone.
    const std::vector<Case> cases = {{0, mail.Text()}, {1, mail.body}};
    // With automatic download off, the first check creates a record from the headers and leaves
    // its text empty. That gives the second check a request to fulfil.
    m_pWatcher->Settings().DownloadAlways = 0;
    for (std::size_t c = 0; c < cases.size(); ++c)
        AddMailbox("Box" + std::to_string(c), "read" + std::to_string(c), {mail});
    for (std::size_t c = 0; c < cases.size(); ++c) {
        CPopAccounts& account = *m_pWatcher->AccountAt(static_cast<int>(c));
        const int command = static_cast<int>(c);
        m_pWatcher->Settings().DisplayType = cases[c].displayType;
        m_pWatcher->CheckAccount(command);
        ASSERT_EQ(account.MessageCount(), 1);
        CMessageInfo& record = *account.MessageAt(0);
        EXPECT_EQ(record.m_dwFlags, MI_NO_AUTO_DOWNLOAD);
        EXPECT_EQ(record.GetText(), "");

        // The request is a flag on the record, picked up by the next check. Fulfilling it clears
        // both MI_DISPLAY_REQUESTED and MI_NO_AUTO_DOWNLOAD, while MI_SEEN, which belongs to the
        // user, has to survive.
        record.m_dwFlags |= MI_DISPLAY_REQUESTED | MI_SEEN;
        m_pWatcher->CheckAccount(command);
        EXPECT_EQ(record.GetText(), cases[c].text) << c;
        EXPECT_EQ(record.m_dwFlags, MI_SEEN) << c;
        EXPECT_EQ(account.MessageCount(), 1);
    }
    // The check stores the requested text in the record but does not open a message window itself.
    EXPECT_EQ(m_host.CountOf("ShowMessage"), 0);
}

// One combination of the log switches with the entries it must produce. The actions stand in the
// order of the messages on the server, since the log is compared as one text.
struct SpamCase {
    int enableLog, logNewMail, logSpam, logAutoDelete;
    // Per logged line: "good" (New Mail), "queried-new" (New Mail with the
    // reason), "queried" (the warning), "spam" (deleted).
    std::vector<std::string> actions;
};

// EnableLog, LogNewMail, LogSpam, LogAutoDelete as four digits.
std::string SwitchesName(const SpamCase& c) {
    // GoogleTest needs parameter names that are unique and made of letters, digits or underscores.
    // Switches 1, 0, 1, 1 give "Log1011", so two cases with the same switches would clash.
    return "Log" + std::to_string(c.enableLog) + std::to_string(c.logNewMail) +
           std::to_string(c.logSpam) + std::to_string(c.logAutoDelete);
}

// GoogleTest finds this function by the argument's type and uses it in failure messages, which
// then show the switches and not the raw bytes of the struct.
void PrintTo(const SpamCase& c, std::ostream* out) {
    *out << SwitchesName(c);
}

class SpamTest : public CCheckFixture, public testing::WithParamInterface<SpamCase> {};

// One mailbox holds a good, a doubtful and a blacklisted message. What happens to them is the same
// for every parameter; the switches change just what the log says about it.
TEST_P(SpamTest, SpamIsDeletedOrQueriedAndLoggedAsTheSwitchesSay) {
    const SpamCase& param = GetParam();
    CSettings& settings = m_pWatcher->Settings();
    settings.EnableLog = param.enableLog;
    settings.LogNewMail = param.logNewMail;
    settings.LogSpam = param.logSpam;
    settings.LogAutoDelete = param.logAutoDelete;
    m_pWatcher->Engine().AddToBlacklist("spam@bad.example");

    CMail good = Mail("Lunch");
    // The percent signs must reach the log unchanged. They would be garbled if a subject were ever
    // used as a format string.
    CMail queried = Mail("Offer: 100% %s %d");
    queried.extraHeaders = "Reply-To: other@else.example\r\n";
    CMail spam = Mail("Win %s now");
    spam.from = "Bad Sender <spam@bad.example>";
    CPopAccounts& home = AddMailbox("Home", "home", {good, queried, spam});

    m_pWatcher->CheckAll();

    // The two spaces at the end belong to the reason text, both in the record and in the log, so
    // the literals here have to keep them.
    const std::string queryReason = "Sender Address 'sales@shop.example' does not equal Reply "
                                    "Address 'other@else.example'  ";
    const std::string spamReason = "Senders Email Address 'spam@bad.example' is blacklisted  ";
    ASSERT_EQ(Subjects(home), (std::vector<std::string>{good.subject, queried.subject}));
    EXPECT_EQ(home.MessageAt(0)->m_dwFlags, 0u);
    EXPECT_EQ(home.MessageAt(0)->GetQueryReason(), "");
    EXPECT_EQ(home.MessageAt(1)->m_dwFlags, MI_QUERY);
    EXPECT_EQ(home.MessageAt(1)->GetQueryReason(), queryReason);
    EXPECT_EQ(home.MessageAt(1)->GetReplyTo(), "other@else.example");
    EXPECT_EQ(ServerCount("home"), 2);
    // The spam deleted by the check still counted as waiting when STAT ran.
    EXPECT_EQ(m_pWatcher->State().m_nWaitingTotal, 3);
    // Spam deleted during the check does not count as new mail: three messages arrived, two are
    // reported.
    EXPECT_EQ(m_pWatcher->State().m_nNewMail, 2);

    // Builds the expected log entry by entry in message order. The sizes are those of the whole
    // messages, headers included.
    std::string expected;
    for (const std::string& action : param.actions) {
        if (action == "good")
            expected += LogLine("New Mail", "Home", good, good.Text().size());
        else if (action == "queried-new")
            expected += LogLine("New Mail (queried) Reason:" + queryReason, "Home", queried,
                                queried.Text().size());
        else if (action == "queried")
            expected += LogLine("*Warning* Tarnwick detected Spam Mail Reason:" + queryReason,
                                "Home", queried, queried.Text().size());
        else if (action == "spam")
            expected += LogLine("Tarnwick deleted Spam Mail  Reason:" + spamReason, "Home", spam,
                                spam.Text().size());
    }
    EXPECT_EQ(LogText(), expected);
}

// The queried message gets one entry at most: with LogNewMail and LogSpam both on, the New Mail
// entry with the reason replaces the warning. LogAutoDelete governs the spam entry, and EnableLog
// at 0 silences everything whatever the others say.
INSTANTIATE_TEST_SUITE_P(
    LogSwitches, SpamTest,
    testing::Values(
        SpamCase{.enableLog = 1,
                 .logNewMail = 0,
                 .logSpam = 1,
                 .logAutoDelete = 1,
                 .actions = {"queried", "spam"}},
        SpamCase{.enableLog = 1,
                 .logNewMail = 1,
                 .logSpam = 1,
                 .logAutoDelete = 1,
                 .actions = {"good", "queried-new", "spam"}},
        SpamCase{
            .enableLog = 1, .logNewMail = 0, .logSpam = 0, .logAutoDelete = 1, .actions = {"spam"}},
        SpamCase{.enableLog = 1,
                 .logNewMail = 1,
                 .logSpam = 0,
                 .logAutoDelete = 0,
                 .actions = {"good", "queried-new"}},
        SpamCase{.enableLog = 0, .logNewMail = 1, .logSpam = 1, .logAutoDelete = 1, .actions = {}}),
    [](const testing::TestParamInfo<SpamCase>& info) { return SwitchesName(info.param); });

// The log shows senders and subjects as the e-mail list does, in UTF-8, one
// line per entry whatever a value holds; the record keeps the bytes.
TEST_F(CheckCycleTest, LogLinesShowDecodedValues) {
    m_pWatcher->Settings().EnableLog = 1;
    for (const CDecodingCase& c : DecodingCases()) {
        // The log is appended to, so the file is removed before each case. LogText then holds one
        // entry, and a failure points to the case that caused it.
        std::remove((m_pWatcher->ActivityLog().Path()).c_str());
        // The same stored value goes in for all three text arguments, so one call shows that each
        // of them is decoded and kept on one line.
        m_pWatcher->LogMessageEvent("New Mail", "Home", c.strStored, c.strStored, c.strStored, 7);
        EXPECT_EQ(LogText(), "Tarnwick : 11/27/2002 14:03:05 : " +
                                 CActivityLog::MessageEntry("New Mail", "Home", c.strLine,
                                                            c.strLine, c.strLine, 7) +
                                 "\r\n")
            << c.pszLabel;
    }

    // And so does a real check, from the header a server sent.
    std::remove((m_pWatcher->ActivityLog().Path()).c_str());
    m_pWatcher->Settings().LogNewMail = 1;
    // In this encoding "=C3=A9" is é, "_" is a space and "=E2=82=AC" is the euro sign, so the log
    // must show "Café €5" while the record keeps the text as it was sent.
    CMail mail = Mail("=?UTF-8?Q?Caf=C3=A9_=E2=82=AC5?=");
    mail.from = "=?UTF-8?Q?Ren=C3=A9e?= <renee@example.org>";
    CPopAccounts& home = AddMailbox("Home", "home", {mail});
    m_pWatcher->CheckAll();
    ASSERT_EQ(home.MessageCount(), 1);
    EXPECT_EQ(home.MessageAt(0)->GetSubject(), mail.subject);
    CMail shown = mail;
    shown.subject = "Caf\u00e9 \u20ac5";
    shown.from = "Ren\u00e9e <renee@example.org>";
    // The sender and subject are the decoded ones, but the size must come from the message as
    // sent. The decoded copy is shorter and would give the wrong number.
    EXPECT_EQ(LogText(), LogLine("New Mail", "Home", shown, mail.Text().size()));
}

TEST_F(CheckCycleTest, MailboxWithoutSpamChecksNeverQueriesOrDeletes) {
    m_pWatcher->Engine().AddToBlacklist("spam@bad.example");
    CMail spam = Mail("Win");
    spam.from = "spam@bad.example";
    CPopAccounts& home = AddMailbox("Home", "home", {spam});
    // Switches the spam checks off for this mailbox alone. The sender is on the blacklist, so
    // without this line the message would be deleted as in the spam test.
    home.m_bAlwaysFilter = 0;
    m_pWatcher->CheckAll();
    ASSERT_EQ(home.MessageCount(), 1);
    EXPECT_EQ(home.MessageAt(0)->m_dwFlags, 0u);
    EXPECT_EQ(ServerCount("home"), 1);
}

// A message of exactly `size` bytes as the server lists it (CR LF line ends).
CMail MailOfSize(const std::string& subject, std::size_t size) {
    CMail mail = Mail(subject);
    mail.body.clear();
    // The body has to supply what the headers leave over. The difference is unsigned, so `size`
    // must be larger than the message with an empty body.
    std::size_t left = size - mail.Text().size();
    // Full lines take 80 bytes, CR LF included. With 200 bytes left the loop writes two lines and
    // leaves 40, which the last line fills with 38 letters and its CR LF.
    while (left > 80) {
        mail.body += std::string(78, 'x') + "\r\n";
        left -= 80;
    }
    mail.body += std::string(left - 2, 'y') + "\r\n";
    return mail;
}

TEST_F(CheckCycleTest, AbortLimitIsComparedInBytesFromTheListedSize) {
    // 25600 bytes are exactly 25 KB. One byte less would also read 25 when rounded to KB, so the
    // pair shows that bytes are compared and that the limit itself already counts as too big.
    const CMail below = MailOfSize("below", 25599);
    const CMail at = MailOfSize("at", 25600);
    ASSERT_EQ(below.Text().size(), 25599u);
    ASSERT_EQ(at.Text().size(), 25600u);
    struct Case {
        int abortOnSize;
        bool atIsTooBig;
    };
    const std::vector<Case> cases = {{1, true}, {0, false}};
    // Spam checks are off in these mailboxes, so the size rule alone decides what happens to the
    // messages.
    for (std::size_t c = 0; c < cases.size(); ++c)
        AddMailbox("Box" + std::to_string(c), "size" + std::to_string(c), {below, at})
            .m_bAlwaysFilter = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        m_pWatcher->Settings().AbortOnSize = cases[c].abortOnSize;
        CPopAccounts& account = *m_pWatcher->AccountAt(static_cast<int>(c));
        m_pWatcher->CheckAccount(static_cast<int>(c));
        ASSERT_EQ(account.MessageCount(), 2);
        EXPECT_EQ(account.MessageAt(0)->m_nSize, 25599);
        EXPECT_EQ(account.MessageAt(0)->m_dwFlags, 0u);
        // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 25 KB each.
        EXPECT_TRUE(account.MessageAt(0)->GetText() == below.Text());
        EXPECT_EQ(account.MessageAt(1)->m_nSize, 25600);
        EXPECT_EQ(account.MessageAt(1)->HasFlag(MI_TOO_BIG), cases[c].atIsTooBig);
        // A message that is too big still gets its record and size, but its text stays empty. With
        // AbortOnSize at 0 the same message is downloaded in full.
        EXPECT_TRUE(account.MessageAt(1)->GetText() == (cases[c].atIsTooBig ? "" : at.Text()));
    }
}

TEST_F(CheckCycleTest, WrongPasswordFailsTheMailboxAndKeepsItsRecords) {
    CPopAccounts& home = AddMailbox("Home", "home", {Mail("one"), Mail("two")});
    AddMailbox("Work", "work", {Mail("three")});
    m_pWatcher->CheckAll();
    ASSERT_EQ(home.MessageCount(), 2);

    ASSERT_TRUE(home.SetPassword("wrong"));
    m_host.ClearCalls();
    m_pWatcher->CheckAll();

    // The failed login ends Home before "Checking for mail", and the check goes on to Work. The
    // summary says 3 because it counts the records, including the two kept for Home.
    EXPECT_EQ(StatusTexts(),
              (std::vector<std::string>{"Connecting to 127.0.0.1", "Connecting to 127.0.0.1",
                                        "Checking for mail at Work", "Reading headers from Work",
                                        "3 Message(s),Total size: 0 KB, 1 Server error(s)"}));
    EXPECT_EQ(home.m_bError, 1);
    EXPECT_EQ(home.GetError(), "User name or Password not recognized by the POP3 server (the "
                               "server said: -ERR [AUTH] Authentication failed.)");
    EXPECT_EQ(Subjects(home), (std::vector<std::string>{"one", "two"}));
    // A mailbox that could not be read says nothing about its messages. The records must neither
    // be pruned nor keep a mark from the broken pass.
    for (int i = 0; i < home.MessageCount(); ++i)
        EXPECT_EQ(home.MessageAt(i)->m_dwFlags, 0u);
    EXPECT_EQ(m_pWatcher->State().m_nErrorTotal, 1);
    // Counts what the servers reported in this check: Home could not be asked, so just the one
    // message of Work is waiting, although three records exist.
    EXPECT_EQ(m_pWatcher->State().m_nWaitingTotal, 1);
    EXPECT_EQ(m_host.m_trayState.eImage, TrayImage::Error);

    // The next good check clears the flag; the text stays until replaced.
    ASSERT_TRUE(home.SetPassword(m_strPassword));
    m_pWatcher->CheckAll();
    EXPECT_EQ(home.m_bError, 0);
    EXPECT_EQ(home.GetError(), "User name or Password not recognized by the POP3 server (the "
                               "server said: -ERR [AUTH] Authentication failed.)");
    EXPECT_EQ(m_pWatcher->State().m_nErrorTotal, 0);
}

TEST_F(CheckCycleTest, CancelStopsFurtherMailboxesAndSkipsPruning) {
    CPopAccounts& first = AddMailbox("First", "first", {Mail("one"), Mail("two"), Mail("gone")});
    CPopAccounts& second = AddMailbox("Second", "second", {Mail("b1")});
    m_pWatcher->CheckAll();
    ASSERT_EQ(first.MessageCount(), 3);

    // The first mailbox now holds one, two, new1 and new2 on the server, while its records are
    // one, two and gone. A complete check would have both something to prune and something to add.
    DeleteOnServer("first", {3});
    Deliver("first", {Mail("new1"), Mail("new2")});
    Deliver("second", {Mail("b2")});
    // Esc right after the first new message of the first mailbox was read.
    m_host.m_onPump = [&] {
        // Three known records plus new1 make 4. The record "gone" is still among them, because
        // pruning waits for the end of a complete pass.
        if (first.MessageCount() == 4)
            m_host.m_bCancelled = true;
    };
    m_host.ClearCalls();
    m_pWatcher->CheckAll();

    // "gone" stays: after a cancelled pass, a message that was not met may simply not have been
    // reached. new2 was not read.
    EXPECT_EQ(Subjects(first), (std::vector<std::string>{"one", "two", "gone", "new1"}));
    EXPECT_EQ(Subjects(second), (std::vector<std::string>{"b1"}));
    const std::vector<std::string> texts = StatusTexts();
    // One connection in all, so the second mailbox was not even contacted. That is why b2 has no
    // record yet.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Connecting to 127.0.0.1"), 1);
    EXPECT_EQ(m_pWatcher->State().m_strCheckReport,
              "Message Report - November 27, 2002 14:03:05\r\n\r\nFirst 1 new message(s)\r\n");
    // The end of the check ran as usual.
    EXPECT_FALSE(m_pWatcher->State().m_bChecking);
    EXPECT_EQ(texts.back(), "5 Message(s),Total size: 0 KB, 0 Server error(s)");
    EXPECT_EQ(m_host.CountOf("MailboxesChanged"), 1);
    // Loads the file into a separate list to show that a cancelled check still saves: four records
    // of First and one of Second. The second host keeps the calls of this load out of m_host.
    CAccountList stored;
    CRecordingHost quiet;
    EXPECT_EQ(stored.LoadMailData(m_pWatcher->DataFile(), quiet), 5);

    // Cancel does not stick: the next check completes and prunes.
    m_host.m_onPump = nullptr;
    m_pWatcher->CheckAll();
    EXPECT_EQ(Subjects(first), (std::vector<std::string>{"one", "two", "new1", "new2"}));
    EXPECT_EQ(Subjects(second), (std::vector<std::string>{"b1", "b2"}));
}

// The host pumps messages during a check, so the user can ask for another one in the middle of it.
// The nested request must save the data and show the report again, without starting a second
// check.
TEST_F(CheckCycleTest, SecondCheckWhileTheFirstPumpsOnlySaves) {
    struct Case {
        bool oneMailbox;
    };
    const std::vector<Case> cases = {{false}, {true}};
    for (const Case& c : cases)
        AddMailbox(c.oneMailbox ? "single" : "all", c.oneMailbox ? "single" : "all",
                   {Mail("one"), Mail("two")});
    for (const Case& c : cases) {
        const std::string user = c.oneMailbox ? "single" : "all";
        const int index = c.oneMailbox ? 1 : 0;
        CPopAccounts& account = *m_pWatcher->AccountAt(index);
        const int command = index;
        m_pWatcher->Settings().Message = 1;
        m_pWatcher->Notifier().AppendReport("earlier report\r\n");

        const std::string filterFile = m_pWatcher->DataFolder() + "Subject.flt";
        bool refusedSaved = false, reportShownAgain = false, stillChecking = false;
        int pumps = 0;
        m_host.m_onPump = [&] {
            // Acts on the second pump alone. The counter rises on each call, so pumps during the
            // nested request return here and cannot start yet another one.
            if (++pumps != 2)
                return;
            // Both files are removed and the report is marked hidden just before the nested call.
            // If they are back right after it, that call restored them, not the outer check.
            std::remove(m_pWatcher->DataFile().c_str());
            std::remove(filterFile.c_str());
            m_host.m_bReportVisible = false;
            if (c.oneMailbox)
                m_pWatcher->CheckAccount(command);
            else
                m_pWatcher->CheckAll();
            refusedSaved =
                CTestFiles::Exists(m_pWatcher->DataFile()) && CTestFiles::Exists(filterFile);
            reportShownAgain = m_host.m_bReportVisible;
            // The refused request must leave the flag of the running check alone. Clearing it
            // would let a third request start a real check inside the first.
            stillChecking = m_pWatcher->State().m_bChecking;
        };
        m_host.ClearCalls();
        if (c.oneMailbox)
            m_pWatcher->CheckAccount(command);
        else
            m_pWatcher->CheckAll();
        m_host.m_onPump = nullptr;

        EXPECT_GE(pumps, 2);
        EXPECT_TRUE(refusedSaved) << user;
        EXPECT_TRUE(reportShownAgain) << user;
        EXPECT_TRUE(stillChecking) << user;
        const std::vector<std::string> texts = StatusTexts();
        // The mailbox was announced once, so the nested request did not open a session of its own.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Checking for mail at " + user), 1);
        EXPECT_EQ(account.MessageCount(), 2);
        EXPECT_FALSE(m_pWatcher->State().m_bChecking);
        m_pWatcher->Notifier().ReportDismissed();
    }
}

TEST_F(CheckCycleTest, AccountCheckChecksOnlyItsMailbox) {
    CPopAccounts& first = AddMailbox("First", "first", {Mail("a")});
    CPopAccounts& second = AddMailbox("Second", "second", {Mail("b")});
    struct Case {
        int index;
        int progress;
        int firstRecords, secondRecords;
    };
    // An index outside the list, whether just past the end, negative or far too large, is ignored
    // without a single call to the host. The third case shows that Progress at 0 hides the window
    // but does not stop the check.
    const std::vector<Case> cases = {
        {.index = 0, .progress = 1, .firstRecords = 1, .secondRecords = 0},
        {.index = 1, .progress = 1, .firstRecords = 0, .secondRecords = 1},
        {.index = 1, .progress = 0, .firstRecords = 0, .secondRecords = 1},
        {.index = 2, .progress = 1, .firstRecords = 0, .secondRecords = 0},
        {.index = -1, .progress = 1, .firstRecords = 0, .secondRecords = 0},
        {.index = 32776, .progress = 1, .firstRecords = 0, .secondRecords = 0},
    };
    for (const Case& c : cases) {
        // With the records gone, the message on the server counts as new again. The number of
        // records after the call then tells which mailbox was checked.
        first.RemoveAllMessages();
        second.RemoveAllMessages();
        m_pWatcher->Settings().Progress = c.progress;
        m_host.ClearCalls();
        m_pWatcher->CheckAccount(c.index);
        EXPECT_EQ(first.MessageCount(), c.firstRecords) << c.index;
        EXPECT_EQ(second.MessageCount(), c.secondRecords) << c.index;
        const bool checked = c.firstRecords + c.secondRecords > 0;
        if (!checked) {
            EXPECT_TRUE(m_host.Calls().empty()) << c.index;
        }
        EXPECT_EQ(m_host.CountOf("ShowProgress"), checked && c.progress ? 1 : 0) << c.index;
        if (checked && c.progress) {
            EXPECT_EQ(m_host.CountOf("SetProgressRange 0 2"), 1);
        }
    }
}

TEST_F(CheckCycleTest, DialRulesAtTheStartOfACheck) {
    struct Case {
        const char* name;
        int noDial;
        bool dialSucceeds;
        bool checked;
        std::vector<std::string> dialerCalls;
    };
    // With NoDial set, the dialer is not even asked and the check does not begin. Otherwise one
    // dial is made, and its result decides whether the mailbox is read.
    const std::vector<Case> cases = {
        {"gate closed", 1, true, false, {}},
        {"dial fails", 0, false, false, {"Dial Modem"}},
        {"dial succeeds", 0, true, true, {"Dial Modem"}},
    };
    CPopAccounts& home = AddMailbox("Home", "home", {Mail("one")});
    CSettings& settings = m_pWatcher->Settings();
    settings.UseDun = 1;
    settings.DialUpService = "Modem";
    for (const Case& c : cases) {
        home.RemoveAllMessages();
        // A completed check writes the data file, so with the old one removed its presence shows
        // whether the check went through.
        std::remove(m_pWatcher->DataFile().c_str());
        settings.NoDial = c.noDial;
        m_dialer.m_bDialSucceeds = c.dialSucceeds;
        m_dialer.m_arrCalls.clear();
        // The line has to be down at the start of each case, since a connection left up from the
        // case before could hide whether a dial is made.
        m_dialer.m_bUp = false;
        m_host.ClearCalls();

        m_pWatcher->CheckAll();

        EXPECT_EQ(home.MessageCount(), c.checked ? 1 : 0) << c.name;
        EXPECT_EQ(CTestFiles::Exists(m_pWatcher->DataFile()), c.checked) << c.name;
        EXPECT_FALSE(m_pWatcher->State().m_bChecking) << c.name;
        EXPECT_EQ(m_dialer.m_arrCalls, c.dialerCalls) << c.name;
    }
    // The failed dial is one server error; the gate leaves no trace.
    settings.NoDial = 0;
    m_dialer.m_bDialSucceeds = false;
    m_host.ClearCalls();
    m_pWatcher->CheckAll();
    const std::vector<std::string> texts = StatusTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Connection Error");
    EXPECT_TRUE(m_pWatcher->State().m_bGeneralError);
    // The one message is the record left by the last case above, and the one error is the failed
    // dial, as no mailbox was contacted. The tray tip shows "Connection Error" in place of this
    // summary.
    EXPECT_EQ(m_pWatcher->Status().SummaryText(m_pWatcher->Accounts()),
              "1 Message(s),Total size: 0 KB, 1 Server error(s)");
    EXPECT_FALSE(m_host.m_bProgressVisible);
    EXPECT_EQ(m_host.CountOf("MailboxesChanged"), 1);
}

// Messages with identical headers cannot be told apart and map to one record. The comparison heeds
// case, so "LUNCH" gets a record of its own.
TEST_F(CheckCycleTest, TwinMessagesShareOneRecordAndItsDeletionMark) {
    const CMail twin = Mail("Lunch");
    const CMail otherCase = Mail("LUNCH");
    CPopAccounts& home = AddMailbox("Home", "home", {twin, twin, otherCase});
    m_pWatcher->CheckAll();
    EXPECT_EQ(Subjects(home), (std::vector<std::string>{"Lunch", "LUNCH"}));
    // New mail counts records, the waiting total counts messages on the server: two twins and one
    // other give 2 and 3.
    EXPECT_EQ(m_pWatcher->State().m_nNewMail, 2);
    EXPECT_EQ(m_pWatcher->State().m_nWaitingTotal, 3);

    // The mark on the shared record applies to both twins. The next check deletes two messages,
    // leaves one on the server, and writes the same log line twice.
    home.MessageAt(0)->m_dwFlags |= MI_DELETE;
    m_pWatcher->CheckAll();
    EXPECT_EQ(Subjects(home), (std::vector<std::string>{"LUNCH"}));
    EXPECT_EQ(ServerCount("home"), 1);
    EXPECT_EQ(m_pWatcher->State().m_nWaitingTotal, 1);
    const std::string line = LogLine("User deleted message", "Home", twin,
                                     static_cast<std::uint32_t>(twin.Text().size()));
    EXPECT_EQ(LogText(), line + line);
}

TEST_F(CheckCycleTest, AccountsCannotBeRemovedWhileACheckHoldsThem) {
    AddMailbox("First", "first", {Mail("one")});
    AddMailbox("Second", "second", {Mail("two")});
    std::vector<bool> removed;
    m_host.m_onPump = [&] {
        // Tries once, at the first pump, while the check is running. The removal must be refused,
        // because the check still has the second mailbox to read.
        if (removed.empty())
            removed.push_back(m_pWatcher->RemoveAccount(1));
    };
    m_pWatcher->CheckAll();
    EXPECT_EQ(removed, std::vector<bool>{false});
    EXPECT_EQ(m_pWatcher->AccountCount(), 2);
    EXPECT_EQ(m_pWatcher->AccountAt(1)->MessageCount(), 1);
    EXPECT_TRUE(m_pWatcher->RemoveAccount(1));
    // After the removal just one account is left, so index 1 no longer exists and the call reports
    // failure.
    EXPECT_FALSE(m_pWatcher->RemoveAccount(1));
    EXPECT_EQ(m_pWatcher->AccountCount(), 1);
}

} // namespace

// The new-mail sound of a check is that of the first mailbox, in check
// order, that had new mail and has a sound of its own; else the global one.
// A renamed mailbox keeps its sound, a removed one takes it away.
TEST_F(CheckCycleTest, TheSoundOfTheFirstMailboxWithNewMailAndASoundPlays) {
    CSettings& settings = m_pWatcher->Settings();
    settings.PlaySound = 1;
    settings.SoundFile = "/snd/global.wav";
    AddMailbox("Home", "home");
    AddMailbox("Work", "work");
    AddMailbox("Lists", "lists");
    CMailboxValues& sounds = m_pWatcher->MailboxSounds();
    // Home gets no sound of its own, so it falls back to the global one and never takes precedence
    // over a mailbox that has its own.
    ASSERT_TRUE(sounds.Set("Work", "/snd/work.wav"));
    ASSERT_TRUE(sounds.Set("Lists", "/snd/lists.wav"));

    struct Round {
        std::vector<std::string> deliverTo;
        std::string played;
    };
    // In the first round Home comes first in check order but has no sound, so Lists decides. In
    // the second, Work comes before Lists. In the third no mailbox with new mail has a sound,
    // which leaves the global one.
    const std::vector<Round> rounds = {
        {{"home", "lists"}, "/snd/lists.wav"},
        {{"work", "lists"}, "/snd/work.wav"},
        {{"home"}, "/snd/global.wav"},
    };
    int n = 0;
    for (const Round& round : rounds) {
        // The running number makes every subject different. A repeated subject would match an
        // existing record and would not count as new mail.
        for (const std::string& user : round.deliverTo)
            Deliver(user, {Mail("round " + std::to_string(++n))});
        m_host.ClearCalls();
        m_clock.Advance(61);
        m_pWatcher->CheckAll();
        // The first count takes in any sound and the second the expected one, so together they
        // show that exactly one sound was played and that it was the right one.
        EXPECT_EQ(m_host.CountOf("PlayNotificationSound "), 1) << round.played;
        EXPECT_EQ(m_host.CountOf("PlayNotificationSound " + round.played), 1) << round.played;
    }

    // Work becomes Office: the sound goes along.
    CPopAccounts& work = *m_pWatcher->AccountAt(1);
    work.SetAccountName("Office");
    // The account already has its new name at this point, so the call passes the old one, under
    // which the sound is still stored, together with the index of the account.
    m_pWatcher->MailboxRenamed("Work", 1);
    EXPECT_EQ(sounds.Get("Work"), "");
    Deliver("work", {Mail("renamed")});
    m_host.ClearCalls();
    m_clock.Advance(61);
    m_pWatcher->CheckAll();
    EXPECT_EQ(m_host.CountOf("PlayNotificationSound /snd/work.wav"), 1);

    // Lists goes, and so does its value in the profile.
    ASSERT_TRUE(m_pWatcher->RemoveAccount(2));
    EXPECT_EQ(sounds.Get("Lists"), "");
    EXPECT_EQ(m_profile.GetString(CMailWatcher::kSoundsSection, "Lists", "none"), "");
}

TEST_F(CheckCycleTest, ACheckThatChangesNothingLeavesTheDataFileAlone) {
    // Identifies one particular write of the file by its inode and its modification time down to
    // the nanosecond. Two equal stamps mean that the file was not replaced in between.
    struct Stamp {
        ino_t inode = 0;
        timespec modified{};
        bool operator==(const Stamp& o) const {
            return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
                   modified.tv_nsec == o.modified.tv_nsec;
        }
    };
    auto stampOf = [&] {
        struct stat info {};
        // EXPECT is needed here because the ASSERT macros return without a value, which a lambda
        // that returns a Stamp does not allow.
        EXPECT_EQ(::stat(m_pWatcher->DataFile().c_str(), &info), 0);
        return Stamp{info.st_ino, info.st_mtim};
    };
    // A save replaces the file with a new one, so a write shows as a new
    // inode whatever the clock's resolution.
    AddMailbox("Fast", "fast", {Mail("one"), Mail("two")});
    AddMailbox("Slow", "slow", {Mail("one"), Mail("two")});
    // The command window decides how much is sent ahead of the replies: the maximum for fast
    // checks, 0 for one command at a time. Each way has a mailbox of its own, so both start with
    // new mail.
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast checks" : "one at a time");
        m_pWatcher->SetCommandWindow(fast ? CPop3Pipeline::kMaxCommandBytes : 0);
        const int index = fast ? 0 : 1;
        CPopAccounts& account = *m_pWatcher->AccountAt(index);
        m_pWatcher->CheckAccount(index);
        ASSERT_EQ(account.MessageCount(), 2) << account.GetError();
        const Stamp first = stampOf();
        const std::string bytes = DataFileBytes();

        m_pWatcher->CheckAccount(index);
        // The second check met the same messages and left the records as they were, so saving must
        // be skipped altogether, not repeated with equal bytes.
        EXPECT_EQ(stampOf(), first) << "nothing changed: no write";
        EXPECT_EQ(DataFileBytes(), bytes);

        // A flag the user set, then a new message: each is saved.
        account.MessageAt(0)->m_dwFlags |= MI_SEEN;
        m_pWatcher->CheckAccount(index);
        const Stamp seen = stampOf();
        EXPECT_FALSE(seen == first);
        EXPECT_NE(DataFileBytes(), bytes);
        // Read back through a separate list, because the live record has the flag anyway and would
        // prove nothing about the file.
        CAccountList reread;
        CRecordingHost host;
        ASSERT_GT(reread.LoadMailData(m_pWatcher->DataFile(), host), 0);
        EXPECT_TRUE(reread.AccountAt(index)->MessageAt(0)->HasFlag(MI_SEEN));

        Deliver(fast ? "fast" : "slow", {Mail("three")});
        m_pWatcher->CheckAccount(index);
        EXPECT_EQ(account.MessageCount(), 3);
        // Compared with the stamp taken after the flag was saved, so this write must come from the
        // new message.
        EXPECT_FALSE(stampOf() == seen);
    }
}

namespace {

class CheckProgressLineTest : public CCheckFixture {};

// While a mailbox is checked the progress window names it and follows the
// stages; the tooltip keeps the status texts.
TEST_F(CheckProgressLineTest, TheLineNamesTheMailboxAndFollowsTheStages) {
    // Without the automatic download no message text is read, so the header stages are the last
    // ones and the list of stages stays complete.
    m_pWatcher->Settings().DownloadAlways = 0;
    AddMailbox("Home", "home", {Mail("Lunch"), Mail("Dinner")});
    // The progress line has two parts, the mailbox and the stage, with a line break between them.
    const std::string home = "Checking for mail at Home\n";
    const std::vector<std::string> stages = {
        home + "Connecting to 127.0.0.1", home + "Signing in", home + "Reading the message list",
        home + "Reading headers 1 of 2", home + "Reading headers 2 of 2"};
    m_host.ClearCalls();
    m_pWatcher->CheckAll();
    std::vector<std::string> lines;
    // Status lines without a line break name no mailbox stage and are left out. What remains, with
    // the call's name cut off, must match the stages in order and number.
    for (const std::string& call : m_host.CallsStartingWith("ShowStatusLine "))
        if (call.find('\n') != std::string::npos)
            lines.push_back(call.substr(std::string("ShowStatusLine ").size()));
    EXPECT_EQ(lines, stages);
    // The tooltip keeps the status texts.
    EXPECT_EQ(StatusTexts().front(), "Connecting to 127.0.0.1");
    // Without the progress window nothing is written to it.
    m_pWatcher->Settings().Progress = 0;
    m_host.ClearCalls();
    m_pWatcher->CheckAll();
    EXPECT_TRUE(m_host.CallsStartingWith("ShowStatusLine ").empty());
}

} // namespace
