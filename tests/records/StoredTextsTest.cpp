// Message texts left in the data file after a load: read back whole, saved
// byte for byte, moved to the new file by a save that writes one, kept
// readable when another program replaces the file by rename, and never
// taken for other bytes (nor saved over) when the file is changed in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CAccountList.h"
#include "records/CArchiveWriter.h"

namespace {

// Texts of every length class: empty, one-byte prefix, two-byte prefix, a
// four-byte prefix, and one larger than the reader's 1 MB window.
std::string TextFor(int account, int i) {
    static const std::size_t lengths[] = {0, 40, 254, 255, 900, 70000, 300000, 3 << 19};
    const std::size_t length = lengths[(account * 7 + i) % std::size(lengths)];
    std::string text(length, static_cast<char>('a' + (i + account) % 26));
    if (!text.empty())
        text[0] = static_cast<char>('A' + i % 26); // tells neighbours apart
    return text;
}

void Fill(CAccountList& list, CMessageSink& host) {
    for (int a = 0; a < 2; ++a) {
        CPopAccounts* account = list.NewAccount(host);
        account->SetAccountName("box" + std::to_string(a));
        for (int i = 0; i < 20; ++i) {
            CMessageInfo* m = account->AddMessage(host);
            m->SetFrom("sender" + std::to_string(i) + "@example.org");
            m->SetSubject("subject " + std::to_string(i));
            m->SetUidList("uid" + std::to_string(a) + "-" + std::to_string(i));
            m->SetText(TextFor(a, i));
            m->SetQueryReason(i % 3 == 0 ? "a reason" : "");
            m->m_nSize = 1000 + i;
            m->m_dwFlags = static_cast<std::uint32_t>(i) & 0x3F;
        }
    }
}

std::string StoredBytes(const CAccountList& list) {
    CArchiveWriter writer;
    list.Store(writer);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    return writer.Bytes();
}

// Every record's text, read as the message bar reads it.
std::vector<std::string> Texts(const CAccountList& list) {
    std::vector<std::string> texts;
    for (int a = 0; a < list.Count(); ++a)
        for (int i = 0; i < list.AccountAt(a)->MessageCount(); ++i) {
            std::string text;
            std::string error;
            EXPECT_TRUE(list.AccountAt(a)->MessageAt(i)->ReadText(text, error)) << error;
            texts.push_back(text);
        }
    return texts;
}

// Records whose non-empty text is in memory, not in the file.
int TextsInMemory(const CAccountList& list) {
    int count = 0;
    for (int a = 0; a < list.Count(); ++a)
        for (int i = 0; i < list.AccountAt(a)->MessageCount(); ++i) {
            const CMessageInfo& m = *list.AccountAt(a)->MessageAt(i);
            count += m.TextLength() > 0 && !m.TextInFile();
        }
    return count;
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ino;
}

// Sets the file's modification time a minute back, so that a change made
// right after is never within the same clock tick as its last write.
void Age(const std::string& path) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A data file holding the test's list, and that list in memory.
struct CFixture {
    CFixture() {
        Fill(memory, host);
        bytes = StoredBytes(memory);
        ::unlink(path.c_str());
        CTestFiles::Write(path, bytes);
        Age(path);
    }
    ~CFixture() {
        ::unlink(path.c_str());
        ::unlink((path + ".old").c_str());
        ::unlink((path + ".damaged").c_str());
    }
    CRecordingHost host;
    CAccountList memory;
    std::string bytes;
    const std::string path = TempDataPath();
};

} // namespace

TEST(StoredTexts, ALoadLeavesTheTextsInTheFileAndASaveOfThemChangesNothing) {
    CFixture f;
    CAccountList back;
    ASSERT_EQ(back.LoadMailData(f.path, f.host), 40);
    ASSERT_TRUE(f.host.Calls().empty());
    EXPECT_EQ(TextsInMemory(back), 0);
    EXPECT_EQ(Texts(back), Texts(f.memory));
    EXPECT_EQ(StoredBytes(back), f.bytes);
    const ino_t inode = InodeOf(f.path);
    ASSERT_TRUE(back.SaveMailData(f.path, f.host));
    EXPECT_EQ(InodeOf(f.path), inode) << "a save that changes nothing writes nothing";
    EXPECT_EQ(CTestFiles::Read(f.path), f.bytes);
    EXPECT_TRUE(f.host.Calls().empty());
}

TEST(StoredTexts, ASaveThatWritesTheFileMovesEveryTextToTheNewFile) {
    // Changes that keep every text at its place, and changes that move the
    // texts after them; each is made to the list loaded from the file and to
    // the same list in memory, whose bytes the save must give.
    struct Case {
        const char* label;
        std::function<void(CAccountList&, CMessageSink&)> change;
    };
    const Case cases[] = {
        {"a flag changed",
         [](CAccountList& l, CMessageSink&) {
             l.AccountAt(0)->MessageAt(5)->m_dwFlags |= MI_SEEN;
         }},
        {"a download changed one text",
         [](CAccountList& l, CMessageSink&) {
             l.AccountAt(0)->MessageAt(3)->SetText("a new text, downloaded on request\r\n");
         }},
        {"a record removed",
         [](CAccountList& l, CMessageSink&) { l.AccountAt(0)->RemoveMessage(1); }},
        {"a record added at the end",
         [](CAccountList& l, CMessageSink& host) {
             l.AccountAt(1)->AddMessage(host)->SetText(std::string(5000, 'n'));
         }},
        {"the first account renamed",
         [](CAccountList& l, CMessageSink&) {
             l.AccountAt(0)->SetAccountName("a longer name than before");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CFixture f;
        CAccountList back;
        ASSERT_EQ(back.LoadMailData(f.path, f.host), 40);
        c.change(back, f.host);
        c.change(f.memory, f.host);
        // A second name for the old file, to change it after the save.
        ASSERT_EQ(::link(f.path.c_str(), (f.path + ".old").c_str()), 0);
        const ino_t inode = InodeOf(f.path);
        ASSERT_TRUE(back.SaveMailData(f.path, f.host));
        EXPECT_TRUE(f.host.Calls().empty());
        EXPECT_NE(InodeOf(f.path), inode);
        EXPECT_EQ(CTestFiles::Read(f.path), StoredBytes(f.memory));
        // The old file emptied: the texts now come from the new one.
        ASSERT_EQ(::truncate((f.path + ".old").c_str(), 0), 0);
        EXPECT_EQ(TextsInMemory(back), 0);
        EXPECT_EQ(Texts(back), Texts(f.memory));
        const ino_t written = InodeOf(f.path);
        ASSERT_TRUE(back.SaveMailData(f.path, f.host));
        EXPECT_EQ(InodeOf(f.path), written) << "the next save finds the same bytes";
        EXPECT_EQ(CTestFiles::Read(f.path), StoredBytes(f.memory));
        ::unlink((f.path + ".old").c_str());
    }
}

TEST(StoredTexts, AFileReplacedByRenameFromAnotherListKeepsEveryTextWhole) {
    // Another process (tarnwick-cli, or a second list here) saves its own
    // records by renaming a new file over the data file: this list's texts
    // stay readable from the file it loaded, and its save writes its own.
    struct Case {
        const char* label;
        bool otherChanges; // the other list saves other bytes
    };
    for (const Case& c : {Case{"other bytes", true}, Case{"the same bytes", false}}) {
        SCOPED_TRACE(c.label);
        CFixture f;
        CAccountList mine;
        ASSERT_EQ(mine.LoadMailData(f.path, f.host), 40);
        CAccountList other;
        ASSERT_EQ(other.LoadMailData(f.path, f.host), 40);
        if (c.otherChanges) {
            other.AccountAt(0)->RemoveMessage(0);
            ASSERT_TRUE(other.SaveMailData(f.path, f.host));
        } else {
            std::string error;
            ASSERT_TRUE(CSafeFile::Write(f.path, f.bytes, error)) << error;
        }
        const ino_t replaced = InodeOf(f.path);
        EXPECT_EQ(Texts(mine), Texts(f.memory));
        ASSERT_TRUE(mine.SaveMailData(f.path, f.host));
        EXPECT_EQ(CTestFiles::Read(f.path), f.bytes);
        EXPECT_EQ(InodeOf(f.path) != replaced, c.otherChanges) << "written only when it differs";
        EXPECT_EQ(Texts(mine), Texts(f.memory));
        EXPECT_TRUE(f.host.Calls().empty());
    }
}

TEST(StoredTexts, AFileChangedInPlaceIsNeitherReadAsTextsNorSavedOver) {
    // Another program truncates the data file or writes over it in place:
    // the texts found in it are gone, so no read passes other bytes off as
    // them, and no save replaces the file with records that lost them.
    struct Case {
        const char* label;
        std::function<void(int fd, std::size_t size)> change;
    };
    const Case cases[] = {
        {"cut inside the texts",
         [](int fd, std::size_t size) {
             ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size / 2)), 0);
         }},
        {"cut to nothing", [](int fd, std::size_t) { ASSERT_EQ(::ftruncate(fd, 0), 0); }},
        {"written over, same size",
         [](int fd, std::size_t size) {
             const std::string other(size, 'z');
             ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0),
                       static_cast<ssize_t>(other.size()));
         }},
        {"grown by a tail",
         [](int fd, std::size_t size) {
             ASSERT_EQ(::pwrite(fd, "tail", 4, static_cast<off_t>(size)), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CFixture f;
        CAccountList back;
        ASSERT_EQ(back.LoadMailData(f.path, f.host), 40);
        // A text downloaded since the load is in memory; it cannot save the
        // others.
        back.AccountAt(1)->MessageAt(0)->SetText("downloaded after the load");
        const int fd = ::open(f.path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        c.change(fd, f.bytes.size());
        ::close(fd);
        const std::string changed = CTestFiles::Read(f.path);

        const CMessageInfo& stored = *back.AccountAt(0)->MessageAt(1);
        ASSERT_TRUE(stored.TextInFile());
        std::string text = "left over";
        std::string error;
        EXPECT_FALSE(stored.ReadText(text, error));
        EXPECT_EQ(text, "");
        EXPECT_NE(error.find("changed by another program"), std::string::npos) << error;
        EXPECT_EQ(stored.GetText(), "");
        EXPECT_TRUE(stored.TextInFile()) << "a failed read changes nothing";

        EXPECT_FALSE(back.SaveMailData(f.path, f.host));
        EXPECT_FALSE(back.SaveMailData(f.path, f.host));
        ASSERT_EQ(f.host.CountOf("ShowFileError"), 1) << "shown once";
        EXPECT_NE(f.host.Calls()[0].find("not saved: the text of a message could not be read"),
                  std::string::npos)
            << f.host.Calls()[0];
        EXPECT_EQ(CTestFiles::Read(f.path), changed) << "left alone";
        CArchiveWriter writer;
        back.Store(writer);
        EXPECT_TRUE(writer.Failed());
    }
}

TEST(StoredTexts, ACopyOfARecordKeepsReadingTheTextItWasMadeWith) {
    CFixture f;
    CAccountList back;
    ASSERT_EQ(back.LoadMailData(f.path, f.host), 40);
    const CPopAccounts copy = *back.AccountAt(0);
    CMessageInfo single = *back.AccountAt(0)->MessageAt(6);
    // The list moves on: one text changed, saved to a new file, which then
    // goes away too.
    back.AccountAt(0)->MessageAt(6)->SetText("changed");
    ASSERT_TRUE(back.SaveMailData(f.path, f.host));
    ASSERT_EQ(::unlink(f.path.c_str()), 0);
    for (int i = 0; i < copy.MessageCount(); ++i) {
        std::string text;
        std::string error;
        ASSERT_TRUE(copy.MessageAt(i)->ReadText(text, error)) << error;
        EXPECT_EQ(text, TextFor(0, i)) << i;
    }
    EXPECT_EQ(single.GetText(), TextFor(0, 6));
    EXPECT_FALSE(single.TextInFile()) << "GetText brings the text into memory";
    EXPECT_EQ(back.AccountAt(0)->MessageAt(6)->GetText(), "changed");
}

TEST(StoredTexts, AFileCutInsideATextKeepsTheWholeRecordsBeforeIt) {
    // The cut lies inside the text of the record at `cutIn` (of the first
    // account): the records before it keep their texts, read from the cut
    // file, and the save writes them whole into its replacement.
    for (int cutIn : {5, 6, 7, 13}) {
        SCOPED_TRACE(cutIn);
        CFixture f;
        CAccountList before;
        CPopAccounts* account = before.NewAccount(f.host);
        account->SetAccountName("box0");
        for (int i = 0; i < cutIn; ++i)
            *account->AddMessage(f.host) = *f.memory.AccountAt(0)->MessageAt(i);
        // The whole list's bytes up to the record are those of the shorter
        // list (the message count is a four-byte value in the same place);
        // the record's text follows a little after.
        const std::size_t recordStart = StoredBytes(before).size();
        const std::string text = TextFor(0, cutIn);
        const std::size_t textAt = f.bytes.find(text, recordStart);
        ASSERT_LT(textAt, recordStart + 200);
        const std::string cut = f.bytes.substr(0, textAt + text.size() / 2);
        CTestFiles::Write(f.path, cut);

        CAccountList back;
        EXPECT_EQ(back.LoadMailData(f.path, f.host), cutIn);
        EXPECT_EQ(f.host.CountOf("ShowFileError"), 1);
        EXPECT_EQ(Texts(back), Texts(before));
        f.host.ClearCalls();
        ASSERT_TRUE(back.SaveMailData(f.path, f.host));
        EXPECT_TRUE(f.host.Calls().empty());
        EXPECT_EQ(CTestFiles::Read(f.path + ".damaged"), cut);
        // The replacement holds the account with the whole records only.
        CAccountList again;
        EXPECT_EQ(again.LoadMailData(f.path, f.host), cutIn);
        EXPECT_EQ(StoredBytes(again), StoredBytes(before));
        EXPECT_EQ(Texts(back), Texts(before));
    }
}
