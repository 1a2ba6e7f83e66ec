#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whole-file reads and crash-safe whole-file writes.
//
// Write puts the bytes into a temporary file (the target's name followed by a
// dot and six letters or digits) in the target's folder, flushes it to disk
// and renames it over the target, so a failed or interrupted save leaves the
// previous file whole. A target that is a symbolic link is written through
// the link: the file it leads to is replaced and the link stays. An existing
// file keeps its permission bits; a new one is made readable and writable by
// the user alone (0600).
//
// Read takes regular files only (a FIFO, a device or a folder is refused
// without being read). Both return false on failure with a one-line reason
// (the system's error text) in `error`.
class CSafeFile {
public:
    static bool Write(const std::string& path, const std::string& bytes, std::string& error);
    static bool Read(const std::string& path, std::string& bytes, std::string& error);
    // Read in pieces of at most 64 KB, for files that need not be held
    // whole: `size` is set to the file's size before the first piece, and
    // the reading stops early (with true) when `take` returns false.
    static bool ReadPieces(const std::string& path, std::uint64_t& size,
                           const std::function<bool(std::string_view piece)>& take,
                           std::string& error);
    static bool Exists(const std::string& path);
    // True only when nothing is there (ENOENT or ENOTDIR). A file that cannot
    // be looked at (a folder without search permission) is not missing.
    static bool IsMissing(const std::string& path);
    // Moves a damaged file aside as path + ".damaged", replacing an older one.
    static bool MoveAside(const std::string& path, std::string& error);
    // Removes the temporary files that saves of the named files in `folder`
    // (ending with '/') left behind when they were interrupted: regular files
    // of this user named NAME.XXXXXX, last written more than `minAgeSeconds`
    // ago, so that a save running at this moment keeps its own. Returns the
    // number removed.
    static int RemoveStaleTemporaries(const std::string& folder,
                                      const std::vector<std::string>& names, int minAgeSeconds);
    // The path a write of `path` replaces: `path` itself, or the end of its
    // chain of symbolic links (at most 40 of them).
    static std::string WriteTarget(const std::string& path);
    // A write past the file-size limit (ulimit -f) would kill the program
    // with SIGXFSZ before any message; with the signal ignored it fails with
    // EFBIG, and the save is reported like one on a full disk, the old file
    // kept. Both programs call this first thing.
    static void IgnoreFileSizeSignal();
    // The one-line text of a system error number for a file's failure, as
    // every writer of files reports it.
    static std::string ErrorText(int error);
};
