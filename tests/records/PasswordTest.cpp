/*
 * Checks how an account protects its password, keeps the key in a private file and reads passwords
 * stored in an older form. SetPassword encrypts with the key from CUserKey, which makes the key
 * file on first use, and the account holds only the protected bytes. Loading sorts a stored field
 * into one of three kinds: one that opens with the key, one in the older form, and one in the
 * current form that does not open. AccountWithStoredPassword builds archives for the last two by
 * writing the password bytes past the cipher.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CAccountList.h"
#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"
#include "records/CPasswordCipher.h"
#include "records/CUserKey.h"

namespace {

// The mask drops the file type and keeps the permission bits. If stat fails, the zeroed structure
// gives mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// An account archive whose password field holds `stored` as it is.
std::string AccountWithStoredPassword(const std::string& stored) {
    // The fields must come in the order CPopAccounts::Load reads them, with the password as the
    // fourth text.
    CArchiveWriter writer;
    writer.WriteObjectTag(CPopAccounts::kClassName);
    for (const char* text : {"box", "pop.example.org", "user"})
        writer.WriteString(text);
    writer.WriteString(stored);
    for (std::int32_t v : {110, 30000, 0})
        writer.WriteInt32(v);
    writer.WriteString("");
    writer.WriteInt32(1);
    writer.WriteInt32(0);
    return writer.Bytes();
}

} // namespace

TEST(Password, RoundTripsAndIsNeverStoredInTheClear) {
    // The explicit length of 4 keeps the bytes after the embedded zero, where a plain C string
    // would end.
    const std::string cases[] = {"", "p", "secret", std::string("a\0b\xFF", 4),
                                 std::string(1000, 'k')};
    for (const std::string& plain : cases) {
        CPopAccounts account;
        ASSERT_TRUE(account.SetPassword(plain));
        EXPECT_EQ(account.GetPassword(), plain);
        const std::string& stored = account.GetProtectedPassword();
        EXPECT_EQ(stored.substr(0, 4), "TWP1");
        // The marker, 12 bytes, the text at its own length and 16 closing bytes: "secret" takes 4
        // + 12 + 6 + 16 = 38, and an empty password still takes 32.
        EXPECT_EQ(stored.size(), 4 + 12 + plain.size() + 16);
        // An empty text is found in any string, and a single letter may turn up among the
        // encrypted bytes by chance, so only longer texts are searched for.
        if (plain.size() >= 4) {
            EXPECT_EQ(stored.find(plain), std::string::npos);
        }
        EXPECT_FALSE(account.PasswordInOlderForm());
    }
}

TEST(Password, EachProtectionUsesAFreshNonce) {
    CPopAccounts a, b;
    ASSERT_TRUE(a.SetPassword("same"));
    // Both accounts use the same key and the same text, so only the nonce can make the results
    // differ.
    ASSERT_TRUE(b.SetPassword("same"));
    EXPECT_NE(a.GetProtectedPassword(), b.GetProtectedPassword());
}

TEST(Password, KeyFileIsPrivateAndMadeOnce) {
    CPopAccounts account;
    ASSERT_TRUE(account.SetPassword("one"));
    const std::string keyPath = CUserKey::KeyPath();
    EXPECT_EQ(keyPath, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Osterlund/Tarnwick.key");
    EXPECT_EQ(ModeOf(keyPath), 0600u);
    EXPECT_EQ(ModeOf(CUserKey::FolderPath()), 0700u);
    const std::string key = CTestFiles::Read(keyPath);
    EXPECT_EQ(key.size(), CUserKey::kKeySize);
    // A second password must use the key already there; a new key would leave passwords protected
    // earlier impossible to open.
    ASSERT_TRUE(account.SetPassword("two"));
    EXPECT_EQ(CTestFiles::Read(keyPath), key);
}

TEST(Password, ProgramsStartingTogetherAgreeOnOneKey) {
    std::string keys[8];
    bool ok[8] = {};
    std::vector<std::thread> threads;
    // Each thread writes only to its own elements and its own error text, so no lock is needed;
    // the results are read after every thread has been joined.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            std::string error;
            ok[i] = CUserKey::Get(keys[i], error);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(ok[i]);
        EXPECT_EQ(keys[i], keys[0]);
    }
    EXPECT_EQ(CTestFiles::Read(CUserKey::KeyPath()), keys[0]);
}

TEST(Password, AnOpenKeyFolderIsMadePrivate) {
    ASSERT_EQ(::mkdir(CUserKey::FolderPath().c_str(), 0755), 0);
    // The umask may take bits away from mkdir's mode, so chmod sets 0755 exactly. The mkdir above
    // succeeds only while the folder does not exist yet.
    ASSERT_EQ(::chmod(CUserKey::FolderPath().c_str(), 0755), 0);
    std::string key, error;
    ASSERT_TRUE(CUserKey::Get(key, error)) << error;
    EXPECT_EQ(ModeOf(CUserKey::FolderPath()), 0700u);
}

TEST(Password, AnUnusableKeyFileIsRefusedAndLeftAlone) {
    struct Case {
        std::string bytes;
        mode_t mode;
    };
    // Two wrong lengths, 5 and 33 bytes, with a private mode, then 32 bytes that the group and
    // others may read.
    const Case cases[] = {
        {"short", 0600}, {std::string(33, 'k'), 0600}, {std::string(32, 'k'), 0644}};
    CPopAccounts account;
    // This first call makes the key folder and a good key, and gives the account protected bytes
    // that the refused changes must leave alone.
    ASSERT_TRUE(account.SetPassword("old"));
    const std::string before = account.GetProtectedPassword();
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(CSafeFile::Write(CUserKey::KeyPath(), c.bytes, error));
        ASSERT_EQ(::chmod(CUserKey::KeyPath().c_str(), c.mode), 0);
        std::string reason;
        EXPECT_FALSE(account.SetPassword("new", &reason)) << c.bytes.size();
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(account.GetProtectedPassword(), before);
        EXPECT_EQ(CTestFiles::Read(CUserKey::KeyPath()), c.bytes);
    }
}

TEST(Password, TheOlderFormIsReadAndProtectedAnewByTheNextSave) {
    const std::string older = CPasswordCipher::EncodeOlderForm("hunter2");
    ASSERT_NE(older, "hunter2");
    const std::string bytes = AccountWithStoredPassword(older);
    CArchiveReader reader(bytes);
    CPopAccounts account;
    ASSERT_TRUE(account.Load(reader)) << reader.Error();
    EXPECT_EQ(account.GetPassword(), "hunter2");
    // This already holds right after loading, before anything is saved.
    EXPECT_FALSE(account.PasswordInOlderForm());

    CArchiveWriter writer;
    account.Store(writer);
    EXPECT_EQ(writer.Bytes().find(older), std::string::npos);
    EXPECT_NE(writer.Bytes().find("TWP1"), std::string::npos);
    CArchiveReader again(writer.Bytes());
    CPopAccounts back;
    ASSERT_TRUE(back.Load(again));
    EXPECT_EQ(back.GetPassword(), "hunter2");
}

TEST(Password, AFieldThatDoesNotAuthenticateIsReadAsTheOlderForm) {
    CPopAccounts account;
    ASSERT_TRUE(account.SetPassword("secret"));
    const std::string good = account.GetProtectedPassword();
    std::string badVersion = good;
    badVersion[3] = '2';
    // One field has an unknown marker, TWP2. The other has the right marker, but its 20 bytes are
    // fewer than the 32 that even an empty password takes.
    for (const std::string& stored : {badVersion, good.substr(0, 20)}) {
        std::string plain;
        EXPECT_FALSE(CPasswordCipher::Unprotect(stored, plain));
        const std::string bytes = AccountWithStoredPassword(stored);
        CArchiveReader reader(bytes);
        CPopAccounts loaded;
        ASSERT_TRUE(loaded.Load(reader));
        EXPECT_EQ(loaded.GetPassword(), CPasswordCipher::DecodeOlderForm(stored));
    }
}

TEST(Password, AProtectedFieldThatNoLongerOpensIsKeptAsItIs) {
    // A lost or replaced key file, or a damaged field in the current form: the
    // bytes are not decoded as the older form, and a save keeps them unchanged,
    // so the password comes back once the right key is there again.
    CPopAccounts account;
    ASSERT_TRUE(account.SetPassword("secret"));
    const std::string good = account.GetProtectedPassword();
    std::string badTag = good, badText = good;
    // In the 38 bytes for "secret" the encrypted text is at 16 to 21 and the tag at 22 to 37. One
    // copy has a bit flipped in the last tag byte, the other in the first text byte; marker and
    // length stay right in both.
    badTag.back() ^= 1;
    badText[4 + 12] ^= 1;
    for (const std::string& stored : {badTag, badText}) {
        const std::string bytes = AccountWithStoredPassword(stored);
        CArchiveReader reader(bytes);
        CPopAccounts loaded;
        ASSERT_TRUE(loaded.Load(reader));
        // The caller gets the same empty text as for an empty password; only the protected bytes
        // tell the two apart.
        EXPECT_EQ(loaded.GetPassword(), "");
        EXPECT_FALSE(loaded.PasswordInOlderForm());
        EXPECT_EQ(loaded.GetProtectedPassword(), stored);
    }
}

TEST(Password, TheDataFileHoldsOnlyTheProtectedBytes) {
    CRecordingHost host;
    CAccountList list;
    ASSERT_TRUE(list.NewAccount(host)->SetPassword("correct horse"));
    const std::string path = TempDataPath();
    ASSERT_TRUE(list.SaveMailData(path, host));
    const std::string file = CTestFiles::Read(path);
    EXPECT_EQ(file.find("correct horse"), std::string::npos);
    // The older encoding is searched for too, as DecodeOlderForm needs nothing but those bytes to
    // give the password back.
    EXPECT_EQ(file.find(CPasswordCipher::EncodeOlderForm("correct horse")), std::string::npos);
    CAccountList back;
    back.LoadMailData(path, host);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.AccountAt(0)->GetPassword(), "correct horse");
    EXPECT_TRUE(host.Calls().empty());
}
