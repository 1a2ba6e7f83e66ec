/*
 * Checks what becomes of a mailbox file that is damaged, cannot be read or cannot be written.
 * LoadMailData() keeps the records it could read, reports the file once to the host through
 * ShowFileError and leaves the file untouched. The next SaveMailData() on that list moves the
 * damaged file to the same path with ".damaged" added and writes the kept records in its place.
 * The tests feed it stored fixtures, every possible truncation and surplus bytes at the end, then
 * compare the list, the host's calls and the files on disk.
 */
#include <cstdio>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CAccountList.h"
#include "records/CArchiveWriter.h"

namespace {

std::string Fixture(const std::string& name) {
    return CTestFiles::Read(std::string(TARNWICK_TEST_DATA) + "/" + name);
}

// Returns void because ASSERT_TRUE can only be used in such a function.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::string error;
    ASSERT_TRUE(CSafeFile::Write(path, bytes, error)) << error;
}

// "name:records,name:records" for every account of the list.
std::string Shape(const CAccountList& list) {
    std::string shape;
    for (int i = 0; i < list.Count(); ++i) {
        if (!shape.empty())
            shape += ',';
        shape += list.AccountAt(i)->GetAccountName() + ":" +
                 std::to_string(list.AccountAt(i)->MessageCount());
    }
    return shape;
}

} // namespace

TEST(DamagedData, KeepsWhatWasReadReportsTheFileAndMovesItAside) {
    struct Case {
        const char* file;
        std::string shape;
        int records;
    };
    // An account whose own fields were read stays even when its messages could not be. `records`
    // counts messages, not accounts: "a:2,b:0" gives 2.
    const Case cases[] = {
        {"records-truncated.bin", "a:2,b:0", 2},
        {"records-wrong-class.bin", "a:0", 0},
        {"records-schema2.bin", "", 0},
        {"records-huge-account-count.bin", "", 0},
        {"records-huge-message-count.bin", "a:0", 0},
        {"records-huge-string.bin", "", 0},
        {"records-unknown-class.bin", "a:0", 0},
        {"records-empty.bin", "", 0},
    };
    const std::string path = TempDataPath();
    for (const Case& c : cases) {
        const std::string bytes = Fixture(c.file);
        // Only the fixture meant to be empty may be empty. Any other would turn its case into a
        // second test of the empty file.
        ASSERT_FALSE(bytes.empty() && std::string(c.file) != "records-empty.bin") << c.file;
        WriteFile(path, bytes);
        // The cases share one path, and the case before left its own moved file here, which would
        // break the check that loading creates none.
        std::remove((path + ".damaged").c_str());
        CRecordingHost host;
        CAccountList list;
        EXPECT_EQ(list.LoadMailData(path, host), c.records) << c.file;
        EXPECT_EQ(Shape(list), c.shape) << c.file;
        // Stops the test here if there was no call, since the next check reads the first one.
        ASSERT_EQ(host.Calls().size(), 1u) << c.file;
        // rfind() with position 0 can match only at the start, so this asks whether the text
        // begins this way.
        EXPECT_EQ(host.Calls()[0].rfind("ShowFileError " + path + ": the file is damaged", 0), 0u)
            << host.Calls()[0];
        // The load changes no file: a command that only reads must not.
        EXPECT_EQ(CTestFiles::Read(path), bytes) << c.file;
        EXPECT_FALSE(CSafeFile::Exists(path + ".damaged")) << c.file;

        // The save moves the damaged file aside and writes what was read in
        // its place; a later save leaves the damaged one alone.
        ASSERT_TRUE(list.SaveMailData(path, host));
        EXPECT_EQ(CTestFiles::Read(path + ".damaged"), bytes) << c.file;
        ASSERT_TRUE(list.SaveMailData(path, host));
        CAccountList back;
        back.LoadMailData(path, host);
        EXPECT_EQ(Shape(back), c.shape) << c.file;
        EXPECT_EQ(CTestFiles::Read(path + ".damaged"), bytes) << c.file;
        // Still the one call from the first load: neither the two saves nor loading the rewritten
        // file reported anything.
        EXPECT_EQ(host.Calls().size(), 1u) << c.file;
    }
}

TEST(DamagedData, EveryTruncationLoadsAPrefixOfTheAccounts) {
    CRecordingHost host;
    CAccountList list;
    for (const char* name : {"first", "second", "third"}) {
        CPopAccounts* account = list.NewAccount(host);
        account->SetAccountName(name);
        for (int i = 0; i < 3; ++i)
            account->AddMessage(host)->SetSubject(std::string(name) + std::to_string(i));
    }
    CArchiveWriter writer;
    list.Store(writer);
    const std::string whole = writer.Bytes();
    const std::string path = TempDataPath();
    const std::string fullShape = Shape(list);
    int lastRecords = 0;
    // Starts with the empty file and stops one byte short of the whole, so each length is damage
    // and has to be reported.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        WriteFile(path, whole.substr(0, length));
        CRecordingHost loadHost;
        CAccountList back;
        const int records = back.LoadMailData(path, loadHost);
        EXPECT_EQ(loadHost.CountOf("ShowFileError"), 1) << length;
        // What was kept is the start of the whole list, and grows with the length.
        const std::string shape = Shape(back);
        if (!shape.empty()) {
            // The last account may hold only some of its messages, so its count is cut off.
            // "first:3,second:1" becomes "first:3,second", which has to begin
            // "first:3,second:3,third:3".
            const std::string stem = shape.substr(0, shape.rfind(':'));
            EXPECT_EQ(fullShape.rfind(stem, 0), 0u) << length << " " << shape;
        }
        EXPECT_GE(records, lastRecords) << length;
        EXPECT_LT(records, 9) << length;
        lastRecords = records;
    }
    // With a single byte missing, only the last of the nine messages is lost.
    EXPECT_EQ(lastRecords, 8);
}

TEST(DamagedData, AnOlderDamagedFileIsReplaced) {
    const std::string path = TempDataPath();
    WriteFile(path + ".damaged", "older");
    WriteFile(path, Fixture("records-schema2.bin"));
    CRecordingHost host;
    CAccountList list;
    list.LoadMailData(path, host);
    // Loading alone must not touch the older file; it is replaced only by the save below.
    EXPECT_EQ(CTestFiles::Read(path + ".damaged"), "older");
    ASSERT_TRUE(list.SaveMailData(path, host));
    EXPECT_EQ(CTestFiles::Read(path + ".damaged"), Fixture("records-schema2.bin"));
}

TEST(DamagedData, AFileThatCannotBeReadIsReportedAndKeptInPlace) {
    // A folder where the data file should be: it exists but cannot be read as a file.
    const std::string path = TempDataPath();
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    CRecordingHost host;
    CAccountList list;
    EXPECT_EQ(list.LoadMailData(path, host), 0);
    ASSERT_EQ(host.Calls().size(), 1u);
    // Only the beginning is compared, so the wording of the reason is left open.
    EXPECT_EQ(host.Calls()[0].rfind("ShowFileError " + path + ": ", 0), 0u);
    EXPECT_TRUE(CSafeFile::Exists(path));
    EXPECT_FALSE(CSafeFile::Exists(path + ".damaged"));
}

TEST(DamagedData, AFailedSaveIsReportedAndLeavesNothingBehind) {
    CRecordingHost host;
    CAccountList list;
    list.NewAccount(host)->SetAccountName("kept");
    // A folder in the data file's place cannot be replaced by the finished
    // temporary file; a missing folder takes no temporary file at all.
    const std::string base = TempDataPath();
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    // Gives the blocking folder some content; that it is still there at the end shows that the
    // failed save did not clear the folder away.
    ASSERT_EQ(::mkdir((base + "/inside").c_str(), 0700), 0);
    const std::string targets[] = {base, base + "-missing/TarnwickData"};
    for (const std::string& target : targets) {
        // Without this the reports for the first target would still be in the list when the second
        // is counted.
        host.ClearCalls();
        EXPECT_FALSE(list.SaveMailData(target, host)) << target;
        EXPECT_EQ(host.CountOf("ShowFileError " + target + ": "), 1) << target;
    }
    EXPECT_TRUE(CSafeFile::Exists(base + "/inside"));
    const std::string folder = base.substr(0, base.rfind('/'));
    std::error_code ignored;
    // The error_code form gives an empty range instead of throwing when the folder cannot be
    // opened. A name containing "TarnwickData." with the dot would be a temporary or moved file
    // left beside the target.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        EXPECT_EQ(entry.path().filename().string().find("TarnwickData."), std::string::npos)
            << entry.path();
}

TEST(DamagedData, BytesAfterTheLastRecordAreDamage) {
    // A whole file of two mailboxes, then bytes no record claims: a save
    // would drop them, so they are reported and the file is moved aside.
    CRecordingHost host;
    CAccountList written;
    for (const char* name : {"a", "b"}) {
        CPopAccounts* account = written.NewAccount(host);
        ASSERT_NE(account, nullptr);
        account->SetAccountName(name);
        account->AddMessage(host)->SetSubject("kept");
    }
    const std::string path = TempDataPath();
    ASSERT_TRUE(written.SaveMailData(path, host));
    const std::string whole = CTestFiles::Read(path);
    // The account count at the start says two, so whatever follows the second account belongs to
    // no record, even when it looks like valid accounts. substr(4) drops the 32-bit count from the
    // copy.
    for (const std::string& tail : {std::string("\x01"), std::string(7, '\0'),
                                    whole.substr(4)}) { // a second copy of the accounts
        SCOPED_TRACE(tail.size());
        const std::string bytes = whole + tail;
        WriteFile(path, bytes);
        std::remove((path + ".damaged").c_str());
        CRecordingHost sink;
        CAccountList list;
        EXPECT_EQ(list.LoadMailData(path, sink), 2);
        EXPECT_EQ(Shape(list), "a:1,b:1");
        ASSERT_EQ(sink.Calls().size(), 1u);
        // The whole message is compared, including the number of surplus bytes: 1 for the first
        // tail and 7 for the second.
        EXPECT_EQ(sink.Calls()[0], "ShowFileError " + path + ": the file is damaged (" +
                                       std::to_string(tail.size()) +
                                       " bytes after the last record); what could be read is "
                                       "kept, and the file will be moved aside as " +
                                       path + ".damaged when the mailboxes are next saved");
        ASSERT_TRUE(list.SaveMailData(path, sink));
        EXPECT_EQ(CTestFiles::Read(path + ".damaged"), bytes);
        // The save writes back exactly the bytes that came before the tail.
        EXPECT_EQ(CTestFiles::Read(path), whole);
    }
    // The whole file alone is no damage.
    CRecordingHost quiet;
    // The file on disk is now the one written by the last save in the loop, without a tail.
    CAccountList again;
    EXPECT_EQ(again.LoadMailData(path, quiet), 2);
    EXPECT_TRUE(quiet.Calls().empty());
}
