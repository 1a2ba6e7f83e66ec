/*
 * Writes entries through CActivityLog to a real file and compares the file's text with what is
 * expected, down to the CR LF that ends each line. Every test gets its own folder, and a fake
 * clock in UTC keeps the time in the prefix fixed. Most tests write through m_log and read back
 * through LogText(), which opens the file separately.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "CFakeClock.h"
#include "CTestFiles.h"
#include "services/CActivityLog.h"
#include "services/CClock.h"

namespace {

constexpr std::time_t kSampleTime = CFakeClock::kSampleTime;

class ActivityLogTest : public testing::Test {
protected:
    // tzset() makes the C library take up the new TZ, and both come before the first entry because
    // the expected times are in UTC. XDG_DATA_HOME must be set and its folder must exist: the
    // value goes straight into a std::string, and mkdir() creates one level only.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_strFolder = std::string(std::getenv("XDG_DATA_HOME")) + "/log-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        ::mkdir(m_strFolder.c_str(), 0700);
        m_log.SetLogFile(m_strFolder, CActivityLog::kLogFileName);
    }
    // Spells the file name out, so it has to agree with the kLogFileName used in SetUp().
    std::string LogText() const { return CTestFiles::Read(m_strFolder + "TarnwickLog.txt"); }

    CFakeClock m_clock;
    // Built from m_clock, which must stay declared above it.
    CActivityLog m_log{m_clock};
    std::string m_strFolder;
};

// What stands before an entry when source and time are both switched on, the date as
// month/day/year.
const char* const kPrefix = "Tarnwick : 11/27/2002 14:03:05 : ";

TEST_F(ActivityLogTest, WritesEntriesLiterallyWithSourceAndTime) {
    struct Case {
        std::string entry;
        std::string written;
    };
    // The percent signs must come out as they went in, which would fail if an entry were ever used
    // as a printf format. The last case shows that an empty entry still gives a line, made of the
    // prefix and the line end.
    const std::vector<Case> cases = {
        {CActivityLog::MessageEntry("New Mail", "Home", "Sales Team", "Lunch",
                                    "Wed, 27 Nov 2002 13:58:10 +0000", 512),
         "New Mail - Account:Home, From:Sales Team, Subject:Lunch, Date:Wed, 27 Nov 2002 "
         "13:58:10 +0000, Size: 512 bytes"},
        {CActivityLog::MessageEntry("User deleted message", "A%dB", "%s <x@y.z>", "100% %s %n", "",
                                    0),
         "User deleted message - Account:A%dB, From:%s <x@y.z>, Subject:100% %s %n, Date:, "
         "Size: 0 bytes"},
        {"", ""},
    };
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_TRUE(m_log.WriteEntry(c.entry));
        expected += kPrefix + c.written + "\r\n";
    }
    EXPECT_EQ(LogText(), expected);
}

TEST_F(ActivityLogTest, CutsTheEntryAt2999Characters) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // The lengths lie on both sides of the limit: 2999 is kept whole and 3000 loses one character.
    // The limit counts the entry alone, without prefix and line end.
    for (const Case& c : {Case{2998, 2998}, Case{2999, 2999}, Case{3000, 2999}, Case{5000, 2999}}) {
        // A running alphabet rather than one repeated letter, so that text taken from the wrong
        // place shows up too.
        std::string entry;
        for (std::size_t i = 0; i < c.length; ++i)
            entry += static_cast<char>('a' + i % 26);
        // Entries are appended, so the file of the previous length has to go first.
        std::remove((m_strFolder + "TarnwickLog.txt").c_str());
        ASSERT_TRUE(m_log.WriteEntry(entry));
        EXPECT_EQ(LogText(), kPrefix + entry.substr(0, c.kept) + "\r\n") << c.length;
    }
}

TEST_F(ActivityLogTest, ACutEntryEndsOnAWholeCharacter) {
    // "\u00e9" is two bytes; the cut at 2999 would fall between them.
    const std::string entry = std::string(2998, 'a') + "\u00e9" + "b";
    ASSERT_TRUE(m_log.WriteEntry(entry));
    // The entry has 2998 + 2 + 1 = 3001 bytes. Byte 2999 is the first half of the accented letter,
    // so the cut moves back to 2998 and the whole letter is dropped.
    EXPECT_EQ(LogText(), kPrefix + std::string(2998, 'a') + "\r\n");
}

TEST_F(ActivityLogTest, PrefixesFollowTheirSwitches) {
    m_log.m_bWithSource = false;
    m_log.WriteEntry("one");
    m_log.m_bWithTime = false;
    m_log.WriteEntry("two");
    m_log.m_bWithSource = true;
    // From 27 November, 3 days reach the end of the month, 31 more the end of December, and the
    // remaining 6 give 01/06/2003.
    m_clock.Advance(3600 * 24 * 40); // into January 2003
    m_log.m_bWithTime = true;
    m_log.WriteEntry("three");
    EXPECT_EQ(LogText(), "11/27/2002 14:03:05 : one\r\ntwo\r\nTarnwick : 01/06/2003 14:03:05 : "
                         "three\r\n");
}

TEST_F(ActivityLogTest, ResultWhenDisabledUnsetOrUnwritable) {
    m_log.m_bEnabled = false;
    // Switched off counts as success and leaves no file behind, whereas a log without a file name
    // reports failure.
    EXPECT_TRUE(m_log.WriteEntry("ignored"));
    struct stat info {};
    EXPECT_NE(::stat((m_strFolder + "TarnwickLog.txt").c_str(), &info), 0);

    CActivityLog unset(m_clock);
    EXPECT_FALSE(unset.WriteEntry("nowhere"));

    // A folder that does not exist yet: the line is lost, and the next one
    // is written once the folder is there, because the file is opened per line.
    CActivityLog later(m_clock);
    const std::string folder = m_strFolder + "later/";
    later.SetLogFile(folder, "TarnwickLog.txt");
    EXPECT_FALSE(later.WriteEntry("lost"));
    ::mkdir(folder.c_str(), 0700);
    EXPECT_TRUE(later.WriteEntry("kept"));
    EXPECT_EQ(CTestFiles::Read(folder + "TarnwickLog.txt"), std::string(kPrefix) + "kept\r\n");
}

TEST_F(ActivityLogTest, FileClearedBetweenLinesStartsAfresh) {
    m_log.WriteEntry("first");
    // Emptied behind the log's back. A writer that kept its old file position would leave a gap
    // before the second line.
    std::ofstream(m_strFolder + "TarnwickLog.txt", std::ios::trunc).close();
    m_log.WriteEntry("second");
    EXPECT_EQ(LogText(), std::string(kPrefix) + "second\r\n");
}

TEST_F(ActivityLogTest, SizeCreatesTheFileAndClearEmptiesIt) {
    const std::string path = m_strFolder + "TarnwickLog.txt";
    EXPECT_TRUE(m_log.Clear()) << "nothing to clear";
    struct stat info {};
    EXPECT_NE(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(m_log.FileSize(), 0);
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << "the size look-up creates the file";

    m_log.WriteEntry("12345");
    // The 7 is the five characters of the entry plus CR and LF.
    EXPECT_EQ(m_log.FileSize(), static_cast<long long>(std::string(kPrefix).size() + 7));
    EXPECT_TRUE(m_log.Clear());
    EXPECT_EQ(m_log.FileSize(), 0);
    m_log.WriteEntry("after");
    EXPECT_EQ(LogText(), std::string(kPrefix) + "after\r\n");
}

// Each thread writes 100 copies of its own letter, so a line with two letters or a wrong length
// reveals mixed writes. The order of the threads is left open.
TEST_F(ActivityLogTest, ConcurrentWritersNeverMixLines) {
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                m_log.WriteEntry(std::string(100, static_cast<char>('A' + t)));
        });
    for (std::thread& writer : writers)
        writer.join();

    std::istringstream lines(LogText());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // getline() removes only the LF, so the CR remains and accounts for the 1.
        ASSERT_EQ(line.size(), std::string(kPrefix).size() + 100 + 1);
        const char letter = line[std::string(kPrefix).size()];
        EXPECT_EQ(line, kPrefix + std::string(100, letter) + "\r");
    }
    // All 4 * 200 = 800 lines must be there; none may be lost when writers meet.
    EXPECT_EQ(count, kThreads * kLines);
}

} // namespace
