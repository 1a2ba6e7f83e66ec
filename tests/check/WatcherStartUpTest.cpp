// The core's share of start-up and shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "CCheckFixture.h"
#include "CTestFiles.h"
#include "filter/CFilterEngine.h"
#include "records/CPopAccounts.h"

namespace {

// Takes a CMailWatcher through StartUp and ShutDown on real files and checks what it loads,
// reports, saves or leaves alone. SetUp points XDG_DATA_HOME at a directory named after the
// running test, and this has to happen before a watcher starts, as its data folder lies below it.
// Every watcher gets the same four fixture members. Within a test, a later watcher therefore finds
// the profile values and files an earlier one left, and the host's recorded calls add up until
// ClearCalls.
class WatcherStartUpTest : public testing::Test {
protected:
    // The base is static because SetUp overwrites the variable it comes from. Read afresh for each
    // test, it would nest the second test's directory inside the first one's. The variable must
    // already be set when the first test runs, since a std::string cannot be built from a null
    // pointer.
    void SetUp() override {
        // A data home of this test's own, also when one process runs them all.
        static const std::string base = std::getenv("XDG_DATA_HOME");
        m_strDataHome = base + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_strDataHome.c_str(), 0700);
        ::setenv("XDG_DATA_HOME", m_strDataHome.c_str(), 1);
    }
    // Ends in a slash, so file names are appended directly. It only builds the path: a test that
    // plants files before the first StartUp creates the directory itself.
    std::string Folder() const { return m_strDataHome + "/Osterlund/Tarnwick/"; }

    std::string m_strDataHome;
    CRecordingHost m_host;
    CMemoryProfileStore m_profile;
    CScriptedDialer m_dialer;
    CFakeClock m_clock;
};

TEST_F(WatcherStartUpTest, StartUpLoadsSettingsDataAndFiltersFromTheDataFolder) {
    m_profile.WriteInt("View", "AbortLimit", 7);
    // A stored 0 is not taken over: the delay is expected to be 5 after start-up, while the 7 of
    // AbortLimit arrives unchanged.
    m_profile.WriteInt("Settings", "StartDelay", 0);
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    // Set beforehand so that the false expected below shows StartUp clearing it, not just a
    // default.
    watcher.State().m_bSuspended = true;

    ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
    EXPECT_EQ(watcher.Settings().AbortLimit, 7);
    EXPECT_EQ(watcher.Settings().StartDelay, 5);
    EXPECT_FALSE(watcher.State().m_bSuspended);
    EXPECT_EQ(watcher.DataFolder(), Folder());
    EXPECT_EQ(watcher.DataFile(), Folder() + "TarnwickData");
    EXPECT_EQ(watcher.LogFilePath(), Folder() + "TarnwickLog.txt");
    EXPECT_EQ(watcher.ActivityLog().Path(), watcher.LogFilePath());
    EXPECT_EQ(watcher.AccountCount(), 0);
    EXPECT_FALSE(watcher.State().m_bCreating);
    EXPECT_FALSE(watcher.State().m_bChecking);
    // A first start with no files yet is no error: the host is not called at all.
    EXPECT_TRUE(m_host.Calls().empty());
}

// The records a program leaves to the operating system at exit are left on
// purpose, not lost: a leak checker must not count them, or a sanitizer
// build of either program fails at every exit.
TEST_F(WatcherStartUpTest, RecordsLeftAtExitAreNoLeak) {
#if defined(__SANITIZE_ADDRESS__)
    // The recoverable check returns non-zero on a leak without ending the process. Running it
    // first keeps leaks of earlier tests from being blamed on this one.
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the test";
    for (int run = 0; run < 2; ++run) {
        CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
        ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        CPopAccounts* account = watcher.NewAccount();
        account->SetAccountName("Home " + std::to_string(run));
        account->AddMessage(m_host)->SetSubject("kept in memory");
        // Has to come before the closing brace destroys the watcher. The final check runs after
        // both watchers are gone, when they no longer refer to the account and its message.
        watcher.LeaveRecordsAtExit();
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "needs the leak checker of a sanitizer build";
#endif
}

TEST_F(WatcherStartUpTest, ShutDownSavesOnlyAfterStartUpFinished) {
    {
        // The front end's step between the settings and the files ends the program.
        CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
        bool settingsRead = false;
        m_profile.WriteInt("View", "AbortLimit", 7);
        // The step runs when the settings are loaded but the data folder is not yet set. Returning
        // false makes StartUp give Stopped and leaves m_bCreating true.
        const auto result = watcher.StartUp([&] {
            settingsRead = watcher.Settings().AbortLimit == 7;
            return false;
        });
        EXPECT_EQ(result, CMailWatcher::StartUpResult::Stopped);
        EXPECT_TRUE(settingsRead);
        EXPECT_TRUE(watcher.State().m_bCreating);
        EXPECT_EQ(watcher.DataFolder(), "");
        const std::size_t profileValues = m_profile.Count();
        // Having nothing to save counts as success, so the result is true. The unchanged number of
        // profile values and the absent data file show that nothing was written.
        EXPECT_TRUE(watcher.ShutDown());
        EXPECT_EQ(m_profile.Count(), profileValues);
        EXPECT_FALSE(CTestFiles::Exists(Folder() + "TarnwickData"));
    }
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    int steps = 0;
    // True on the first call only: a second call of the step would return false and end the
    // start-up as Stopped.
    ASSERT_EQ(watcher.StartUp([&] { return ++steps == 1; }), CMailWatcher::StartUpResult::Ready);
    EXPECT_EQ(steps, 1);
    CPopAccounts& account = *watcher.NewAccount();
    account.SetAccountName("Home");
    account.AddMessage(m_host);
    account.AddMessage(m_host);
    EXPECT_TRUE(watcher.ShutDown());
    EXPECT_TRUE(CTestFiles::Exists(watcher.DataFile()));
    EXPECT_TRUE(CTestFiles::Exists(watcher.DataFolder() + "Subject.flt"));
    EXPECT_TRUE(m_profile.Has("Settings", "StartDelay"));
    // The host's calls are not cleared in between, so this one call is the total of the stopped
    // and the finished watcher together.
    EXPECT_EQ(m_host.CountOf("ApplySpamSettings"), 1);

    CMailWatcher reloaded(m_host, m_profile, m_dialer, m_clock);
    // Starts at 1 to show that loading adds to the total instead of setting it: 1 + 2 saved
    // messages = 3.
    reloaded.State().m_nWaitingTotal = 1;
    ASSERT_EQ(reloaded.StartUp(), CMailWatcher::StartUpResult::Ready);
    ASSERT_EQ(reloaded.AccountCount(), 1);
    EXPECT_EQ(reloaded.AccountAt(0)->GetAccountName(), "Home");
    EXPECT_EQ(reloaded.State().m_nWaitingTotal, 3) << "each record read adds one";
}

TEST_F(WatcherStartUpTest, WithoutTheDialUpLibraryDialUpIsOffForTheRun) {
    // The first two fields are what the run starts from, the last two what must hold after
    // StartUp.
    struct Case {
        bool available;
        int storedUseDun;
        bool missing;
        int useDun;
    };
    const Case cases[] = {
        {.available = true, .storedUseDun = 1, .missing = false, .useDun = 1},
        {.available = true, .storedUseDun = 0, .missing = false, .useDun = 0},
        {.available = false, .storedUseDun = 1, .missing = true, .useDun = 0},
    };
    for (const Case& c : cases) {
        // Written again in each round, so no case depends on what the watcher before it left in
        // the profile.
        m_profile.WriteInt("Dun", "UseDun", c.storedUseDun);
        m_dialer.m_bAvailable = c.available;
        CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
        ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        EXPECT_EQ(watcher.DialRules().m_bRasMissing, c.missing) << c.available;
        EXPECT_EQ(watcher.Settings().UseDun, c.useDun) << c.available;
    }
}

TEST_F(WatcherStartUpTest, DamagedDataFileIsReportedAndStartUpGoesOn) {
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte. The temporary stream closes at the end of the statement, so the file is
    // complete before StartUp reads it.
    std::ofstream(Folder() + "TarnwickData", std::ios::binary) << std::string("\x05\0\0\0", 4);
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    EXPECT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::FilesReported);
    EXPECT_EQ(m_host.CountOf("ShowFileError " + Folder() + "TarnwickData"), 1);
    // FilesReported is no stop: the folder is set and the creating state is over, unlike after
    // Stopped.
    EXPECT_EQ(watcher.DataFolder(), Folder());
    EXPECT_FALSE(watcher.State().m_bCreating);
}

TEST_F(WatcherStartUpTest, FilesThatCannotBeReadAreReportedAndNeverSavedOver) {
    {
        // Writes good copies of the files first; its scope ends before any of them is made
        // unreadable.
        CMailWatcher first(m_host, m_profile, m_dialer, m_clock);
        ASSERT_EQ(first.StartUp(), CMailWatcher::StartUpResult::Ready);
        first.NewAccount()->SetAccountName("Home");
        first.Engine().NewRule(first.Engine().m_arrSubject)->m_strValue = "viagra";
        first.Engine().SetBlacklist("spam@example.org\r\n");
        ASSERT_TRUE(first.ShutDown());
    }
    const std::string files[] = {"TarnwickData", "Subject.flt", "BList.lst"};
    // A FIFO cannot be read as a file by anyone; a file of mode 000 by
    // anyone but root.
    std::vector<std::string> kinds = {"fifo"};
    // Root reads a file whatever its mode, so for root this kind would report nothing and the test
    // would fail.
    if (::geteuid() != 0)
        kinds.push_back("mode 000");
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        std::map<std::string, std::string> before;
        for (const std::string& name : files) {
            const std::string path = Folder() + name;
            // Must be read before the swap, as opening a FIFO for reading waits for a writer.
            before[name] = CTestFiles::Read(path);
            if (kind == "fifo") {
                ASSERT_EQ(std::rename(path.c_str(), (path + ".kept").c_str()), 0);
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            } else {
                ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            }
        }
        // Both kinds share one host, so without this the second round would also count the first
        // round's errors.
        m_host.ClearCalls();
        CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
        EXPECT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::FilesReported);
        for (const std::string& name : files)
            EXPECT_EQ(m_host.CountOf("ShowFileError " + Folder() + name + ": "), 1) << name;
        // Changes the records and the blacklist in memory, so a save that did go through would
        // show up as different file contents.
        watcher.NewAccount()->SetAccountName("Typed since");
        watcher.Engine().SetBlacklist("typed@example.org\r\n");

        // Every save leaves them alone, and says so once.
        EXPECT_FALSE(watcher.ShutDown());
        // Still fails, but adds no message: one from StartUp, one from the first ShutDown and none
        // from this make the 2 expected below.
        EXPECT_FALSE(watcher.ShutDown());
        for (const std::string& name : files) {
            const std::string path = Folder() + name;
            EXPECT_EQ(m_host.CountOf("ShowFileError " + path + ": "), 2) << name;
            if (kind == "fifo") {
                // lstat looks at the name itself. A save that put a new file in its place would
                // leave a regular file here instead of the FIFO.
                struct stat info {};
                EXPECT_EQ(::lstat(path.c_str(), &info), 0);
                EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
                std::remove(path.c_str());
                ASSERT_EQ(std::rename((path + ".kept").c_str(), path.c_str()), 0);
            } else {
                // Made readable again for the comparison that follows.
                ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            }
            EXPECT_EQ(CTestFiles::Read(path), before[name]) << name;
        }
        // The files that could be read were saved as usual.
        EXPECT_EQ(m_host.CountOf("ShowFileError " + Folder() + "Sender.flt"), 0);
    }
}

TEST_F(WatcherStartUpTest, StartUpRemovesTemporaryFilesLeftByACrash) {
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    ::chmod(Folder().c_str(), 0700);
    const std::string stale = Folder() + "TarnwickData.Ab12Cd";
    const std::string fresh = Folder() + "Subject.flt.Ef34Gh";
    for (const std::string& path : {stale, fresh})
        std::ofstream(path, std::ios::binary) << "half a save";
    // Sets access and modification time an hour back, well past the minute that protects a running
    // save. It has to follow the writing, which sets the time to now.
    timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
    EXPECT_FALSE(CTestFiles::Exists(stale));
    // Written within the last minute: a save may be running.
    EXPECT_TRUE(CTestFiles::Exists(fresh));
}

TEST_F(WatcherStartUpTest, ADataFolderOthersCanReadIsWarnedOf) {
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    // 0750 opens the folder to the group only and still warns; 0700 does not. chmod sets the exact
    // mode, whatever the umask gave the new directory.
    for (const mode_t mode : {0755, 0750, 0700}) {
        ASSERT_EQ(::chmod(Folder().c_str(), mode), 0);
        m_host.ClearCalls();
        CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
        // The warning does not change the result: StartUp is Ready for all three modes.
        ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
        EXPECT_EQ(m_host.CountOf("ShowMessage [Warning] Other users of this computer can read"),
                  mode == 0700 ? 0 : 1)
            << std::oct << mode;
    }
}

TEST_F(WatcherStartUpTest, ANewDataFolderIsPrivate) {
    // The folder is not created beforehand here, so its mode is the watcher's own choice.
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    ASSERT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::Ready);
    watcher.NewAccount()->SetAccountName("Home");
    ASSERT_TRUE(watcher.ShutDown());
    struct stat info {};
    ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {"TarnwickData", "Subject.flt", "BList.lst"}) {
        ASSERT_EQ(::stat((Folder() + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    EXPECT_EQ(m_host.CountOf("ShowMessage"), 0);
}

// The passwords a login holds for a moment must not end up in a core dump:
// once the core is made, the process is no longer dumpable. A child process
// shows it, as the test process itself may have made a core already.
TEST_F(WatcherStartUpTest, TheCoreKeepsThePasswordsOutOfCoreDumps) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        // Has to be 1, or the 0 read later would not prove that the watcher changed it.
        const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        { CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock); }
        // Asked after the watcher is destroyed: constructing it is enough, without StartUp, and
        // the setting outlives it.
        const int after = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        ::_exit(before == 1 && after == 0 ? 0 : 10 + before * 2 + after);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only before 1 and after 0 exits with 0. Still dumpable afterwards gives 10 + 2 * 1 + 1 = 13,
    // and not dumpable from the start gives 10.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + 2 * dumpable before + dumpable after";
}

} // namespace
