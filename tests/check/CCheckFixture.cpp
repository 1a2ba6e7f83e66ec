#include "CCheckFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "CTestFiles.h"
#include "pop3/CPop3Connection.h"
#include "records/CPopAccounts.h"
#include "services/CActivityLog.h"

// extraHeaders brings its own line ends, so the CR LF after it is the blank line that closes the
// headers, also when it is empty.
std::string CMail::Text() const {
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\n" + extraHeaders + "\r\n" + body;
}

std::string FreshDataFolder() {
    static const std::string base = std::getenv("XDG_DATA_HOME");
    std::string pattern = base + "/folder-XXXXXX";
    // mkdtemp writes the name it chose over the six X in place. If it fails, the base folder
    // itself is returned.
    if (!::mkdtemp(pattern.data()))
        return base + "/";
    return pattern + "/";
}

std::string LogLine(const std::string& action, const std::string& mailbox, const CMail& mail,
                    std::uint32_t size) {
    return "Tarnwick : 11/27/2002 14:03:05 : " +
           CActivityLog::MessageEntry(action, mailbox, mail.from, mail.subject, mail.date, size) +
           "\r\n";
}

void CCheckFixture::SetUp() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A data folder of this test's own, also when one process runs them all.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& ch : name)
        if (ch == '/')
            ch = '_';
    // Read once, before the first change of the variable below. Otherwise the homes would nest.
    static const std::string base = std::getenv("XDG_DATA_HOME");
    const std::string dataHome = base + "/" + name;
    ::mkdir(dataHome.c_str(), 0700);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    std::string error;
    ASSERT_TRUE(m_server.Start(error)) << error;
    m_pWatcher = std::make_unique<CMailWatcher>(m_host, m_profile, m_dialer, m_clock);
    ASSERT_EQ(m_pWatcher->StartUp(), CMailWatcher::StartUpResult::Ready);
}

CPopAccounts& CCheckFixture::AddMailbox(const std::string& name, const std::string& user,
                                        const std::vector<CMail>& mails) {
    EXPECT_TRUE(m_server.AddUser(user, m_strPassword));
    Deliver(user, mails);
    CPopAccounts* account = m_pWatcher->NewAccount();
    account->SetAccountName(name);
    account->SetServer(m_server.Host());
    account->SetUserName(user);
    // The server's port is known only after Start.
    account->m_nPort = m_server.Port();
    account->m_dwTimeout = 10000;
    EXPECT_TRUE(account->SetPassword(m_strPassword));
    return *account;
}

void CCheckFixture::Deliver(const std::string& user, const std::vector<CMail>& mails) {
    for (const CMail& mail : mails)
        EXPECT_TRUE(m_server.Deliver(user, mail.Text()));
}

void CCheckFixture::DeleteOnServer(const std::string& user, const std::vector<int>& numbers) {
    CPop3Connection other;
    ASSERT_TRUE(other.Login(m_server.Host(), user, m_strPassword, m_server.Port()));
    for (int number : numbers)
        EXPECT_TRUE(other.DeleteMessage(number)) << number;
    // POP3 removes marked messages when the session ends with QUIT, so without this nothing would
    // be deleted.
    other.Quit();
}

// Returns -1 when the login or the STAT fails, which cannot be mistaken for an empty mailbox.
int CCheckFixture::ServerCount(const std::string& user) {
    CPop3Connection other;
    if (!other.Login(m_server.Host(), user, m_strPassword, m_server.Port()))
        return -1;
    int count = -1, bytes = 0;
    if (!other.QueryStat(count, bytes))
        count = -1;
    other.Quit();
    return count;
}

std::string CCheckFixture::LogText() const {
    return CTestFiles::Read(m_pWatcher->LogFilePath());
}

std::string CCheckFixture::DataFileBytes() const {
    return CTestFiles::Read(m_pWatcher->DataFile());
}

std::vector<std::string> CCheckFixture::StatusTexts() const {
    std::vector<std::string> texts;
    for (const std::string& call : m_host.CallsStartingWith("ShowStatusTip Tarnwick: "))
        texts.push_back(call.substr(std::string("ShowStatusTip Tarnwick: ").size()));
    return texts;
}
