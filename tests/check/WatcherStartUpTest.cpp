// The core's share of start-up and shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "CCheckFixture.h"
#include "records/CPopAccounts.h"

namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class WatcherStartUpTest : public testing::Test {
protected:
    void SetUp() override {
        // A data home of this test's own, also when one process runs them all.
        static const std::string base = std::getenv("XDG_DATA_HOME");
        m_strDataHome = base + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_strDataHome.c_str(), 0700);
        ::setenv("XDG_DATA_HOME", m_strDataHome.c_str(), 1);
    }
    std::string Folder() const { return m_strDataHome + "/Osterlund/Tarnwick/"; }

    std::string m_strDataHome;
    CRecordingHost m_host;
    CMemoryProfileStore m_profile;
    CScriptedDialer m_dialer;
    CFakeClock m_clock;
};

TEST_F(WatcherStartUpTest, StartUpLoadsSettingsDataAndFiltersFromTheDataFolder) {
    m_profile.WriteInt("View", "AbortLimit", 7);
    m_profile.WriteInt("Settings", "StartDelay", 0);
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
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
    EXPECT_TRUE(m_host.Calls().empty());
}

TEST_F(WatcherStartUpTest, ShutDownSavesOnlyAfterStartUpFinished) {
    {
        // The front end's step between the settings and the files ends the program.
        CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
        bool settingsRead = false;
        m_profile.WriteInt("View", "AbortLimit", 7);
        const auto result = watcher.StartUp([&] {
            settingsRead = watcher.Settings().AbortLimit == 7;
            return false;
        });
        EXPECT_EQ(result, CMailWatcher::StartUpResult::Stopped);
        EXPECT_TRUE(settingsRead);
        EXPECT_TRUE(watcher.State().m_bCreating);
        EXPECT_EQ(watcher.DataFolder(), "");
        const std::size_t profileValues = m_profile.Count();
        EXPECT_TRUE(watcher.ShutDown());
        EXPECT_EQ(m_profile.Count(), profileValues);
        EXPECT_FALSE(FileExists(Folder() + "TarnwickData"));
    }
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    int steps = 0;
    ASSERT_EQ(watcher.StartUp([&] { return ++steps == 1; }), CMailWatcher::StartUpResult::Ready);
    EXPECT_EQ(steps, 1);
    CPopAccounts& account = *watcher.NewAccount();
    account.SetAccountName("Home");
    account.AddMessage(m_host);
    account.AddMessage(m_host);
    EXPECT_TRUE(watcher.ShutDown());
    EXPECT_TRUE(FileExists(watcher.DataFile()));
    EXPECT_TRUE(FileExists(watcher.DataFolder() + "Subject.flt"));
    EXPECT_TRUE(m_profile.Has("Settings", "StartDelay"));
    EXPECT_EQ(m_host.CountOf("ApplySpamSettings"), 1);

    CMailWatcher reloaded(m_host, m_profile, m_dialer, m_clock);
    reloaded.State().m_nWaitingTotal = 1;
    ASSERT_EQ(reloaded.StartUp(), CMailWatcher::StartUpResult::Ready);
    ASSERT_EQ(reloaded.AccountCount(), 1);
    EXPECT_EQ(reloaded.AccountAt(0)->GetAccountName(), "Home");
    EXPECT_EQ(reloaded.State().m_nWaitingTotal, 3) << "each record read adds one";
}

TEST_F(WatcherStartUpTest, WithoutTheDialUpLibraryDialUpIsOffForTheRun) {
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
    std::ofstream(Folder() + "TarnwickData", std::ios::binary) << std::string("\x05\0\0\0", 4);
    CMailWatcher watcher(m_host, m_profile, m_dialer, m_clock);
    EXPECT_EQ(watcher.StartUp(), CMailWatcher::StartUpResult::FilesReported);
    EXPECT_EQ(m_host.CountOf("ShowFileError " + Folder() + "TarnwickData"), 1);
    EXPECT_EQ(watcher.DataFolder(), Folder());
    EXPECT_FALSE(watcher.State().m_bCreating);
}

} // namespace
