/*
 * Pins down the bytes in which CAccountList stores mailboxes and checks that they read back
 * unchanged. Most tests fill a list through a CRecordingHost, store it with a CArchiveWriter and
 * compare the bytes with hex text put together by the helpers, or read them again with a
 * CArchiveReader or through a file. The layout is an account count, then each account followed by
 * its message count and messages. Classes and objects are numbered in one shared series in the
 * order they are written, so the tags of later records depend on everything before them. Where the
 * host's calls are checked, an empty list means that nothing was reported.
 */
#include <gtest/gtest.h>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CAccountList.h"
#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"

namespace {

// The tag FFFF announces a class not seen before. Schema number 1 and the name length 12 follow as
// 16-bit values, low byte first, and then the name itself; both class names have 12 letters.
const std::string kAccountClass = "FFFF01000C00" + Hex("CPopAccounts");
const std::string kMessageClass = "FFFF01000C00" + Hex("CMessageInfo");

// The fields of an account named `name` with server "s", user "u", no
// password and every other field at its default.
std::string AccountFieldsHex(const std::string& name) {
    // Numbers are stored low byte first: 110 is 0x6E and gives 6E000000, 30000 is 0x7530 and gives
    // 30750000. An empty string is its length byte 00 alone.
    return HexString(name) + HexString("s") + HexString("u") + "00" // empty password
           + "6E000000"                                             // port 110
           + "30750000"                                             // timeout 30000
           + "00000000" + "00"                                      // no error, ""
           + "01000000"                                             // always filter
           + "00000000";                                            // reserved
}

// Sets just the values that AccountFieldsHex() does not take as defaults; the two have to change
// together.
CPopAccounts* AddAccount(CAccountList& list, CRecordingHost& host, const std::string& name) {
    CPopAccounts* account = list.NewAccount(host);
    account->SetAccountName(name);
    account->SetServer("s");
    account->SetUserName("u");
    return account;
}

// The counterpart of MessageFieldsHex(): a value changed here has to change there too. The size
// 1234 is 0x4D2 and is stored as D2040000.
void FillMessage(CMessageInfo& m, const std::string& subject, std::uint32_t flags) {
    m.SetTo("t");
    m.SetFrom("f");
    m.SetDate("d");
    m.SetSubject(subject);
    m.m_nSize = 1234;
    m.m_dwFlags = flags;
    m.SetText("x");
}

// A record is nine strings and three 32-bit values. Each lone "00" is a string that FillMessage()
// leaves empty. The caller gives the flags as stored, low byte first, so 0x22 is passed as
// "22000000".
std::string MessageFieldsHex(const std::string& subject, const std::string& flagsHex) {
    return HexString("t") + HexString("f") + HexString("d") + HexString(subject) + "00" +
           "D2040000" + flagsHex + HexString("x") + "00" + "00" + "00" + "00000000";
}

std::string StoredBytes(const CAccountList& list) {
    CArchiveWriter writer;
    list.Store(writer);
    return writer.Bytes();
}

} // namespace

// The first number is the account count and the last the message count. With no message there is
// no CMessageInfo header either.
TEST(AccountList, OneAccountWithoutMessagesHasTheClassHeaderAndACountOfZero) {
    CRecordingHost host;
    CAccountList list;
    AddAccount(list, host, "a");
    EXPECT_EQ(Hex(StoredBytes(list)),
              "01000000" + kAccountClass + AccountFieldsHex("a") + "00000000");
}

// The numbers run: account class 1, "a" 2, "b" 3, message class 4, "s1" 5, "s2" 6. A class already
// written is named by its number with the top bit set, so "b" is tagged 0x8001, stored as 0180,
// and "s2" is tagged 0x8004, stored as 0480.
TEST(AccountList, MessageClassNumberFollowsTheAccountsBeforeIt) {
    CRecordingHost host;
    CAccountList list;
    AddAccount(list, host, "a");
    CPopAccounts* second = AddAccount(list, host, "b");
    FillMessage(*second->AddMessage(host), "s1", MI_SEEN | MI_QUERY);
    FillMessage(*second->AddMessage(host), "s2", MI_DELETE);
    const std::string expected = "02000000" + kAccountClass + AccountFieldsHex("a") + "00000000" +
                                 "0180" + AccountFieldsHex("b") + "02000000" + kMessageClass +
                                 MessageFieldsHex("s1", "22000000") + "0480" +
                                 MessageFieldsHex("s2", "10000000");
    EXPECT_EQ(Hex(StoredBytes(list)), expected);
    EXPECT_TRUE(host.Calls().empty());
}

// Here the message class is met right after account "a", which has number 2, so it becomes 3. The
// message of "b" then refers to it as 0380, while "b" itself still uses 0180.
TEST(AccountList, FirstAccountWithAMessageGivesClassNumberThree) {
    CRecordingHost host;
    CAccountList list;
    FillMessage(*AddAccount(list, host, "a")->AddMessage(host), "s", 0);
    FillMessage(*AddAccount(list, host, "b")->AddMessage(host), "s", 0);
    const std::string expected = "02000000" + kAccountClass + AccountFieldsHex("a") + "01000000" +
                                 kMessageClass + MessageFieldsHex("s", "00000000") + "0180" +
                                 AccountFieldsHex("b") + "01000000" + "0380" +
                                 MessageFieldsHex("s", "00000000");
    EXPECT_EQ(Hex(StoredBytes(list)), expected);
}

TEST(AccountList, EmptyListIsFourZeroBytesAndReadsBackEmpty) {
    CRecordingHost host;
    const std::string path = TempDataPath();
    ASSERT_TRUE(CAccountList().SaveMailData(path, host));
    // The four bytes are the 32-bit account count, and no class header follows it.
    EXPECT_EQ(CTestFiles::Read(path), std::string(4, '\0'));
    CAccountList back;
    EXPECT_EQ(back.LoadMailData(path, host), 0);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_TRUE(host.Calls().empty());
}

TEST(AccountList, NoDataFileLeavesTheListEmptyWithoutAMessage) {
    CRecordingHost host;
    CAccountList list;
    // A missing file counts as an empty list and is not reported. A file that exists with zero
    // bytes is different: the DamagedData tests expect a report for it.
    EXPECT_EQ(list.LoadMailData(TempDataPath() + "-missing", host), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(host.Calls().empty());
}

// A length up to 254 takes one byte. From 255 on, FF is followed by a 16-bit length, so 255 is FF
// FF00. From 0xFFFE on, FF FFFF is followed by a 32-bit length, so 0xFFFE is FF FFFF FEFF0000. The
// cases sit on both sides of each change.
TEST(AccountList, TextLengthsAroundThePrefixBoundariesRoundTrip) {
    struct Case {
        std::size_t length;
        std::string prefixHex;
    };
    const Case cases[] = {
        {254, "FE"}, {255, "FFFF00"}, {0xFFFD, "FFFDFF"}, {0xFFFE, "FFFFFFFEFF0000"}};
    for (const Case& c : cases) {
        CRecordingHost host;
        CAccountList list;
        CMessageInfo* m = AddAccount(list, host, "a")->AddMessage(host);
        m->SetSubject(std::string(c.length, 'q'));
        const std::string bytes = StoredBytes(list);
        // The subject is the fourth string of the record, after three empty ones.
        const std::size_t subjectAt = bytes.find("CMessageInfo") + 12 + 3;
        // Two hex digits stand for one byte, so "FFFF00" compares three bytes.
        EXPECT_EQ(Hex(bytes.substr(subjectAt, c.prefixHex.size() / 2)), c.prefixHex) << c.length;

        CAccountList back;
        CArchiveReader reader(bytes);
        int records = 0;
        ASSERT_TRUE(back.Load(reader, records)) << reader.Error();
        EXPECT_EQ(records, 1);
        EXPECT_EQ(back.AccountAt(0)->MessageAt(0)->GetSubject(), m->GetSubject());
        // Nothing may be left over, which would mean that reading took fewer bytes than writing
        // produced.
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(AccountList, SavingAfterAllMessagesWereRemovedWritesACountOfZero) {
    CRecordingHost host;
    CAccountList list;
    CPopAccounts* account = AddAccount(list, host, "a");
    account->AddMessage(host);
    account->AddMessage(host);
    // The higher index goes first; after removing index 0 there would be no index 1 left.
    ASSERT_TRUE(account->RemoveMessage(1));
    ASSERT_TRUE(account->RemoveMessage(0));
    // The bytes are those of an account that never had a message, so removed messages leave no
    // class header or number behind.
    EXPECT_EQ(Hex(StoredBytes(list)),
              "01000000" + kAccountClass + AccountFieldsHex("a") + "00000000");
}

TEST(AccountList, LargeListsRoundTripThroughTheFile) {
    CRecordingHost host;
    CAccountList list;
    int total = 0;
    for (int a = 0; a < 20; ++a) {
        CPopAccounts* account = list.NewAccount(host);
        account->SetAccountName("box " + std::to_string(a));
        account->SetServer("pop" + std::to_string(a) + ".example.org");
        account->SetUserName("user" + std::to_string(a));
        account->m_nPort = 1000 + a;
        // Close to the top of the unsigned 32-bit range, where a detour through a signed type
        // would show.
        account->m_dwTimeout = 0xFFFFFFF0u - static_cast<std::uint32_t>(a);
        account->m_bError = a % 2;
        account->SetError(a % 2 ? "Connection refused" : "");
        account->m_bAlwaysFilter = a % 3 == 0;
        account->m_nSecurity = -a;
        // Accounts 1, 5, 9, 13 and 17 stay empty, so the message count of zero also occurs between
        // full accounts. The other fifteen hold 40 to 59 messages, 745 in all, which is the number
        // the load has to return.
        for (int i = 0; i < (a % 4 == 1 ? 0 : 40 + a); ++i, ++total) {
            CMessageInfo* m = account->AddMessage(host);
            m->SetTo("to" + std::to_string(i));
            m->SetFrom("\"Sender\" <s" + std::to_string(i) + "@example.org>");
            m->SetDate("Mon, 1 Jan 2024 10:00:" + std::to_string(i % 60));
            // The lengths cross the change of prefix at 255: message 36 gets 252 characters and
            // message 37 gets 259.
            m->SetSubject(std::string(static_cast<std::size_t>(i * 7 % 400), 'a' + i % 26));
            m->SetReplyTo(i % 5 ? "" : "r@example.org");
            // 70000 is above 0xFFFD and so needs the 32-bit length. The text consists of bytes
            // from 0x80 upwards, which have to pass through without any conversion.
            const int textLength = i == 3 ? 70000 : i * 131 % 7000;
            m->SetText(
                std::string(static_cast<std::size_t>(textLength), static_cast<char>(0x80 + i)));
            m->SetQueryReason(i % 3 ? "" : "Blacklisted");
            m->SetUidList(std::to_string(i));
            m->SetReserved2(std::string(i % 300, 'z'));
            m->m_nSize = -i;
            m->m_nReserved3 = i * 3;
            m->m_dwFlags = static_cast<std::uint32_t>(i) & 0xFF;
        }
    }
    const std::string path = TempDataPath();
    ASSERT_TRUE(list.SaveMailData(path, host));
    CAccountList back;
    EXPECT_EQ(back.LoadMailData(path, host), total);
    EXPECT_TRUE(host.Calls().empty());
    ASSERT_EQ(back.Count(), list.Count());
    // A second save of what was read gives the same bytes: every field survived.
    EXPECT_EQ(StoredBytes(back), CTestFiles::Read(path));
    // Equal bytes alone would not show a field that is skipped both in writing and in reading, so
    // some fields are compared directly.
    for (int a = 0; a < list.Count(); ++a) {
        const CPopAccounts& x = *list.AccountAt(a);
        const CPopAccounts& y = *back.AccountAt(a);
        EXPECT_EQ(y.GetAccountName(), x.GetAccountName());
        EXPECT_EQ(y.m_dwTimeout, x.m_dwTimeout);
        ASSERT_EQ(y.MessageCount(), x.MessageCount());
        // With at most 59 messages this step picks indexes 0 and 37 of each account that has any.
        for (int i = 0; i < x.MessageCount(); i += 37) {
            EXPECT_EQ(y.MessageAt(i)->GetText(), x.MessageAt(i)->GetText());
            EXPECT_EQ(y.MessageAt(i)->GetFrom(), x.MessageAt(i)->GetFrom());
            EXPECT_EQ(y.MessageAt(i)->m_dwFlags, x.MessageAt(i)->m_dwFlags);
        }
    }
}

TEST(AccountList, MessageClassNumberFrom0x7FFFUsesTheLongTag) {
    CRecordingHost host;
    CAccountList list;
    // These 32767 accounts push the message class to the first number the short tag cannot carry.
    for (int a = 0; a < 0x7FFF; ++a)
        list.NewAccount(host);
    CPopAccounts* last = list.AccountAt(list.Count() - 1);
    last->AddMessage(host)->SetSubject("one");
    // The second message refers to the class by number instead of repeating its header, and it is
    // the last thing in the file, where the test can find it from the end.
    last->AddMessage(host)->SetSubject("two");
    const std::string bytes = StoredBytes(list);
    // The accounts take 1 (class) and 2..0x8000 (objects); the message class is 0x8001.
    // The last record: a six-byte tag, nine strings with "two" among them (12
    // bytes) and three 32-bit values.
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - 30, 6)), "FF7F01800080");
    CAccountList back;
    CArchiveReader reader(bytes);
    int records = 0;
    ASSERT_TRUE(back.Load(reader, records)) << reader.Error();
    EXPECT_EQ(records, 2);
    EXPECT_EQ(back.AccountAt(back.Count() - 1)->MessageAt(1)->GetSubject(), "two");
}

TEST(AccountList, IndexOperationsRefuseIndexesOutsideTheList) {
    CRecordingHost host;
    CAccountList list;
    for (const char* name : {"a", "b", "c", "d"})
        AddAccount(list, host, name);
    EXPECT_EQ(list.AccountAt(-1), nullptr);
    EXPECT_EQ(list.AccountAt(4), nullptr);
    EXPECT_FALSE(list.RemoveAccount(4));
    EXPECT_FALSE(list.MoveAccount(0, 4));
    EXPECT_FALSE(list.MoveAccount(-1, 0));

    struct Move {
        int from, to;
        std::string order;
    };
    // Each move starts from the result of the one before, beginning with "abcd". The target is the
    // index the account has afterwards: 0 to 3 gives "bcda". Moving an account to its own place
    // succeeds and changes nothing.
    const Move moves[] = {{0, 3, "bcda"}, {3, 0, "abcd"}, {2, 1, "acbd"}, {1, 1, "acbd"}};
    for (const Move& m : moves) {
        ASSERT_TRUE(list.MoveAccount(m.from, m.to));
        std::string order;
        for (int i = 0; i < list.Count(); ++i)
            order += list.AccountAt(i)->GetAccountName();
        EXPECT_EQ(order, m.order) << m.from << "->" << m.to;
    }
    // The order is "acbd" by now, so this removes "c" and "b" moves up to index 1.
    ASSERT_TRUE(list.RemoveAccount(1));
    EXPECT_EQ(list.AccountAt(1)->GetAccountName(), "b");
    EXPECT_EQ(list.Count(), 3);
}

// AccountFieldsHex() has the same defaults written into its hex text, so a changed default has to
// be changed there as well.
TEST(AccountList, NewRecordsCarryTheDefaults) {
    CRecordingHost host;
    CAccountList list;
    CPopAccounts* account = list.NewAccount(host);
    EXPECT_EQ(account->m_nPort, 110);
    EXPECT_EQ(account->m_dwTimeout, 30000u);
    EXPECT_EQ(account->m_bError, 0);
    EXPECT_EQ(account->m_bAlwaysFilter, 1);
    EXPECT_EQ(account->GetPassword(), "");
    EXPECT_EQ(account->MessageCount(), 0);
    EXPECT_EQ(account->UnseenCount(), 0);
    CMessageInfo* m = account->AddMessage(host);
    EXPECT_EQ(m->m_dwFlags, 0u);
    EXPECT_EQ(m->m_nSize, 0);
    EXPECT_EQ(m->GetText(), "");
    EXPECT_EQ(account->MessageAt(-1), nullptr);
    // An index equal to the count is already outside the list.
    EXPECT_EQ(account->MessageAt(1), nullptr);
    EXPECT_EQ(account->MessageAt(0), m);
}

TEST(AccountList, UnseenCountSkipsSeenRecordsAndRemovalShiftsLaterOnes) {
    CRecordingHost host;
    CPopAccounts account;
    // Only MI_SEEN decides: the records at 1 and 3 lack it, so two are unseen. Removing index 1
    // leaves one unseen and moves the seen record marked for deletion from 2 to 1.
    const std::uint32_t flags[] = {MI_SEEN, 0, MI_SEEN | MI_DELETE, MI_QUERY, MI_SEEN};
    for (std::uint32_t f : flags) {
        CMessageInfo* m = account.AddMessage(host);
        m->m_dwFlags = f;
        m->SetSubject(std::to_string(f));
    }
    EXPECT_EQ(account.UnseenCount(), 2);
    ASSERT_TRUE(account.RemoveMessage(1));
    EXPECT_EQ(account.UnseenCount(), 1);
    EXPECT_EQ(account.MessageAt(1)->m_dwFlags, MI_SEEN | MI_DELETE);
    // Index 4 was valid before the removal; with four records left it is refused and the count
    // stays the same.
    EXPECT_FALSE(account.RemoveMessage(4));
    EXPECT_EQ(account.MessageCount(), 4);
}
