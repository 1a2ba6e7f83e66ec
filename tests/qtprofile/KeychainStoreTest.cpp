// Mailbox secrets in a real Secret Service: gnome-keyring-daemon on a bus of
// the test's own, through QtKeychain. Stored, read after a restart, deleted
// with the mailbox, moved in from the data file, and the key file when no
// Secret Service answers.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

#include "CFakeClock.h"
#include "CPrivateSecretService.h"
#include "CRecordingHost.h"
#include "CScriptedDialer.h"
#include "CTestFiles.h"
#include "check/CMailWatcher.h"
#include "pop3/CSaslLogin.h"
#include "qtprofile/CKeychainStore.h"
#include "records/CAccountList.h"
#include "records/CPasswordCipher.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

namespace {

const char* const kPassword = "pw-Kq7#long-enough";
const char* const kRefresh = "rt-refresh-Zx81";
const char* const kAccess = "at-access-Yt55";

// The core as a front end runs it, on one profile, with or without the
// keyring.
struct CWorld {
    explicit CWorld(CMemoryProfileStore& profile) : watcher(host, profile, dialer, clock) {}
    CRecordingHost host;
    CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
    CFakeClock clock;
    CMailWatcher watcher;
};

class KeychainStoreTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "keychain_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_service.StartBus(error)) << error;
    }
    void TearDown() override { CSecretStore::SetCurrent(nullptr); }

    // The entries of the service "Tarnwick", as secret-tool shows them.
    static std::string Entries() {
        return CPrivateSecretService::Output("secret-tool search --all server Tarnwick 2>&1");
    }
    // Everything a test must not find a secret in.
    std::string Everywhere(CWorld& world) const {
        std::string text = CTestFiles::Read(world.watcher.DataFile()) +
                           CTestFiles::Read(world.watcher.LogFilePath()) +
                           CTestFiles::Read("/proc/self/environ") +
                           CTestFiles::Read("/proc/self/cmdline");
        for (const auto& [key, value] : m_profile.Values()) {
            text += key.first + key.second;
            if (const auto* s = std::get_if<std::string>(&value))
                text += *s;
        }
        return text;
    }

    CPrivateSecretService m_service;
    CMemoryProfileStore m_profile;
};

TEST_F(KeychainStoreTest, StoredOutsideTheFilesAndKeptThroughADaemonRestart) {
    std::string error;
    ASSERT_TRUE(m_service.StartKeyring(error)) << error;
    CKeychainStore keychain;
    CSecretStore::SetCurrent(&keychain);
    ASSERT_TRUE(keychain.IsAvailable());
    std::string key;
    {
        CWorld world(m_profile);
        ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        EXPECT_TRUE(world.watcher.SettleSecretStore(true));
        CPopAccounts* account = world.watcher.NewAccount();
        account->SetAccountName("Gmail");
        CMailboxSecrets secrets;
        secrets.m_strPassword = kPassword;
        secrets.m_strRefreshToken = kRefresh;
        secrets.m_strAccessToken = kAccess;
        secrets.m_nAccessExpiry = 1700000000;
        ASSERT_TRUE(account->WriteSecrets(secrets, &error)) << error;
        key = account->SecretKey();
        ASSERT_EQ(key.size(), 24u);
        EXPECT_EQ(account->GetProtectedPassword(), CPopAccounts::kKeyringMarker + key);
        ASSERT_TRUE(world.watcher.SaveMailData());
        EXPECT_NE(Entries().find(key), std::string::npos) << Entries();
        for (const char* secret : {kPassword, kRefresh, kAccess})
            EXPECT_EQ(Everywhere(world).find(secret), std::string::npos) << secret;
    }

    // The daemon starts again: the entry is still there for another client
    // (this process's libsecret keeps its session with the daemon that
    // ended, as a program running through a daemon restart would).
    m_service.StopKeyring();
    ASSERT_TRUE(m_service.StartKeyring(error)) << error;
    // QtKeychain keeps binary data in base64.
    std::string stored =
        CPrivateSecretService::Output("secret-tool lookup server Tarnwick user " + key + " 2>&1");
    while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
        stored.pop_back();
    std::string encoded;
    ASSERT_TRUE(CSaslLogin::FromBase64(stored, encoded)) << stored;
    CMailboxSecrets fromOutside;
    ASSERT_TRUE(CMailboxSecrets::Decode(encoded, fromOutside)) << encoded;
    EXPECT_EQ(fromOutside.m_strRefreshToken, kRefresh);
}

// A read the service answered tells that it is there: the question is not
// put to the bus again. Shown by a service that ends after the read, which
// a question would find gone.
TEST_F(KeychainStoreTest, AReadTheServiceAnsweredSettlesWhetherItIsThere) {
    std::string error;
    ASSERT_TRUE(m_service.StartKeyring(error)) << error;
    CKeychainStore writer;
    ASSERT_TRUE(writer.Write("entry-one", "value", error)) << error;
    struct CCase {
        const char* key;
        bool found;
    };
    const CCase cases[] = {{"entry-one", true}, {"entry-none", false}};
    std::vector<std::unique_ptr<CKeychainStore>> readers;
    for (const CCase& c : cases) {
        readers.push_back(std::make_unique<CKeychainStore>());
        std::string value;
        bool found = !c.found;
        ASSERT_TRUE(readers.back()->Read(c.key, value, found, error)) << c.key << ": " << error;
        EXPECT_EQ(found, c.found) << c.key;
    }
    m_service.StopKeyring();
    for (std::size_t i = 0; i < readers.size(); ++i)
        EXPECT_TRUE(readers[i]->IsAvailable()) << cases[i].key;
    // A store that asks the bus now finds no service.
    EXPECT_FALSE(CKeychainStore().IsAvailable());
}

TEST_F(KeychainStoreTest, AProgramStartedAgainReadsTheEntryAndDeletesItWithTheMailbox) {
    std::string error;
    ASSERT_TRUE(m_service.StartKeyring(error)) << error;
    std::string key;
    {
        CKeychainStore keychain;
        CSecretStore::SetCurrent(&keychain);
        CWorld world(m_profile);
        ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        CPopAccounts* account = world.watcher.NewAccount();
        account->SetAccountName("Gmail");
        CMailboxSecrets secrets;
        secrets.m_strPassword = kPassword;
        secrets.m_strRefreshToken = kRefresh;
        secrets.m_strAccessToken = kAccess;
        secrets.m_nAccessExpiry = 1700000000;
        ASSERT_TRUE(account->WriteSecrets(secrets, &error)) << error;
        key = account->SecretKey();
        ASSERT_TRUE(world.watcher.SaveMailData());
    }
    CKeychainStore again;
    CSecretStore::SetCurrent(&again);
    CWorld world(m_profile);
    ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
    ASSERT_EQ(world.watcher.AccountCount(), 1);
    CMailboxSecrets read;
    ASSERT_TRUE(world.watcher.AccountAt(0)->ReadSecrets(read, error)) << error;
    EXPECT_EQ(read.m_strPassword, kPassword);
    EXPECT_EQ(read.m_strRefreshToken, kRefresh);
    EXPECT_EQ(read.m_strAccessToken, kAccess);
    EXPECT_EQ(read.m_nAccessExpiry, 1700000000);
    // A new password keeps the tokens.
    ASSERT_TRUE(world.watcher.AccountAt(0)->SetPassword("new password"));
    ASSERT_TRUE(world.watcher.AccountAt(0)->ReadSecrets(read, error)) << error;
    EXPECT_EQ(read.m_strPassword, "new password");
    EXPECT_EQ(read.m_strRefreshToken, kRefresh);

    // Deleting the mailbox deletes its entry.
    ASSERT_TRUE(world.watcher.RemoveAccount(0));
    bool found = true;
    std::string value;
    ASSERT_TRUE(again.Read(key, value, found, error)) << error;
    EXPECT_FALSE(found);
    EXPECT_EQ(Entries().find(key), std::string::npos) << Entries();
}

TEST_F(KeychainStoreTest, PasswordsOfTheDataFileMoveInAtTheFirstStartWithAKeyring) {
    std::string error;
    std::string fileBefore;
    {
        // No keyring yet: the key file protects the password, as before.
        CWorld world(m_profile);
        ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        CPopAccounts* account = world.watcher.NewAccount();
        account->SetAccountName("Home");
        ASSERT_TRUE(account->SetPassword(kPassword));
        EXPECT_TRUE(account->SecretKey().empty());
        ASSERT_TRUE(world.watcher.SaveMailData());
        fileBefore = CTestFiles::Read(world.watcher.DataFile());
    }
    ASSERT_TRUE(m_service.StartKeyring(error)) << error;
    CKeychainStore keychain;
    CSecretStore::SetCurrent(&keychain);
    CWorld world(m_profile);
    ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
    EXPECT_TRUE(world.watcher.SettleSecretStore(true));
    const CPopAccounts& account = *world.watcher.AccountAt(0);
    ASSERT_FALSE(account.SecretKey().empty());
    EXPECT_EQ(account.GetPassword(), kPassword);
    // The data file was saved with the marker in place of the password.
    const std::string fileAfter = CTestFiles::Read(world.watcher.DataFile());
    EXPECT_NE(fileAfter, fileBefore);
    EXPECT_NE(fileAfter.find(CPopAccounts::kKeyringMarker + account.SecretKey()),
              std::string::npos);
    EXPECT_EQ(Everywhere(world).find(kPassword), std::string::npos);

    // A reader that knows no keyring sees a password protected with another
    // key: no password at all, never the marker's bytes.
    std::string plain;
    EXPECT_FALSE(CPasswordCipher::Unprotect(account.GetProtectedPassword(), plain));
    EXPECT_TRUE(CPasswordCipher::HasProtectedShape(account.GetProtectedPassword()));
    CSecretStore::SetCurrent(nullptr);
    EXPECT_EQ(account.GetPassword(), "");
    EXPECT_FALSE(account.ReadPassword(plain, error));
    EXPECT_EQ(error, "it is kept in the desktop's keyring, which this program was not given");
}

TEST_F(KeychainStoreTest, WithoutASecretServiceTheKeyFileKeepsThemAndTheUserIsToldOnce) {
    CKeychainStore keychain;
    CSecretStore::SetCurrent(&keychain);
    EXPECT_FALSE(keychain.IsAvailable());
    std::string error;
    {
        CWorld world(m_profile);
        ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        EXPECT_FALSE(world.watcher.SettleSecretStore(true));
        EXPECT_NE(CTestFiles::Read(world.watcher.LogFilePath()).find(CMailWatcher::kKeyFileNotice),
                  std::string::npos);
        CPopAccounts* account = world.watcher.NewAccount();
        account->SetAccountName("Outlook");
        CMailboxSecrets secrets;
        secrets.m_strRefreshToken = kRefresh;
        secrets.m_strAccessToken = kAccess;
        ASSERT_TRUE(account->WriteSecrets(secrets, &error)) << error;
        EXPECT_TRUE(account->SecretKey().empty());
        // A reader that knows only passwords cannot open the tokens.
        std::string plain;
        EXPECT_FALSE(CPasswordCipher::Unprotect(account->GetProtectedPassword(), plain));
        EXPECT_EQ(account->GetPassword(), "");
        CMailboxSecrets read;
        ASSERT_TRUE(account->ReadSecrets(read, error)) << error;
        EXPECT_EQ(read.m_strRefreshToken, kRefresh);
        ASSERT_TRUE(world.watcher.SaveMailData());
        for (const char* secret : {kRefresh, kAccess})
            EXPECT_EQ(Everywhere(world).find(secret), std::string::npos) << secret;
    }
    CWorld world(m_profile);
    ASSERT_EQ(world.watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
    EXPECT_FALSE(world.watcher.SettleSecretStore(true));
    const std::string log = CTestFiles::Read(world.watcher.LogFilePath());
    EXPECT_EQ(log.find(CMailWatcher::kKeyFileNotice), log.rfind(CMailWatcher::kKeyFileNotice));
}

} // namespace
