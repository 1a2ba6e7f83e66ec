// "Add to Friends List" and "Add to Blacklist" on the core: the question and
// confirmation with their switches, which senders go where, the deletion
// marks, and the saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "CCheckFixture.h"
#include "CTestFiles.h"
#include "filter/CFilterEngine.h"
#include "forms/CAddSender.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

using Target = CAddSender::Target;

// Runs the command that adds the senders of chosen messages to the friend rules or the blacklist,
// on a mail watcher built from a recording host, an in-memory profile, a scripted dialer and a
// fake clock. SetUp gives each test its own data folder and one mailbox with four messages. Run
// gets the target, the mailbox index, the message indexes and two callbacks, one for the question
// and one for the confirmation. The tests then compare its result with what it left in the engine,
// the settings, the messages, the profile and the saved files, all reached through the one
// watcher.
class AddSenderTest : public testing::Test {
protected:
    void SetUp() override {
        // Static, so the variable is read once, before the code below changes it. Read again for
        // the next test, it would give the previous test's folder and nest the new one inside. It
        // must be set before the tests start, as a string cannot be built from a null pointer.
        static const std::string base = std::getenv("XDG_DATA_HOME");
        const std::string home =
            base + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(home.c_str(), 0700);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a watcher
        // that did not start.
        ASSERT_EQ(m_watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        CPopAccounts& mailbox = *m_watcher.NewAccount();
        mailbox.SetAccountName("Home");
        // The tests choose messages by these positions: 0 has a display name and an address, 1 a
        // bare address, 2 a blank sender, 3 a display name and an address again.
        for (const char* from : {"Ann <ann@a.example>", "bob@b.example", "", "Cy <cy@c.example>"})
            mailbox.AddMessage(m_host)->SetFrom(from);
    }

    CPopAccounts& Mailbox() { return *m_watcher.AccountAt(0); }
    // Copies the rule values in list order, so that one comparison covers order, number and
    // duplicates.
    std::vector<std::string> FriendValues() {
        std::vector<std::string> values;
        for (const auto& rule : m_watcher.Engine().m_arrFriend)
            values.push_back(rule->m_strValue);
        return values;
    }

    CRecordingHost m_host;
    CMemoryProfileStore m_profile;
    CScriptedDialer m_dialer;
    CFakeClock m_clock;
    // Declared after the four objects it is given: members are built in this order and destroyed
    // in reverse, so those objects exist before the watcher and outlive it.
    CMailWatcher m_watcher{m_host, m_profile, m_dialer, m_clock};
};

TEST_F(AddSenderTest, QuestionAndConfirmationFollowTheirSwitches) {
    // noQuery and noConfirm are the switches before the run, and the two After fields their values
    // when it ends. yes and the tick fields are what the callbacks answer, so they have no effect
    // in rows where that dialog is switched off.
    struct Case {
        const char* name;
        Target target;
        int noQuery, noConfirm;
        bool yes, tickQuestion, tickConfirmation;
        std::vector<int> messages;
        int questions, added;
        std::string confirmation; // "" when none is shown
        int noQueryAfter, noConfirmAfter;
    };
    // Worked example, the row answered No: the question is shown once, nothing is added and no
    // confirmation follows, yet noQuery goes from 0 to 1 because the box was ticked. The blacklist
    // row with three messages skips index 2, whose sender is blank, so all its messages count as
    // added.
    const Case cases[] = {
        {.name = "two friends, both dialogs",
         .target = Target::Friends,
         .noQuery = 0,
         .noConfirm = 0,
         .yes = true,
         .tickQuestion = false,
         .tickConfirmation = false,
         .messages = {0, 1},
         .questions = 1,
         .added = 2,
         .confirmation = "2 sender(s) added to Friends List",
         .noQueryAfter = 0,
         .noConfirmAfter = 0},
        {.name = "one friend, confirmation ticked off",
         .target = Target::Friends,
         .noQuery = 0,
         .noConfirm = 0,
         .yes = true,
         .tickQuestion = false,
         .tickConfirmation = true,
         .messages = {1},
         .questions = 1,
         .added = 1,
         .confirmation = "1 sender added to Friends List",
         .noQueryAfter = 0,
         .noConfirmAfter = 1},
        {.name = "No with the question ticked off adds nothing",
         .target = Target::Friends,
         .noQuery = 0,
         .noConfirm = 0,
         .yes = false,
         .tickQuestion = true,
         .tickConfirmation = false,
         .messages = {0},
         .questions = 1,
         .added = 0,
         .confirmation = "",
         .noQueryAfter = 1,
         .noConfirmAfter = 0},
        {.name = "friends without either dialog",
         .target = Target::Friends,
         .noQuery = 1,
         .noConfirm = 1,
         .yes = false,
         .tickQuestion = false,
         .tickConfirmation = false,
         .messages = {0},
         .questions = 0,
         .added = 1,
         .confirmation = "",
         .noQueryAfter = 1,
         .noConfirmAfter = 1},
        {.name = "three to the blacklist",
         .target = Target::Blacklist,
         .noQuery = 0,
         .noConfirm = 0,
         .yes = true,
         .tickQuestion = true,
         .tickConfirmation = false,
         .messages = {0, 1, 3},
         .questions = 1,
         .added = 3,
         .confirmation = "3 sender(s) added to blacklist",
         .noQueryAfter = 1,
         .noConfirmAfter = 0},
        {.name = "one to the blacklist",
         .target = Target::Blacklist,
         .noQuery = 1,
         .noConfirm = 0,
         .yes = false,
         .tickQuestion = false,
         .tickConfirmation = false,
         .messages = {3},
         .questions = 0,
         .added = 1,
         .confirmation = "1 sender added to blacklist",
         .noQueryAfter = 1,
         .noConfirmAfter = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings& settings = m_watcher.Settings();
        const bool friends = c.target == Target::Friends;
        // References into the settings, not copies, so the checks after the run read what Run
        // stored there.
        std::int32_t& noQuery = friends ? settings.NoQueryFriendThis : settings.NoQueryBlackThis;
        std::int32_t& noConfirm =
            friends ? settings.NoConfirmFriendThis : settings.NoConfirmBlackThis;
        noQuery = c.noQuery;
        noConfirm = c.noConfirm;
        // The rows share one watcher. Without emptying both lists, entries from earlier rows would
        // be counted again below.
        m_watcher.Engine().m_arrFriend.Clear();
        m_watcher.Engine().SetBlacklist("");

        std::vector<std::string> questions, confirmations;
        CAddSender add(m_watcher);
        const CAddSender::CResult result = add.Run(
            c.target, 0, c.messages,
            [&](const std::string& text, bool& dontAsk) {
                questions.push_back(text);
                // The tick travels back through the reference, separately from the answer, which
                // is why a No can still switch the question off.
                dontAsk = c.tickQuestion;
                return c.yes;
            },
            [&](const std::string& text, bool& dontShow) {
                confirmations.push_back(text);
                dontShow = c.tickConfirmation;
            });

        EXPECT_EQ(static_cast<int>(questions.size()), c.questions);
        if (c.questions == 1) {
            EXPECT_EQ(questions[0], friends ? "Are you sure you want to add the selected email "
                                              "sender(s) to the Friends List?"
                                            : "Are you sure you want to add the selected email "
                                              "sender(s) to the blacklist?");
        }
        EXPECT_EQ(result.nAdded, c.added);
        // A question that is switched off counts as answered with yes: the row with noQuery 1 and
        // yes false still adds its sender.
        EXPECT_EQ(result.bAnswered, c.questions == 0 || c.yes);
        EXPECT_EQ(confirmations, c.confirmation.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.confirmation});
        EXPECT_EQ(noQuery, c.noQueryAfter);
        EXPECT_EQ(noConfirm, c.noConfirmAfter);
        // Friends are counted as rules. The blacklist is one string in which each entry ends in CR
        // LF, so its line feeds give the number of entries.
        EXPECT_EQ(static_cast<int>(friends
                                       ? FriendValues().size()
                                       : std::count(m_watcher.Engine().Blacklist().begin(),
                                                    m_watcher.Engine().Blacklist().end(), '\n')),
                  c.added);
        // The switches reach the profile with the save; a No saves nothing.
        const char* queryName = friends ? "NoQueryFriendThis" : "NoQueryBlackThis";
        if (result.bAnswered) {
            EXPECT_EQ(m_profile.GetInt("Settings", queryName, -1), c.noQueryAfter);
        }
        // Empties the profile so that the next row cannot pass on a value saved by this one; a
        // missing save would then read as -1.
        m_profile.Clear();
    }
}

TEST_F(AddSenderTest, FriendRulesTakeTheAddressAndKeepDuplicates) {
    CAddSender add(m_watcher);
    // Both callbacks are empty here. The run still counts as answered, and message 0, chosen
    // twice, gives two rules.
    const auto result = add.Run(Target::Friends, 0, {0, 1, 0}, {}, {});
    EXPECT_TRUE(result.bAnswered);
    EXPECT_TRUE(result.bSaved);
    EXPECT_EQ(result.nAdded, 3);
    EXPECT_TRUE(result.arrMarked.empty());
    EXPECT_EQ(FriendValues(),
              (std::vector<std::string>{"ann@a.example", "bob@b.example", "ann@a.example"}));
    const CFilterElement& rule = *m_watcher.Engine().m_arrFriend.At(1);
    EXPECT_EQ(rule.m_nCondition, FC_CONTAINS);
    EXPECT_EQ(rule.m_nAddressPart, AP_EMAIL_ADDRESS);
    EXPECT_EQ(rule.m_bCaseMatters, 0);
    // Saved to Friend.flt: a fresh engine reads the three rules back.
    CFilterEngine reread(m_watcher.Settings());
    ASSERT_TRUE(reread.LoadFilters(m_watcher.DataFolder(), m_host));
    EXPECT_EQ(reread.m_arrFriend, m_watcher.Engine().m_arrFriend);
    // Making someone a friend must not mark that person's messages for deletion, unlike the
    // blacklist target.
    for (int i = 0; i < Mailbox().MessageCount(); ++i)
        EXPECT_FALSE(Mailbox().MessageAt(i)->HasFlag(MI_DELETE));
}

TEST_F(AddSenderTest, BlacklistGetsTheNewestFirstAndTheMessagesAreMarked) {
    // Message 1 carries the mark before the run. It must keep it and still be listed in arrMarked,
    // so the flag has to be set, not toggled.
    Mailbox().MessageAt(1)->m_dwFlags |= MI_DELETE;
    CAddSender add(m_watcher);
    // Message 2 has no sender: marked, not added. Index 9 ends the selection.
    const auto result = add.Run(Target::Blacklist, 0, {0, 1, 2, 9, 3}, {}, {});
    EXPECT_EQ(result.nAdded, 2);
    EXPECT_EQ(result.arrMarked, (std::vector<int>{0, 1, 2}));
    // Each new entry goes in front of the text already there: Ann is added first, then Bob is put
    // before her.
    EXPECT_EQ(m_watcher.Engine().Blacklist(), "bob@b.example\r\nann@a.example\r\n");
    EXPECT_EQ(CTestFiles::Read(m_watcher.DataFolder() + "BList.lst"),
              "bob@b.example\r\nann@a.example\r\n");
    // Message 3 stands after the invalid index 9 in the selection, so it is never reached: it is
    // neither added nor marked, although the index itself is valid.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Mailbox().MessageAt(i)->HasFlag(MI_DELETE), i < 3) << i;
}

// A sender with no address, only a display name, never becomes a blacklist
// entry (the name would sit among the addresses and match parts of them)
// nor a friend rule; the confirmation says how many were left out.
TEST_F(AddSenderTest, SendersWithoutAnAddressAreLeftOutAndCounted) {
    // These become messages 4, 5 and 6, after the four from SetUp. Only 6 has an address.
    for (const char* from : {"undisclosed sender", "Bob Smith", "Dee <dee@d.example>"})
        Mailbox().AddMessage(m_host)->SetFrom(from);
    struct Case {
        Target target;
        std::vector<int> messages;
        const char* confirmation;
    };
    // The wording follows the number left out. Messages 4, 5 and 6 give one sender added and "2
    // senders were left out: they have", while 4 and 0 give "1 sender was left out: it has".
    const Case cases[] = {
        {Target::Blacklist,
         {4, 5, 6},
         "1 sender added to blacklist\n2 senders were left out: they have no e-mail address or "
         "domain name"},
        {Target::Friends,
         {4, 0},
         "1 sender added to Friends List\n1 sender was left out: it has no e-mail address or "
         "domain name"},
        // A blank sender is left out in the same way.
        {Target::Blacklist,
         {2, 6},
         "1 sender added to blacklist\n1 sender was left out: it has no e-mail address or domain "
         "name"},
    };
    for (const Case& c : cases) {
        m_watcher.Engine().SetBlacklist("");
        m_watcher.Engine().m_arrFriend.Clear();
        // Message 6 is used by two rows, so the marks are taken off again to give each row the
        // same starting state.
        for (int i = 0; i < Mailbox().MessageCount(); ++i)
            Mailbox().MessageAt(i)->m_dwFlags &= ~MI_DELETE;
        std::vector<std::string> confirmations;
        CAddSender add(m_watcher);
        const auto result =
            add.Run(c.target, 0, c.messages, {},
                    [&](const std::string& text, bool&) { confirmations.push_back(text); });
        // Both counts arrive in a single confirmation, joined by a line feed, so the callback must
        // run exactly once.
        EXPECT_EQ(confirmations, std::vector<std::string>{c.confirmation});
        EXPECT_EQ(result.nAdded, 1);
        if (c.target == Target::Blacklist) {
            EXPECT_EQ(m_watcher.Engine().Blacklist(), "dee@d.example\r\n");
            EXPECT_EQ(CTestFiles::Read(m_watcher.DataFolder() + "BList.lst"), "dee@d.example\r\n");
            // The user took them for spam: every chosen message is marked.
            EXPECT_EQ(result.arrMarked, c.messages);
        } else {
            EXPECT_EQ(FriendValues(), std::vector<std::string>{"ann@a.example"});
        }
    }
}

TEST_F(AddSenderTest, NoMailboxOrNoSelectionAddsNothingButStillSaves) {
    struct Case {
        const char* name;
        int account;
        std::vector<int> messages;
    };
    // SetUp makes one mailbox, so index 0 is the only valid one: -1 stands for none, and 1 is the
    // first index past the end.
    const Case cases[] = {
        {.name = "no selection", .account = 0, .messages = {}},
        {.name = "no mailbox", .account = -1, .messages = {0}},
        {.name = "mailbox past the list", .account = 1, .messages = {0}},
    };
    for (Target target : {Target::Friends, Target::Blacklist}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Friend.flt and the profile are emptied first, so finding them afterwards proves that
            // this very run saved them. The result of remove is ignored, as the file need not
            // exist yet.
            std::remove((m_watcher.DataFolder() + "Friend.flt").c_str());
            m_profile.Clear();
            int confirmations = 0;
            CAddSender add(m_watcher);
            const auto result = add.Run(
                target, c.account, c.messages, [](const std::string&, bool&) { return true; },
                [&](const std::string&, bool&) { ++confirmations; });
            EXPECT_TRUE(result.bAnswered);
            EXPECT_EQ(result.nAdded, 0);
            // Nobody was added and nobody left out, so there is nothing to confirm, although a
            // callback was given.
            EXPECT_EQ(confirmations, 0);
            EXPECT_TRUE(result.bSaved);
            // Checked for both targets: a blacklist run writes the friends file too, and the
            // friends switch below is saved with it.
            EXPECT_TRUE(CTestFiles::Exists(m_watcher.DataFolder() + "Friend.flt"));
            EXPECT_TRUE(m_profile.Has("Settings", "NoQueryFriendThis"));
        }
    }
    // Looked at after all six runs, so neither list has gained an entry from any of them.
    EXPECT_TRUE(m_watcher.Engine().m_arrFriend.Empty());
    EXPECT_EQ(m_watcher.Engine().Blacklist(), "");
}

TEST_F(AddSenderTest, AnAddressIsTakenFromTheAngleBracketsOrWhole) {
    struct Case {
        const char* from;
        CAddSender::AddressProblem problem;
        const char* address;
    };
    const Case cases[] = {
        {"Ann <ann@a.example>", CAddSender::AddressProblem::None, "ann@a.example"},
        {"bob@b.example", CAddSender::AddressProblem::None, "bob@b.example"},
        {"\"Odd\" <odd@o.example", CAddSender::AddressProblem::None, "odd@o.example"},
        {"", CAddSender::AddressProblem::Blank, ""},
        {"Nobody <  >", CAddSender::AddressProblem::Blank, "  "},
        {"a@b.example\r\nX-Evil: 1", CAddSender::AddressProblem::ControlCharacters,
         "a@b.example\r\nX-Evil: 1"},
        {"tab\t@t.example", CAddSender::AddressProblem::ControlCharacters, "tab\t@t.example"},
        // A display name alone is no address, nor is a name before an
        // address without angle brackets.
        {"undisclosed sender", CAddSender::AddressProblem::NoAddress, "undisclosed sender"},
        {"Anonymous", CAddSender::AddressProblem::NoAddress, "Anonymous"},
        {"\"Bob Smith\" <>x", CAddSender::AddressProblem::Blank, ""},
        {"Bob Smith bob@b.example", CAddSender::AddressProblem::NoAddress,
         "Bob Smith bob@b.example"},
        {"Bob <bob@>", CAddSender::AddressProblem::NoAddress, "bob@"},
        {"junk.example", CAddSender::AddressProblem::None, "junk.example"},
        {"<@spam.example>", CAddSender::AddressProblem::None, "@spam.example"},
    };
    for (const Case& c : cases) {
        std::string address;
        EXPECT_EQ(CAddSender::TakeAddress(c.from, address), c.problem) << c.from;
        // The text is handed back even when a problem is reported, so callers must go by the
        // returned problem and not by whether the address is empty.
        EXPECT_EQ(address, c.address) << c.from;
    }
    CAddSender add(m_watcher);
    // Entries are separated by CR LF, so an address with a line break inside would turn into two
    // entries. AddAddress refuses it and the blank one below, leaving both lists as they were.
    EXPECT_FALSE(add.AddAddress(Target::Blacklist, "a@b.example\r\nX"));
    EXPECT_FALSE(add.AddAddress(Target::Friends, " "));
    EXPECT_TRUE(add.AddAddress(Target::Blacklist, "@spam.example"));
    EXPECT_EQ(m_watcher.Engine().Blacklist(), "@spam.example\r\n");
    EXPECT_TRUE(m_watcher.Engine().m_arrFriend.Empty());
}

} // namespace
