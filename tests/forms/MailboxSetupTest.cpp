// Setup Mailbox's list actions and the New Mailbox Wizard's rules and
// stores, on the real core state object.
#include <gtest/gtest.h>

#include "CCheckFixture.h"
#include "CFakeClock.h"
#include "forms/CAmendMailbox.h"
#include "forms/CMailboxSecurity.h"
#include "forms/CMailboxSetup.h"
#include "forms/CNewAccountPlan.h"
#include "records/CAccountList.h"
#include "services/CMailboxSignIn.h"

namespace {

// Exercises the mailbox list, the wizard's plan and the security choice by direct calls, and
// compares the accounts, settings and texts that result. In the fixture one CMailWatcher, running
// on a memory profile, a scripted dialer and a fake clock, holds the accounts. CMailboxSetup and
// CNewAccountPlan both work on that watcher, so an account added through one is counted by the
// other. Accounts are addressed by index, and a move or a delete shifts the indexes used after it.
// The tests written with TEST instead of TEST_F use plain values and need no watcher.
class MailboxDialogsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_watcher.StartUp(), CMailWatcher::StartUpResult::Ready); }
    // Port 1110 and timeout 45000 differ from the 995 and 30000 of a mailbox made by the wizard,
    // so a copy that fell back to those would show. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void Add(const std::string& name, const std::string& password = "pw") {
        CPopAccounts* account = m_watcher.NewAccount();
        ASSERT_TRUE(account);
        account->SetAccountName(name);
        account->SetServer("pop." + name + ".example");
        account->SetUserName(name + "-user");
        account->m_nPort = 1110;
        account->m_dwTimeout = 45000;
        account->m_bAlwaysFilter = 0;
        ASSERT_TRUE(account->SetPassword(password));
    }

    CRecordingHost m_host;
    CMemoryProfileStore m_profile;
    CScriptedDialer m_dialer;
    CFakeClock m_clock;
    // Takes the four members above by reference or use, so they must be declared first; m_setup in
    // turn needs the watcher and comes last.
    CMailWatcher m_watcher{m_host, m_profile, m_dialer, m_clock};
    CMailboxSetup m_setup{m_watcher};
};

// The sign-in method is stored in the profile under the account's name, not in the account itself.
// Each action that changes a name or removes a mailbox therefore has to carry the stored entry
// along.
TEST_F(MailboxDialogsTest, TheSignInMethodGoesWithCopyRenameAndDelete) {
    Add("Gmail");
    CMailboxSignIn signIn;
    signIn.m_method = CMailboxSignIn::Method::OAuth2;
    signIn.m_strProvider = "google";
    ASSERT_TRUE(signIn.Save(m_profile, "Gmail"));

    ASSERT_EQ(m_setup.Copy(0), 1);
    EXPECT_EQ(CMailboxSignIn::Load(m_profile, "Gmail1").m_strProvider, "google");
    // The new name is set first. MailboxRenamed is given just the old name and the index, so it
    // has to find the new name in the account.
    m_watcher.AccountAt(1)->SetAccountName("Other");
    m_watcher.MailboxRenamed("Gmail1", 1);
    EXPECT_EQ(CMailboxSignIn::Load(m_profile, "Other").m_method, CMailboxSignIn::Method::OAuth2);
    // Load gives Method::Password for a name with nothing stored, which is how this test sees that
    // the entry under the old name is gone.
    EXPECT_EQ(CMailboxSignIn::Load(m_profile, "Gmail1").m_method, CMailboxSignIn::Method::Password);

    // An empty text means that the mailbox was deleted; a refusal would come back as its message.
    EXPECT_EQ(m_setup.Delete(0), "");
    EXPECT_EQ(CMailboxSignIn::Load(m_profile, "Gmail").m_method, CMailboxSignIn::Method::Password);
    // The copy has its own entry: deleting the mailbox it was made from leaves it alone.
    EXPECT_EQ(CMailboxSignIn::Load(m_profile, "Other").m_strProvider, "google");
}

TEST_F(MailboxDialogsTest, ButtonRule) {
    using B = CMailboxSetup::CButtons;
    // Index -1 stands for no selection, and then just the first flag is on. The next three need a
    // selected mailbox; the fifth is off on the first row and the sixth on the last.
    EXPECT_EQ(m_setup.Buttons(-1), (B{true, false, false, false, false, false}));
    Add("Home");
    // A single mailbox is both first and last, so neither of the last two flags is on.
    EXPECT_EQ(m_setup.Buttons(0), (B{true, true, true, true, false, false}));
    Add("Work");
    Add("Lists");
    EXPECT_EQ(m_setup.Buttons(0), (B{true, true, true, true, false, true}));
    EXPECT_EQ(m_setup.Buttons(1), (B{true, true, true, true, true, true}));
    EXPECT_EQ(m_setup.Buttons(2), (B{true, true, true, true, true, false}));
    // A running check holds the accounts by index: nothing may change them.
    m_watcher.State().m_bChecking = true;
    EXPECT_EQ(m_setup.Buttons(1), (B{false, false, false, false, false, false}));
}

TEST_F(MailboxDialogsTest, CopyTwiceGivesTwoCopiesWithTheSameNameAndThePassword) {
    // The password has a blank and a letter outside ASCII, to show that both come through the copy
    // unchanged.
    Add("Home", "s3cret ü");
    EXPECT_EQ(m_setup.Copy(0), 1);
    EXPECT_EQ(m_setup.Copy(0), 2);
    // The copy's name is the source's with 1 appended, without regard to names in use: copying
    // Home twice gives Home1 twice. The two can be told apart by index alone.
    EXPECT_EQ(m_setup.Names(), (std::vector<std::string>{"Home", "Home1", "Home1"}));
    const CPopAccounts& copy = *m_watcher.AccountAt(2);
    EXPECT_EQ(copy.GetServer(), "pop.Home.example");
    EXPECT_EQ(copy.GetUserName(), "Home-user");
    EXPECT_EQ(copy.GetPassword(), "s3cret ü");
    EXPECT_EQ(copy.m_nPort, 1110);
    EXPECT_EQ(copy.m_dwTimeout, 45000u);
    // Not copied: Add stored 0 in the source, and the copy starts with 1.
    EXPECT_EQ(copy.m_bAlwaysFilter, 1);
    // Three mailboxes exist, so index 7 is out of range; -1 reports that and nothing is added.
    EXPECT_EQ(m_setup.Copy(7), -1);
}

TEST_F(MailboxDialogsTest, MovesChangeTheCheckOrderAndStopAtTheEnds) {
    Add("Home");
    Add("Work");
    Add("Lists");
    // A move returns the mailbox's new index, so that a selection can follow it. Home goes from 0
    // to 1 and Work takes its place.
    EXPECT_EQ(m_setup.MoveDown(0), 1);
    EXPECT_EQ(m_setup.Names(), (std::vector<std::string>{"Work", "Home", "Lists"}));
    EXPECT_EQ(m_setup.MoveUp(2), 1);
    EXPECT_EQ(m_setup.Names(), (std::vector<std::string>{"Work", "Lists", "Home"}));
    // At either end the index comes back unchanged and the order stays as it was.
    EXPECT_EQ(m_setup.MoveUp(0), 0);
    EXPECT_EQ(m_setup.MoveDown(2), 2);
    EXPECT_EQ(m_setup.Names(), (std::vector<std::string>{"Work", "Lists", "Home"}));
}

TEST_F(MailboxDialogsTest, DeleteAndNewAreRefusedWhileACheckRuns) {
    Add("Home");
    // The flag is set by hand, so the refusal can be tested without running a check.
    m_watcher.State().m_bChecking = true;
    EXPECT_EQ(m_setup.DeleteRefusal(), CMailboxSetup::kDeleteWhileChecking);
    // Delete makes the check itself, so a caller that did not ask DeleteRefusal first is refused
    // as well.
    EXPECT_EQ(m_setup.Delete(0), CMailboxSetup::kDeleteWhileChecking);
    EXPECT_EQ(m_setup.Count(), 1);
    // A new mailbox could not be taken out again if the user cancelled.
    EXPECT_EQ(m_setup.New(), -1);
    EXPECT_EQ(m_setup.Count(), 1);
    m_watcher.State().m_bChecking = false;
    EXPECT_EQ(m_setup.DeleteRefusal(), "");
    EXPECT_EQ(m_setup.Delete(0), "");
    EXPECT_EQ(m_setup.Count(), 0);
    // With the flag cleared and the list empty, the new mailbox gets index 0. It has no name until
    // one is given to it.
    EXPECT_EQ(m_setup.New(), 0);
    EXPECT_EQ(m_watcher.AccountAt(0)->GetAccountName(), "");
}

// Each page is judged by its own fields: the rows for page 1 leave the server, user and password
// empty and still pass or fail on the name alone.
TEST_F(MailboxDialogsTest, WizardPageChecks) {
    Add("Home");
    struct Case {
        const char* label;
        int page;
        const char* name;
        const char* server;
        const char* user;
        const char* password;
        const char* interval;
        std::string message;
        // The default lets rows that do not test the port leave it out.
        const char* port = "995";
    };
    // The name is trimmed before it is compared, so " Home " clashes with Home, while home passes
    // because case counts. The server is refused when empty, yet a single blank passes page 2. A
    // colon is refused in pop.example.com:995 but accepted in the bare IPv6 address ::1. Ports run
    // from 1 to 65535 and intervals from 1 to 1500, with both upper limits allowed.
    const Case cases[] = {
        {"blank name", 1, "   ", "", "", "", "20", "Please enter an account name."},
        {"name in use after trimming", 1, " Home ", "", "", "", "20",
         "The account name Home is already in use.\nPlease choose another."},
        {"case counts", 1, "home", "", "", "", "20", ""},
        {"pasted line break", 1, "Ho\r\nme", "", "", "", "20",
         "The account name must not contain line breaks or tabs."},
        {"empty server", 2, "x", "", "", "", "20",
         "Please enter the name of the account's POP3 server"},
        {"one blank passes", 2, "x", " ", "", "", "20", ""},
        {"server with a blank inside", 2, "x", "pop example.com", "", "", "20",
         "The POP3 server name must not contain blanks, line breaks or tabs."},
        {"server with a port", 2, "x", "pop.example.com:995", "", "", "20",
         "The POP3 server name must not contain a colon: type the port in the Port field."},
        {"port 0", 2, "x", "pop.example.com", "", "", "20",
         "The port must be a whole number from 1 to 65535 (usually 995 for SSL/TLS, 110 for "
         "STARTTLS and None).",
         "0"},
        {"port empty", 2, "x", "pop.example.com", "", "", "20",
         "The port must be a whole number from 1 to 65535 (usually 995 for SSL/TLS, 110 for "
         "STARTTLS and None).",
         ""},
        {"port 65535", 2, "x", "pop.example.com", "", "", "20", "", "65535"},
        {"IPv6 address", 2, "x", "::1", "", "", "20", ""},
        {"empty user", 3, "x", "s", "", "", "20", "Please enter your Username"},
        {"empty password", 3, "x", "s", "u", "", "20", "Please enter your Password"},
        {"password with a line break", 3, "x", "s", "u", "a\nb", "20",
         "The password must not contain a line break: the POP3 server could not be sent it."},
        {"page 3 passes", 3, "x", "s", "u", "pä", "20", ""},
        {"interval 2000", 5, "x", "s", "u", "p", "2000",
         "Please enter an integer between 1 and 1500."},
        {"interval 1500", 5, "x", "s", "u", "p", "1500", ""},
        {"interval empty", 5, "x", "s", "u", "p", "",
         "Please enter an integer between 1 and 1500."},
        {"no check on page 6", 6, "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        CNewAccountPlan plan;
        plan.m_strAccountName = c.name;
        plan.m_strServer = c.server;
        plan.m_strUserName = c.user;
        plan.m_strPassword = c.password;
        plan.m_strInterval = c.interval;
        plan.m_strPort = c.port;
        // The account list is passed in for the check for names in use; the plan holds no list of
        // its own.
        EXPECT_EQ(plan.ValidatePage(c.page, m_watcher.Accounts()), c.message) << c.label;
    }
}

TEST_F(MailboxDialogsTest, WizardRefusalsNameTheirField) {
    using F = CNewAccountPlan::Field;
    struct Case {
        int page;
        const char* user;
        const char* password;
        const char* interval;
        F field;
    };
    const Case cases[] = {
        {1, "u", "p", "20", F::Name},    {2, "u", "p", "20", F::Server},
        {3, "", "p", "20", F::User},     {3, "a\tb", "p", "20", F::User},
        {3, "u", "", "20", F::Password}, {3, "u", "a\nb", "20", F::Password},
        {3, "u", "p", "20", F::None},    {5, "u", "p", "0", F::Interval},
        {5, "u", "p", "1500", F::None},
    };
    for (const Case& c : cases) {
        CNewAccountPlan plan;
        // Name and server are wrong in every row. The rows for pages 3 and 5 still report their
        // own field or None, which shows that a page does not look back at earlier ones.
        plan.m_strAccountName = " ";
        plan.m_strServer = "pop.example.com:995";
        plan.m_strUserName = c.user;
        plan.m_strPassword = c.password;
        plan.m_strInterval = c.interval;
        // Starts at Name so that the rows expecting None prove the field is written when a page
        // passes, too.
        F field = F::Name;
        const std::string message = plan.ValidatePage(c.page, m_watcher.Accounts(), &field);
        EXPECT_EQ(field, c.field) << c.page << " " << c.user << " " << c.password;
        // Message and field must agree: the text is empty exactly when the field is None.
        EXPECT_EQ(message.empty(), c.field == F::None) << c.page;
    }
}

TEST_F(MailboxDialogsTest, WizardPortRefusalNamesThePortField) {
    CNewAccountPlan plan;
    plan.m_strServer = "pop.example.com";
    // 99999 is above 65535, and the server is good, so the port is the only thing to refuse.
    plan.m_strPort = "99999";
    CNewAccountPlan::Field field = CNewAccountPlan::Field::None;
    EXPECT_NE(plan.ValidatePage(2, m_watcher.Accounts(), &field), "");
    EXPECT_EQ(field, CNewAccountPlan::Field::Port);
    // Now both fields are wrong, and the server is the one reported: it is checked before the
    // port.
    plan.m_strServer = "";
    EXPECT_NE(plan.ValidatePage(2, m_watcher.Accounts(), &field), "");
    EXPECT_EQ(field, CNewAccountPlan::Field::Server);
}

// "server:port" typed into the server field goes into the two fields.
TEST_F(MailboxDialogsTest, WizardSplitsAPortTypedAfterTheServer) {
    struct Case {
        const char* typed;
        bool split;
        const char* server;
        const char* port;
    };
    // A split needs a host, one colon and a port in range. So :995, pop3s and 70000 are left
    // alone, and so are a:b:995 and the bare 2001:db8::1, where the last part could be address or
    // port. Brackets settle that for IPv6, and they are dropped from the result. The rows with 110
    // and 10995 show that the port comes from the text and not from the default 995.
    const Case cases[] = {
        {"pop.example.com:995", true, "pop.example.com", "995"},
        {" pop.example.com:110 ", true, "pop.example.com", "110"},
        {"127.0.0.1:10995", true, "127.0.0.1", "10995"},
        {"[2001:db8::1]:995", true, "2001:db8::1", "995"},
        {"pop.example.com", false, "pop.example.com", "995"},
        {"2001:db8::1", false, "2001:db8::1", "995"},
        {"pop.example.com:", false, "pop.example.com:", "995"},
        {"pop.example.com:pop3s", false, "pop.example.com:pop3s", "995"},
        {"pop.example.com:70000", false, "pop.example.com:70000", "995"},
        {":995", false, ":995", "995"},
        {"a:b:995", false, "a:b:995", "995"},
    };
    for (const Case& c : cases) {
        CNewAccountPlan plan;
        plan.m_strServer = c.typed;
        EXPECT_EQ(plan.SplitServerPort(), c.split) << c.typed;
        // Without a split the field keeps exactly what was typed, so that ValidatePage can refuse
        // it in the user's own words.
        EXPECT_EQ(plan.m_strServer, c.split ? c.server : c.typed) << c.typed;
        EXPECT_EQ(plan.m_strPort, c.port) << c.typed;
        if (c.split) {
            // Text that was split must pass page 2, which would refuse a colon left behind a host
            // name.
            EXPECT_EQ(plan.ValidatePage(2, m_watcher.Accounts()), "") << c.typed;
        }
    }
}

// The port field follows the security as in Amend Mailbox: 995 for SSL/TLS,
// 110 for STARTTLS and None, a typed port kept.
TEST_F(MailboxDialogsTest, WizardPortFollowsTheSecurity) {
    using S = CPopAccounts;
    CNewAccountPlan plan;
    EXPECT_EQ(plan.m_nSecurity, S::SECURITY_TLS);
    EXPECT_EQ(plan.m_strPort, "995");
    // The port is replaced because 995 is the usual port of the security being left. From STARTTLS
    // to None it stays 110, which is usual for both.
    plan.ChooseSecurity(S::SECURITY_STARTTLS);
    EXPECT_EQ(plan.m_strPort, "110");
    plan.ChooseSecurity(S::SECURITY_NONE);
    EXPECT_EQ(plan.m_strPort, "110");
    plan.ChooseSecurity(S::SECURITY_TLS);
    EXPECT_EQ(plan.m_strPort, "995");
    // 1995 is not the usual port of SSL/TLS, so it counts as typed and survives the change.
    plan.m_strPort = "1995";
    plan.ChooseSecurity(S::SECURITY_STARTTLS);
    EXPECT_EQ(plan.m_strPort, "1995");
    // An empty field does not count as typed and takes the new security's port.
    plan.m_strPort = "";
    plan.ChooseSecurity(S::SECURITY_TLS);
    EXPECT_EQ(plan.m_strPort, "995");
}

// AfterNext and AfterBack are given the page being left, not the one reached: AfterNext(5) gives
// the state of page 6, and AfterBack(2) that of page 1, equal to AtOpening().
TEST_F(MailboxDialogsTest, WizardButtons) {
    using B = CNewAccountPlan::CButtons;
    EXPECT_EQ(CNewAccountPlan::AtOpening(), (B{false, true, false}));
    EXPECT_EQ(CNewAccountPlan::AtOpening(1), (B{false, false, true}));
    EXPECT_EQ(CNewAccountPlan::AfterNext(1), (B{true, true, false}));
    EXPECT_EQ(CNewAccountPlan::AfterNext(4), (B{true, true, false}));
    EXPECT_EQ(CNewAccountPlan::AfterNext(5), (B{true, false, true}));
    EXPECT_EQ(CNewAccountPlan::AfterBack(2), (B{false, true, false}));
    EXPECT_EQ(CNewAccountPlan::AfterBack(3), (B{true, true, false}));
    EXPECT_EQ(CNewAccountPlan::AfterBack(6), (B{true, true, false}));
}

TEST_F(MailboxDialogsTest, WizardFinishStoresTheAccountAndTheConnectionSettings) {
    m_watcher.Settings().UseDun = 1;
    m_watcher.Settings().DialUpService = "modem";
    m_watcher.Settings().CheckInterval = 20;
    CNewAccountPlan plan;
    // Fill has to come before SetConnections, which looks for the stored name in the list. The
    // match ignores case, so the stored "modem" becomes "Modem" as listed.
    plan.Fill(m_watcher.Settings());
    plan.SetConnections({"Wired", "Modem"});
    EXPECT_EQ(plan.m_nConnection, CNewAccountPlan::kDialUp);
    EXPECT_EQ(plan.m_strConnection, "Modem");
    EXPECT_TRUE(plan.ConnectionListShown());
    // Choosing the direct connection hides the list but does not clear the chosen name, which
    // Finish still stores.
    plan.m_nConnection = CNewAccountPlan::kDirect;
    EXPECT_FALSE(plan.ConnectionListShown());

    // Finish trims the blanks around the account name and the server. Those in the password are
    // kept, since they may be part of it.
    plan.m_strAccountName = " Home ";
    plan.m_strServer = "pop.example.com ";
    plan.m_strUserName = "alice";
    plan.m_strPassword = " secret ";
    plan.m_bAlwaysFilter = 0;
    plan.m_bCheckAuto = 1;
    plan.m_strInterval = "45";
    // Marks the schedule as edited; the scheduler is then expected to count from the new 45
    // minutes and not from the old 20.
    plan.m_bScheduleChanged = true;
    ASSERT_EQ(plan.Finish(m_watcher), 0);

    const CPopAccounts& account = *m_watcher.AccountAt(0);
    EXPECT_EQ(account.GetAccountName(), "Home");
    EXPECT_EQ(account.GetServer(), "pop.example.com");
    EXPECT_EQ(account.GetUserName(), "alice");
    EXPECT_EQ(account.GetPassword(), " secret ");
    EXPECT_EQ(account.m_bAlwaysFilter, 0);
    // New mailboxes are encrypted from the first byte, on its usual port.
    EXPECT_EQ(account.m_nSecurity, CPopAccounts::SECURITY_TLS);
    EXPECT_EQ(account.m_nPort, 995);
    // The plan is given no timeout in this test, so this value is not one the user chose.
    EXPECT_EQ(account.m_dwTimeout, 30000u);
    // Direct connection: UseDun 0, the listed connection still stored.
    EXPECT_EQ(m_watcher.Settings().UseDun, 0);
    EXPECT_EQ(m_watcher.Settings().DialUpService, "Modem");
    EXPECT_EQ(m_watcher.Settings().CheckAuto, 1);
    EXPECT_EQ(m_watcher.Settings().CheckInterval, 45);
    EXPECT_EQ(m_watcher.Scheduler().m_nMinutesLeft, 45);
    // The due time is counted from the fake clock: 45 * 60 makes 2700 seconds after kSampleTime.
    EXPECT_EQ(m_watcher.Scheduler().m_dtNextDue, CFakeClock::kSampleTime + 45 * 60);
}

TEST_F(MailboxDialogsTest, NewAndCopiedMailboxesKeepTheirSecurityWithItsPort) {
    ASSERT_EQ(m_setup.New(), 0);
    EXPECT_EQ(m_watcher.AccountAt(0)->m_nSecurity, CPopAccounts::SECURITY_TLS);
    EXPECT_EQ(m_watcher.AccountAt(0)->m_nPort, 995);
    Add("Plain");
    // Set directly, not through ChooseSecurity, so the port stays at the 1110 from Add. The copy
    // must keep that pair and not fall back to 110.
    m_watcher.AccountAt(1)->m_nSecurity = CPopAccounts::SECURITY_STARTTLS;
    ASSERT_EQ(m_setup.Copy(1), 2);
    EXPECT_EQ(m_watcher.AccountAt(2)->m_nSecurity, CPopAccounts::SECURITY_STARTTLS);
    EXPECT_EQ(m_watcher.AccountAt(2)->m_nPort, 1110);

    // The wizard's choice brings its usual port; a port typed stays.
    struct WCase {
        std::int32_t security;
        // Null leaves the port that ChooseSecurity has set.
        const char* typed;
        std::int32_t port;
    };
    for (const WCase& c : {WCase{CPopAccounts::SECURITY_NONE, nullptr, 110},
                           WCase{CPopAccounts::SECURITY_STARTTLS, nullptr, 110},
                           WCase{CPopAccounts::SECURITY_STARTTLS, "10110", 10110}}) {
        CNewAccountPlan plan;
        // Security and port together give each of the three plans its own account name.
        plan.m_strAccountName = "W" + std::to_string(c.security) + std::to_string(c.port);
        plan.m_strServer = "pop.example.com";
        // The choice is made before the port is typed, as on the page. For the last row it sets
        // 110, which 10110 then replaces.
        plan.ChooseSecurity(c.security);
        if (c.typed)
            plan.m_strPort = c.typed;
        const int index = plan.Finish(m_watcher);
        ASSERT_GE(index, 0);
        EXPECT_EQ(m_watcher.AccountAt(index)->m_nSecurity, c.security);
        EXPECT_EQ(m_watcher.AccountAt(index)->m_nPort, c.port);
    }
}

// ChooseSecurity compares the port with the usual one of the security being left. 995 under
// SSL/TLS moves to 110 for STARTTLS, while 1110 under None is kept. 110 under SSL/TLS counts as
// typed, though it happens to be the usual port of the new choice as well.
TEST(AmendMailboxSecurityTest, TheChoiceMovesTheUsualPortOnly) {
    using A = CPopAccounts;
    struct SCase {
        std::int32_t from;
        std::string port;
        std::int32_t to;
        std::string portAfter;
    } cases[] = {
        {A::SECURITY_NONE, "110", A::SECURITY_TLS, "995"},
        {A::SECURITY_TLS, "995", A::SECURITY_STARTTLS, "110"},
        {A::SECURITY_STARTTLS, "110", A::SECURITY_NONE, "110"},
        {A::SECURITY_TLS, "995", A::SECURITY_TLS, "995"},
        // A port the user typed stays.
        {A::SECURITY_NONE, "1110", A::SECURITY_TLS, "1110"},
        {A::SECURITY_TLS, "110", A::SECURITY_STARTTLS, "110"},
        // An empty field takes the usual port; what is not a port is left
        // for OK to refuse.
        {A::SECURITY_NONE, "", A::SECURITY_TLS, "995"},
        {A::SECURITY_NONE, "99999", A::SECURITY_TLS, "99999"},
    };
    for (const SCase& c : cases) {
        CAmendMailbox values;
        values.m_nSecurity = c.from;
        values.m_strPort = c.port;
        values.ChooseSecurity(c.to);
        EXPECT_EQ(values.m_strPort, c.portAfter) << c.from << " " << c.port << " " << c.to;
        EXPECT_EQ(values.m_nSecurity, c.to);
        // The false says that the sign-in sends no token, so the warning concerns the password. It
        // must be empty for both encrypted choices.
        EXPECT_EQ(
            std::string(CMailboxSecurity::UnencryptedWarning(values.m_nSecurity, false)).empty(),
            c.to != A::SECURITY_NONE);
    }

    // Load and Store carry the choice.
    CPopAccounts account;
    account.m_nSecurity = A::SECURITY_STARTTLS;
    CAmendMailbox values;
    values.Load(account);
    EXPECT_EQ(values.m_nSecurity, A::SECURITY_STARTTLS);
    values.ChooseSecurity(A::SECURITY_TLS);
    // Store turns the port text back into a number and reports whether it could; the two checks
    // below rest on that.
    ASSERT_TRUE(values.Store(account));
    EXPECT_EQ(account.m_nSecurity, A::SECURITY_TLS);
    EXPECT_EQ(account.m_nPort, 995);
}

TEST(MailboxSecurityTest, NamesWordsAndPorts) {
    using A = CPopAccounts;
    using S = CMailboxSecurity;
    EXPECT_STREQ(S::Name(A::SECURITY_TLS), "SSL/TLS");
    EXPECT_STREQ(S::Name(A::SECURITY_STARTTLS), "STARTTLS");
    EXPECT_STREQ(S::Name(A::SECURITY_NONE), "None");
    // A number outside the three choices still gives a text that can be shown.
    EXPECT_STREQ(S::Name(5), "Unknown");
    // Word and FromWord must be each other's inverse. Starting parsed at -1 shows that success
    // really writes the value.
    for (const std::int32_t security : {A::SECURITY_NONE, A::SECURITY_STARTTLS, A::SECURITY_TLS}) {
        std::int32_t parsed = -1;
        EXPECT_TRUE(S::FromWord(S::Word(security), parsed));
        EXPECT_EQ(parsed, security);
    }
    std::int32_t parsed = 7;
    // FromWord ignores case.
    EXPECT_TRUE(S::FromWord("StartTLS", parsed));
    EXPECT_EQ(parsed, A::SECURITY_STARTTLS);
    // A refused word leaves the output as it was, here at 7. "tls " fails because blanks are not
    // trimmed.
    for (const char* word : {"ssl", "", "tls ", "unknown"}) {
        parsed = 7;
        EXPECT_FALSE(S::FromWord(word, parsed)) << word;
        EXPECT_EQ(parsed, 7);
    }
    EXPECT_EQ(S::UsualPort(A::SECURITY_TLS), 995);
    EXPECT_EQ(S::UsualPort(A::SECURITY_STARTTLS), 110);
    EXPECT_TRUE(S::SendsPasswordInClear(A::SECURITY_NONE));
    EXPECT_FALSE(S::SendsPasswordInClear(A::SECURITY_STARTTLS));
}

// The warning names the secret the sign-in method sends: the password, or
// the access token of an OAuth2 or token-command sign-in.
TEST(MailboxSecurityTest, TheWarningNamesWhatTheLoginSends) {
    using A = CPopAccounts;
    using M = CMailboxSignIn::Method;
    const std::string password = "The password of this mailbox is sent unencrypted";
    const std::string token = "The access token of this mailbox is sent unencrypted";
    struct SCase {
        std::int32_t security;
        M method;
        std::string warning;
    };
    // Under None the method decides between the two texts, and Plain counts as a password. With
    // STARTTLS or SSL/TLS the warning is empty whatever the method.
    const SCase cases[] = {
        {A::SECURITY_NONE, M::Password, password}, {A::SECURITY_NONE, M::Plain, password},
        {A::SECURITY_NONE, M::OAuth2, token},      {A::SECURITY_NONE, M::TokenCommand, token},
        {A::SECURITY_STARTTLS, M::OAuth2, ""},     {A::SECURITY_TLS, M::Password, ""},
        {A::SECURITY_TLS, M::TokenCommand, ""},
    };
    for (const SCase& c : cases) {
        CMailboxSignIn signIn;
        signIn.m_method = c.method;
        // UsesToken reduces the method to the yes or no that UnencryptedWarning takes.
        EXPECT_EQ(CMailboxSecurity::UnencryptedWarning(c.security, signIn.UsesToken()), c.warning)
            << c.security << " " << static_cast<int>(c.method);
    }
}

TEST_F(MailboxDialogsTest, WizardEndClearsFirstRunAndSavesEvenWhenCancelled) {
    EXPECT_EQ(m_watcher.Settings().FirstRun, 1);
    // Called without Finish, as when the user cancels: the flag is cleared, but no account
    // appears.
    CNewAccountPlan::End(m_watcher);
    EXPECT_EQ(m_watcher.Settings().FirstRun, 0);
    // The default of 1 is returned for a missing key, so reading 0 proves that End wrote the
    // setting to the profile and not just to memory.
    EXPECT_EQ(m_profile.GetInt("Settings", "FirstRun", 1), 0);
    EXPECT_EQ(m_watcher.AccountCount(), 0);
}

} // namespace
