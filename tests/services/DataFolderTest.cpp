/*
 * Checks where CDataFolder places its folder, which permissions it gives, and what it reports when
 * it cannot create it. The tests steer it through XDG_DATA_HOME and HOME and through what they put
 * on disk first, then call Open and look at the paths and modes. Both variables must be set before
 * the tests run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "services/CDataFolder.h"

namespace {

// Keeps the permission bits together with set-user-ID, set-group-ID and sticky, and drops the file
// type. A failed stat gives 0, which matches none of the modes expected below.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Sets or clears XDG_DATA_HOME for one case and puts the test's value back.
class CDataHome {
public:
    // The old value is copied into m_strSaved before the body changes the environment, because
    // setenv may invalidate the pointer that getenv returned.
    explicit CDataHome(const char* value) : m_strSaved(std::getenv("XDG_DATA_HOME")) {
        if (value)
            ::setenv("XDG_DATA_HOME", value, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    ~CDataHome() { ::setenv("XDG_DATA_HOME", m_strSaved.c_str(), 1); }

private:
    std::string m_strSaved;
};

} // namespace

TEST(DataFolder, FollowsTheDataHomeAndCreatesPrivateFolders) {
    const std::string home = std::getenv("HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    struct Case {
        const char* dataHome; // nullptr: unset
        std::string folder;
    };
    // A relative or an empty value counts like an unset one: the folder then falls back to
    // .local/share under HOME.
    const Case cases[] = {
        {data.c_str(), data + "/Osterlund/Tarnwick/"},
        {nullptr, home + "/.local/share/Osterlund/Tarnwick/"},
        {"relative/path", home + "/.local/share/Osterlund/Tarnwick/"},
        {"", home + "/.local/share/Osterlund/Tarnwick/"},
    };
    for (const Case& c : cases) {
        CDataHome scope(c.dataHome);
        EXPECT_EQ(CDataFolder::FolderPath(), c.folder);
        CDataFolder folder;
        std::string error;
        ASSERT_TRUE(folder.Open(error)) << error;
        EXPECT_EQ(folder.Folder(), c.folder);
        EXPECT_EQ(folder.DataFile(), c.folder + "TarnwickData");
        EXPECT_EQ(ModeOf(c.folder), 0700u) << c.folder;
        // Cutting the last 9 characters, "Tarnwick/", leaves the parent folder, which must be
        // private as well.
        EXPECT_EQ(ModeOf(c.folder.substr(0, c.folder.size() - 9)), 0700u) << c.folder;
    }
}

TEST(DataFolder, AnExistingFolderIsUsedAsItIs) {
    const std::string base = std::string(std::getenv("XDG_DATA_HOME")) + "/Osterlund";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((base + "/Tarnwick").c_str(), 0750), 0);
    // The umask can take bits away from mkdir's mode, so chmod sets exactly 0750 for the
    // comparison below.
    ASSERT_EQ(::chmod((base + "/Tarnwick").c_str(), 0750), 0);
    CDataFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Open(error)) << error;
    EXPECT_EQ(ModeOf(base + "/Tarnwick"), 0750u);
}

TEST(DataFolder, AFileInTheWayIsReported) {
    const std::string base = std::string(std::getenv("XDG_DATA_HOME")) + "/Osterlund";
    // A regular file takes the name of the parent folder, so no folder can be made beneath it.
    FILE* blocker = std::fopen(base.c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    CDataFolder folder;
    std::string error;
    EXPECT_FALSE(folder.Open(error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(folder.DataFile().empty());
}
