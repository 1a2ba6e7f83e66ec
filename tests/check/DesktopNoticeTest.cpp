// What the desktop notification after a check tells, against a real Dovecot
// server: new mail per mailbox with its first senders and subjects, failures
// only when they are new, the switch, and "Mark as Seen".
#include <gtest/gtest.h>

#include "CCheckFixture.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {

using Message = CDesktopNotice::CMessage;

CMail Mail(const std::string& from, const std::string& subject) {
    CMail mail;
    mail.from = from;
    mail.subject = subject;
    return mail;
}

class DesktopNoticeTest : public CCheckFixture {
protected:
    // The list must not be empty when this is called: EXPECT_FALSE reports a failure but does not
    // stop, and back() needs an element. The reference points into the host's list, so tests call
    // this again after a further check, or take a copy.
    const CDesktopNotice& LastNotice() {
        EXPECT_FALSE(m_host.m_arrNotices.empty());
        return m_host.m_arrNotices.back();
    }
};

TEST_F(DesktopNoticeTest, NewMailIsToldPerMailboxWithItsFirstMessagesOldestFirst) {
    // Mailbox numbers follow the order of these calls: Home 0, Quiet 1, Work 2.
    CPopAccounts& home = AddMailbox(
        "Home", "home",
        {Mail("Ann <ann@a.example>", "One"), Mail("=?UTF-8?Q?J=C3=B6rg?= <j@b.example>", "Two")});
    AddMailbox("Quiet", "quiet");
    AddMailbox("Work", "work",
               {Mail("a@w.example", "W1"), Mail("b@w.example", "W2"), Mail("c@w.example", "W3"),
                Mail("d@w.example", "W4")});

    m_pWatcher->CheckAll();

    ASSERT_EQ(m_host.CountOf("ShowDesktopNotice"), 1);
    const CDesktopNotice& notice = LastNotice();
    // Two from Home, none from Quiet and four from Work.
    EXPECT_EQ(notice.TotalNew(), 6);
    EXPECT_TRUE(notice.m_arrFailures.empty());
    ASSERT_EQ(notice.m_arrNewMail.size(), 2u);
    EXPECT_EQ(notice.m_arrNewMail[0].m_nMailbox, 0);
    EXPECT_EQ(notice.m_arrNewMail[0].m_strName, "Home");
    EXPECT_EQ(notice.m_arrNewMail[0].m_nNew, 2);
    // Values as the server sent them; decoding is the front end's.
    EXPECT_EQ(notice.m_arrNewMail[0].m_arrFirst,
              (std::vector<Message>{{"Ann <ann@a.example>", "One"},
                                    {"=?UTF-8?Q?J=C3=B6rg?= <j@b.example>", "Two"}}));
    // The second entry carries number 2, not 1: Quiet has no new mail and gets no entry, but it
    // keeps its place among the mailboxes.
    EXPECT_EQ(notice.m_arrNewMail[1].m_nMailbox, 2);
    EXPECT_EQ(notice.m_arrNewMail[1].m_nNew, 4);
    // At most three messages are named here: W4 is counted in m_nNew but left out of the list.
    EXPECT_EQ(notice.m_arrNewMail[1].m_arrFirst,
              (std::vector<Message>{
                  {"a@w.example", "W1"}, {"b@w.example", "W2"}, {"c@w.example", "W3"}}));
    EXPECT_EQ(notice.FirstMailbox(), 0);

    // Known mail is not told again; one new message behind two known ones is
    // the one named.
    m_pWatcher->CheckAll();
    // The count stays at 1, so a check that finds nothing new and no failure hands on no notice at
    // all.
    EXPECT_EQ(m_host.CountOf("ShowDesktopNotice"), 1);
    Deliver("home", {Mail("late@c.example", "Three")});
    m_pWatcher->CheckAll();
    ASSERT_EQ(m_host.CountOf("ShowDesktopNotice"), 2);
    ASSERT_EQ(LastNotice().m_arrNewMail.size(), 1u);
    EXPECT_EQ(LastNotice().m_arrNewMail[0].m_arrFirst,
              (std::vector<Message>{{"late@c.example", "Three"}}));
    // The two known messages stay recorded beside the late one; they are only left out of the
    // notice.
    EXPECT_EQ(home.MessageCount(), 3);
}

// The steps build on each other: each changes the Work mailbox as the step before left it, runs
// one check and compares the number of notices. Reordering them changes which failures are new.
TEST_F(DesktopNoticeTest, AFailureIsToldOnlyWhenItIsNew) {
    AddMailbox("Home", "home");
    CPopAccounts& work = AddMailbox("Work", "work");
    ASSERT_TRUE(work.SetPassword("wrong"));

    struct Step {
        const char* what;
        std::function<void()> change;
        bool told;
    };
    // Saved because a later step sets the port to 1 to provoke a different error, and the mailbox
    // can work again only with the real one.
    const int openPort = work.m_nPort;
    const Step steps[] = {
        {"first failure", [] {}, true},
        {"the same failure again", [] {}, false},
        {"another error text", [&] { work.m_nPort = 1; }, true},
        {"that one again", [] {}, false},
        {"the mailbox works again",
         [&] {
             // Both causes of failure have to be undone, as the wrong password is still set from
             // before the first step.
             work.m_nPort = openPort;
             ASSERT_TRUE(work.SetPassword(m_strPassword));
         },
         false},
        {"the first failure after a good check", [&] { ASSERT_TRUE(work.SetPassword("x")); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = m_host.CountOf("ShowDesktopNotice");
        step.change();
        m_pWatcher->CheckAll();
        // Compared with the count taken before the step, so an unwanted notice fails the test just
        // as a missing one does.
        ASSERT_EQ(m_host.CountOf("ShowDesktopNotice"), before + (step.told ? 1 : 0));
        // Without a new notice, LastNotice would return the one from an earlier step.
        if (!step.told)
            continue;
        const CDesktopNotice& notice = LastNotice();
        EXPECT_TRUE(notice.m_arrNewMail.empty());
        ASSERT_EQ(notice.m_arrFailures.size(), 1u);
        // Home, mailbox 0, is checked without error each time and must not appear among the
        // failures.
        EXPECT_EQ(notice.m_arrFailures[0].m_nMailbox, 1);
        EXPECT_EQ(notice.m_arrFailures[0].m_strName, "Work");
        EXPECT_EQ(notice.m_arrFailures[0].m_strError, work.GetError());
        // Keeps the comparison above from passing on two empty texts.
        EXPECT_FALSE(work.GetError().empty());
        EXPECT_EQ(notice.FirstMailbox(), 1);
    }
}

TEST_F(DesktopNoticeTest, SwitchedOffNothingIsHandedOn) {
    m_pWatcher->Settings().DesktopNotify = 0;
    AddMailbox("Home", "home", {Mail("a@a.example", "Hello")});
    m_pWatcher->CheckAll();
    EXPECT_EQ(m_host.CountOf("ShowDesktopNotice"), 0);
    // The notice is still gathered; only the host is not asked.
    EXPECT_EQ(m_pWatcher->DesktopNotices().Last().TotalNew(), 1);
}

TEST_F(DesktopNoticeTest, MarkSeenMarksTheToldMailboxesAndEndsTheNewMailState) {
    CPopAccounts& home = AddMailbox("Home", "home", {Mail("a@a.example", "A")});
    CPopAccounts& work = AddMailbox("Work", "work", {Mail("b@b.example", "B")});
    m_pWatcher->CheckAll();
    // A copy, because the entry for Work is removed from it below while the host's own notice
    // stays as it was.
    CDesktopNotice notice = LastNotice();
    // Only Home is in this notice.
    notice.m_arrNewMail.pop_back();
    // Both mailboxes start with one new message, so the zero expected later is a real change.
    ASSERT_EQ(m_pWatcher->State().m_nNewMail, 2);
    ASSERT_TRUE(m_host.m_trayState.bFlash);

    // While a check runs nothing changes.
    m_pWatcher->State().m_bChecking = true;
    // The call must return without marking anything. The same notice is used again once the flag
    // is cleared, and then it works.
    m_pWatcher->DesktopNotices().MarkSeen(notice);
    EXPECT_FALSE(home.MessageAt(0)->HasFlag(MI_SEEN));
    m_pWatcher->State().m_bChecking = false;

    // Drops the calls made by the check, so that the MailboxesChanged count below covers MarkSeen
    // alone.
    m_host.ClearCalls();
    m_pWatcher->DesktopNotices().MarkSeen(notice);
    EXPECT_TRUE(home.MessageAt(0)->HasFlag(MI_SEEN));
    EXPECT_FALSE(work.MessageAt(0)->HasFlag(MI_SEEN));
    // Falls to 0 and not to 1: the new mail state ends as a whole, although the message in Work is
    // still unseen.
    EXPECT_EQ(m_pWatcher->State().m_nNewMail, 0);
    EXPECT_FALSE(m_pWatcher->State().m_bNewMailShown);
    EXPECT_FALSE(m_host.m_trayState.bFlash);
    EXPECT_EQ(m_host.m_trayState.eImage, TrayImage::Waiting); // mail waiting, none new
    EXPECT_EQ(m_host.CountOf("MailboxesChanged"), 1);

    // A mailbox renamed since the notice is left alone.
    CDesktopNotice renamed;
    // Number 1 is the Work mailbox, but the name does not match. Number and name must both agree
    // before a mailbox is marked, so a stale notice cannot mark the wrong one.
    renamed.m_arrNewMail.push_back({1, "Old name", 1, {}});
    m_pWatcher->DesktopNotices().MarkSeen(renamed);
    EXPECT_FALSE(work.MessageAt(0)->HasFlag(MI_SEEN));
}

} // namespace
