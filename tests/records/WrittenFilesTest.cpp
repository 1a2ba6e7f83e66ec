/*
 * Checks when CWrittenFiles writes to disk and when it leaves the file alone. Write compares the
 * wanted text and the file on disk with what it remembers from its last write or from NoteRead,
 * and replaces the file only if one of them differs. The tests tell the two outcomes apart by
 * inode, or by reading the content back after another program has changed the file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CSafeFile.h"
#include "records/CWrittenFiles.h"

namespace {

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    // Zero stands for a path that can't be examined, so two missing files would compare equal;
    // call this only after a write that succeeded.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// A crash-safe write replaces the file by a new one (a new inode), so the
// inode tells whether a save really wrote.
TEST(WrittenFiles, AnUnchangedFileIsNotWrittenAgain) {
    const std::string path = TempDataPath();
    CWrittenFiles files;
    std::string error;
    ASSERT_TRUE(files.Write(path, "rules", error)) << error;
    const ino_t first = InodeOf(path);
    ASSERT_TRUE(files.Write(path, "rules", error));
    EXPECT_EQ(InodeOf(path), first);
    ASSERT_TRUE(files.Write(path, "other rules", error));
    EXPECT_NE(InodeOf(path), first);
    EXPECT_EQ(CTestFiles::Read(path), "other rules");
}

TEST(WrittenFiles, AFileChangedOrRemovedBySomeoneElseIsWrittenAgain) {
    struct Case {
        const char* what;
        void (*meddle)(const std::string& path);
    };
    const Case cases[] = {
        {"removed", [](const std::string& path) { ::unlink(path.c_str()); }},
        {"replaced",
         [](const std::string& path) {
             std::string error;
             CSafeFile::Write(path, "someone else", error);
         }},
        {"rewritten in place, same size",
         [](const std::string& path) {
             // Mode "r+" neither truncates nor replaces the file, and "RULES" is five bytes like
             // "rules", so inode and size stay the same and only the content and times can give
             // the change away.
             FILE* file = std::fopen(path.c_str(), "r+");
             std::fputs("RULES", file);
             std::fclose(file);
             // A different modification time even on a coarse clock.
             timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = TempDataPath();
        CWrittenFiles files;
        std::string error;
        ASSERT_TRUE(files.Write(path, "rules", error)) << c.what;
        c.meddle(path);
        ASSERT_TRUE(files.Write(path, "rules", error)) << c.what;
        EXPECT_EQ(CTestFiles::Read(path), "rules") << c.what;
    }
}

TEST(WrittenFiles, WhatWasReadCountsAsWritten) {
    const std::string path = TempDataPath();
    std::string error;
    ASSERT_TRUE(CSafeFile::Write(path, "loaded", error));
    const ino_t first = InodeOf(path);
    CWrittenFiles files;
    files.NoteRead(path, "loaded");
    ASSERT_TRUE(files.Write(path, "loaded", error));
    EXPECT_EQ(InodeOf(path), first);
    // Forget drops what was noted for the path, so the same text that was skipped just above is
    // now written to a new inode.
    files.Forget(path);
    ASSERT_TRUE(files.Write(path, "loaded", error));
    EXPECT_NE(InodeOf(path), first);
}
