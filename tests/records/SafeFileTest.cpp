// Crash-safe writes through links with the file's mode kept, reads of
// regular files only, and the clean-up of temporary files left by a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CSafeFile.h"
#include "records/CSafeFileWriter.h"

namespace {

// A new empty folder (ending with '/') under the test's data home.
std::string NewFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string pattern = std::string(data ? data : "/tmp") + "/safe-XXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

// Sets the file's modification time `seconds` into the past.
void Age(const std::string& path, int seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(SafeFile, WritesThroughALinkAndKeepsTheLink) {
    const std::string folder = NewFolder();
    const std::string elsewhere = NewFolder();
    CTestFiles::Write(elsewhere + "TarnwickData", "old");
    // One relative link, leading to an absolute one.
    ASSERT_EQ(::symlink((elsewhere + "TarnwickData").c_str(), (folder + "hop").c_str()), 0);
    ASSERT_EQ(::symlink("hop", (folder + "TarnwickData").c_str()), 0);
    std::string error;
    ASSERT_TRUE(CSafeFile::Write(folder + "TarnwickData", "new", error)) << error;
    EXPECT_TRUE(S_ISLNK(ModeOf(folder + "TarnwickData")));
    EXPECT_TRUE(S_ISLNK(ModeOf(folder + "hop")));
    EXPECT_EQ(CTestFiles::Read(elsewhere + "TarnwickData"), "new");
    // The temporary file was made next to the target, not next to the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere), {}), 1);
}

TEST(SafeFile, KeepsTheModeOfAFileAndMakesNewOnesPrivate) {
    const std::string folder = NewFolder();
    const mode_t mask = ::umask(0022);
    CTestFiles::Write(folder + "Subject.flt", "old");
    ASSERT_EQ(::chmod((folder + "Subject.flt").c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(CSafeFile::Write(folder + "Subject.flt", "new", error)) << error;
    ASSERT_TRUE(CSafeFile::Write(folder + "BList.lst", "new", error)) << error;
    ::umask(mask);
    EXPECT_EQ(ModeOf(folder + "Subject.flt") & 07777, 0640u);
    EXPECT_EQ(ModeOf(folder + "BList.lst") & 07777, 0600u);
}

TEST(SafeFile, ReadsRegularFilesOnly) {
    const std::string folder = NewFolder();
    ASSERT_EQ(::mkfifo((folder + "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "zero").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "folder").c_str(), 0700), 0);
    for (const char* name : {"fifo", "zero", "folder"}) {
        SCOPED_TRACE(name);
        std::string bytes = "untouched", error;
        // A FIFO without a writer would block an open without O_NONBLOCK,
        // and /dev/zero would fill memory: both are refused at once.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(CSafeFile::Read(folder + name, bytes, error));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(bytes, "untouched");
        EXPECT_FALSE(CSafeFile::IsMissing(folder + name));
    }
    EXPECT_TRUE(CSafeFile::IsMissing(folder + "nothing"));
    EXPECT_TRUE(CSafeFile::IsMissing(folder + "nothing/below"));
}

TEST(SafeFile, RemovesOnlyStaleTemporariesOfItsOwnFiles) {
    const std::string folder = NewFolder();
    const char* stale[] = {"TarnwickData.a1B2c3", "BList.lst.XyZ789"};
    const char* kept[] = {
        "TarnwickData",         // the file itself
        "TarnwickData.fresh1",  // a save may be writing it right now
        "TarnwickData.damaged", // not six letters or digits
        "Other.txt.a1B2c3",     // not one of the names
        "TarnwickData.ab-123",  // not letters or digits
        "TarnwickDataXa1B2c3",  // no dot
        "Subject.flt.link01",   // a link, not a regular file
        "Subject.flt.fold01",   // a folder
    };
    for (const char* name : stale) {
        CTestFiles::Write(folder + name, "left by a crash");
        Age(folder + name, 3600);
    }
    for (const char* name : kept) {
        const std::string path = folder + name;
        if (std::string(name) == "Subject.flt.link01")
            ASSERT_EQ(::symlink("TarnwickData", path.c_str()), 0);
        else if (std::string(name) == "Subject.flt.fold01")
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else
            CTestFiles::Write(path, "keep");
        if (std::string(name) != "TarnwickData.fresh1")
            Age(path, 3600);
    }
    EXPECT_EQ(
        CSafeFile::RemoveStaleTemporaries(folder, {"TarnwickData", "BList.lst", "Subject.flt"}, 60),
        2);
    for (const char* name : stale)
        EXPECT_TRUE(CSafeFile::IsMissing(folder + name)) << name;
    for (const char* name : kept)
        EXPECT_FALSE(CSafeFile::IsMissing(folder + name)) << name;
}

TEST(SafeFile, AWriteInPiecesReplacesTheFileOnlyWhenItsBytesDiffer) {
    // Several pieces of the sizes a save hands on, and bytes that differ
    // from one piece to the next.
    std::string bytes(3 << 20, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4099)
        bytes[i] = static_cast<char>('a' + i % 26);
    auto changed = [&](std::size_t at) {
        std::string b = bytes;
        b[at] = '#';
        return b;
    };
    struct Case {
        const char* label;
        bool present; // a file there before
        std::string before;
        bool written;
    };
    const Case cases[] = {
        {"same bytes", true, bytes, false},
        {"first byte differs", true, changed(0), true},
        {"a byte in a later piece differs", true, changed(bytes.size() / 2), true},
        {"last byte differs", true, changed(bytes.size() - 1), true},
        {"the file is shorter", true, bytes.substr(0, bytes.size() - 7), true},
        {"the file is longer", true, bytes + "tail", true},
        {"no file", false, "", true},
    };
    const std::string folder = NewFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder + "data";
        ::unlink(path.c_str());
        struct stat before {};
        if (c.present) {
            CTestFiles::Write(path, c.before);
            ::chmod(path.c_str(), 0640);
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
        }
        CSafeFileWriter writer(path);
        for (std::size_t at = 0; at < bytes.size(); at += 1 << 20)
            ASSERT_TRUE(writer.Append(std::string_view(bytes).substr(at, 1 << 20)));
        bool written = false;
        ASSERT_TRUE(writer.Finish(written)) << writer.Error();
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(CTestFiles::Read(path), bytes);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.present && !c.written) << "replaced or not";
        EXPECT_EQ(after.st_mode & 07777, c.present ? 0640u : 0600u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file is left";
    }

    // Without comparing, the file is replaced even when it holds the bytes;
    // an unfinished write leaves the old file whole and no temporary file.
    const std::string path = folder + "data";
    {
        CSafeFileWriter writer(path, false);
        ASSERT_TRUE(writer.Append(bytes));
        bool written = false;
        ASSERT_TRUE(writer.Finish(written));
        EXPECT_TRUE(written);
    }
    {
        CSafeFileWriter unfinished(path);
        ASSERT_TRUE(unfinished.Append("different"));
    }
    EXPECT_EQ(CTestFiles::Read(path), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SafeFile, StretchesTheTargetHoldsAreTakenFromItNotCompared) {
    // Pieces with kept stretches: `pieces` are appended in order, each with
    // its bytes and the stretches the target holds at that place.
    const std::string target = "0123456789ABCDEF";
    struct Piece {
        std::string bytes;
        std::vector<CArchiveWriter::Kept> kept;
    };
    struct Case {
        const char* label;
        std::string before; // the target
        std::vector<Piece> pieces;
        bool ok;
        bool written;
        std::string after;
    };
    const Case cases[] = {
        {"equal around the stretch", target, {{"0123ABCDEF", {{4, 6}}}}, true, false, target},
        {"two stretches", target, {{"01ABCDEF", {{2, 4}, {2, 4}}}}, true, false, target},
        {"a byte differs before it",
         target,
         {{"X123ABCDEF", {{4, 6}}}},
         true,
         true,
         "X123456789ABCDEF"},
        {"a byte differs after it",
         target,
         {{"0123ABCDEX", {{4, 6}}}},
         true,
         true,
         "0123456789ABCDEX"},
        {"more bytes after it than the target has",
         target,
         {{"0123ABCDEFtail", {{4, 6}}}},
         true,
         true,
         target + "tail"},
        {"a stretch while writing",
         target,
         {{"X123", {}}, {"ABCDEF", {{0, 6}}}},
         true,
         true,
         "X123456789ABCDEF"},
        {"a stretch past the target's end",
         "01234",
         {{"0123ABCDEF", {{4, 6}}}},
         false,
         false,
         "01234"},
    };
    const std::string folder = NewFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder + "data";
        CTestFiles::Write(path, c.before);
        bool ok = true;
        bool written = false;
        {
            CSafeFileWriter writer(path);
            ASSERT_NE(writer.Target(), nullptr);
            for (const Piece& piece : c.pieces)
                ok = ok && writer.Append(piece.bytes, piece.kept);
            ok = ok && writer.Finish(written);
            if (!c.ok) {
                EXPECT_FALSE(writer.Error().empty());
            }
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(CTestFiles::Read(path), c.after);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file is left";
    }
}
