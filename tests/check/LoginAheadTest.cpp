// The first mailbox read on its own from the start of the data file, for the
// login a check makes before the records load, and when that login is the one
// the loaded mailbox asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "CCheckFixture.h"
#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "check/CLoginAhead.h"
#include "pop3/CPop3Connection.h"
#include "records/CAccountList.h"
#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"
#include "records/CPopAccounts.h"
#include "services/CMailboxSignIn.h"

namespace {

std::string Folder() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/";
}

// Two mailboxes, the first with records, saved as the program saves them.
void FillList(CAccountList& list, CRecordingHost& host, const std::string& server) {
    CPopAccounts* first = list.NewAccount(host);
    first->SetAccountName("Home");
    first->SetServer(server);
    first->SetUserName("ann");
    ASSERT_TRUE(first->SetPassword("first secret"));
    first->m_nPort = 995;
    first->m_nSecurity = CPopAccounts::SECURITY_TLS;
    first->m_dwTimeout = 45000;
    for (int i = 0; i < 3; ++i)
        first->AddMessage(host)->SetSubject("Note " + std::to_string(i));
    CPopAccounts* second = list.NewAccount(host);
    second->SetAccountName("Work");
    second->SetServer("pop.example.org");
    ASSERT_TRUE(second->SetPassword("second secret"));
}

TEST(LoginAhead, TheFirstMailboxReadsWholeAsTheLoadReadsItOrNotAtAll) {
    CRecordingHost host;
    CAccountList list;
    FillList(list, host, "pop.example.com");
    const std::string path = Folder() + "TarnwickData";
    ASSERT_TRUE(list.SaveMailData(path, host));
    const std::string bytes = CTestFiles::Read(path);
    // Where the first mailbox's own fields end: its records come after.
    CArchiveWriter writer;
    writer.WriteInt32(2);
    list.AccountAt(0)->Store(writer);
    const std::size_t end = writer.Bytes().size();
    ASSERT_EQ(bytes.compare(0, end, writer.Bytes()), 0);

    CAccountList loaded;
    ASSERT_EQ(loaded.LoadMailData(path, host), 3);
    const CPopAccounts& home = *loaded.AccountAt(0);
    // Every cut of the file before the end of the first mailbox, and a few after.
    const std::string cut = Folder() + "cut";
    for (std::size_t length = 0; length <= end + 16; ++length) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(CTestFiles::Write(cut, bytes.substr(0, length)));
        const std::unique_ptr<CPopAccounts> read = CLoginAhead::ReadFirstAccount(cut);
        if (length < end) {
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(CLoginAhead::SameLogin(*read, home));
        EXPECT_EQ(read->GetAccountName(), "Home");
        EXPECT_EQ(read->GetServer(), "pop.example.com");
        EXPECT_EQ(read->GetPassword(), "first secret");
        EXPECT_EQ(read->MessageCount(), 0);
    }
    const std::unique_ptr<CPopAccounts> whole = CLoginAhead::ReadFirstAccount(path);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(CLoginAhead::SameLogin(*whole, home));
    EXPECT_FALSE(CLoginAhead::SameLogin(*whole, *loaded.AccountAt(1)));
}

TEST(LoginAhead, WhatIsNoRegularFileOrTooLongAtItsStartGivesNoMailbox) {
    const std::string missing = Folder() + "missing";
    const std::string folder = Folder() + "folder";
    const std::string fifo = Folder() + "fifo";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO is never waited on: nobody writes to this one.
    for (const std::string& path : {missing, folder, fifo})
        EXPECT_EQ(CLoginAhead::ReadFirstAccount(path), nullptr) << path;

    // A first mailbox whose fields pass the bound is left to the load,
    // which reads it.
    CRecordingHost host;
    CAccountList list;
    FillList(list, host, std::string(CLoginAhead::kMostBytes, 'p'));
    const std::string path = Folder() + "TarnwickData";
    ASSERT_TRUE(list.SaveMailData(path, host));
    EXPECT_EQ(CLoginAhead::ReadFirstAccount(path), nullptr);
    CAccountList loaded;
    EXPECT_EQ(loaded.LoadMailData(path, host), 3);
    EXPECT_EQ(loaded.AccountAt(0)->GetServer().size(), CLoginAhead::kMostBytes);
}

TEST(LoginAhead, TheSameLoginIsEveryFieldTheLoginUsesAndNoOther) {
    CRecordingHost host;
    CAccountList list;
    FillList(list, host, "pop.example.com");
    const CPopAccounts& base = *list.AccountAt(0);
    struct CCase {
        const char* change;
        std::function<void(CPopAccounts&)> apply;
        bool same;
    };
    const CCase cases[] = {
        {"nothing", [](CPopAccounts&) {}, true},
        {"the name", [](CPopAccounts& a) { a.SetAccountName("Home2"); }, false},
        {"the server", [](CPopAccounts& a) { a.SetServer("pop.example.net"); }, false},
        {"the port", [](CPopAccounts& a) { a.m_nPort = 110; }, false},
        {"the user", [](CPopAccounts& a) { a.SetUserName("bob"); }, false},
        {"the security", [](CPopAccounts& a) { a.m_nSecurity = CPopAccounts::SECURITY_STARTTLS; },
         false},
        {"the timeout", [](CPopAccounts& a) { a.m_dwTimeout = 30000; }, false},
        {"the password", [](CPopAccounts& a) { a.SetPassword("other secret"); }, false},
        // Protected anew, with bytes of its own: the same password.
        {"the password's protection", [](CPopAccounts& a) { a.SetPassword("first secret"); }, true},
        {"the last error", [](CPopAccounts& a) { a.m_bError = 1, a.SetError("down"); }, true},
        {"the spam checks", [](CPopAccounts& a) { a.m_bAlwaysFilter = 0; }, true},
    };
    for (const CCase& c : cases) {
        // A copy as the file holds it, the protected password byte for byte.
        CArchiveWriter writer;
        base.Store(writer);
        CArchiveReader reader{std::string_view(writer.Bytes())};
        CPopAccounts changed;
        ASSERT_TRUE(changed.Load(reader));
        ASSERT_EQ(changed.GetProtectedPassword(), base.GetProtectedPassword());
        c.apply(changed);
        EXPECT_EQ(CLoginAhead::SameLogin(base, changed), c.same) << c.change;
    }
}

class LoginAheadCheckTest : public CCheckFixture {};

// The same check from the same files, once logging in after the load and
// once ahead of it: what the user is shown, the records saved and the log
// are the same, and only the second had its session open when start-up
// ended. A login that needs a dial-up line or a token is left to the check.
TEST_F(LoginAheadCheckTest, ALoginAheadShowsAndSavesWhatALoginAfterTheLoadDoes) {
    // New mail goes to the activity log too.
    m_profile.WriteInt("Log", "LogNewMail", 1);
    AddMailbox("Home", "home", {CMail{}});
    AddMailbox("Work", "work");
    m_pWatcher->CheckAll();
    ASSERT_EQ(m_pWatcher->AccountAt(0)->MessageCount(), 1);
    CMail later;
    later.subject = "Dinner";
    Deliver("home", {later});
    Deliver("work", {later});
    const std::string dataFile = m_pWatcher->DataFile();
    const std::string saved = DataFileBytes();
    const std::string logBefore = LogText();

    struct CRun {
        const char* name;
        bool ahead;       // asked for
        int useDun;       // the dial-up setting
        bool token;       // the first mailbox signs in with a token command
        bool sessionOpen; // after start-up
    };
    const CRun runs[] = {
        {"after the load", false, 0, false, false},
        {"ahead of the load", true, 0, false, true},
        {"with dial-up", true, 1, false, false},
        {"with a token", true, 0, true, false},
    };
    std::vector<std::string> calls, data, log;
    for (const CRun& run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_TRUE(CTestFiles::Write(dataFile, saved));
        ASSERT_TRUE(CTestFiles::Write(m_pWatcher->LogFilePath(), logBefore));
        CMemoryProfileStore profile = m_profile;
        profile.WriteInt("Dun", "UseDun", run.useDun);
        if (run.token) {
            CMailboxSignIn signIn;
            signIn.m_method = CMailboxSignIn::Method::TokenCommand;
            signIn.m_strTokenCommand = "/bin/echo token";
            ASSERT_TRUE(signIn.Save(profile, "Home"));
        }
        CRecordingHost host;
        CMailWatcher watcher(host, profile, m_dialer, m_clock);
        if (run.ahead)
            watcher.LogInAheadOfLoad();
        ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        EXPECT_EQ(watcher.Pop3().IsSessionOpen(), run.sessionOpen);
        if (run.useDun != 0 || run.token)
            continue;
        watcher.CheckAll();
        EXPECT_EQ(watcher.AccountAt(0)->MessageCount(), 2);
        calls.push_back(testing::PrintToString(host.Calls()));
        data.push_back(CTestFiles::Read(dataFile));
        log.push_back(LogText());
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_EQ(data[0], data[1]);
    EXPECT_NE(data[0], saved);
    EXPECT_EQ(log[0], log[1]);
    EXPECT_NE(log[0], logBefore);
}

} // namespace
