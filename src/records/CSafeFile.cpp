/*
 * Replaces files so that an interrupted write leaves the old contents in place, and reads regular
 * files in pieces. Write resolves symbolic links, fills a temporary file beside the target, syncs
 * it and renames it over the target; Read gathers what ReadPieces hands out. An interrupted Write
 * can leave its temporary behind, and RemoveStaleTemporaries later finds it by its name.
 */
#include "CSafeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string SystemError() {
    return CSafeFile::ErrorText(errno);
}

std::string FolderOf(const std::string& path) {
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// NAME.XXXXXX with NAME one of `names` and six letters or digits, as
// mkstemp makes them.
bool IsTemporaryOf(const std::string& file, const std::vector<std::string>& names) {
    constexpr std::size_t kSuffix = 7; // the dot and six characters
    // For "mail.dat.a1B2c3", 15 characters long, the dot must be at 15 - 7 = 8, which leaves
    // "mail.dat" to look up.
    if (file.size() <= kSuffix || file[file.size() - kSuffix] != '.')
        return false;
    for (std::size_t i = file.size() - kSuffix + 1; i < file.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(file[i])))
            return false;
    const std::string base = file.substr(0, file.size() - kSuffix);
    return std::find(names.begin(), names.end(), base) != names.end();
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    // write() may take fewer bytes than asked, so each round goes on from `done`; a call
    // interrupted by a signal is repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string CSafeFile::ErrorText(int error) {
    // The system's "File too large" does not say that the limit is the
    // session's, not the disk's.
    if (error == EFBIG)
        return "File too large: it would pass the file-size limit of this session (ulimit -f)";
    return std::strerror(error);
}

void CSafeFile::IgnoreFileSizeSignal() {
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
    // process, and ErrorText can report it.
    std::signal(SIGXFSZ, SIG_IGN);
}

// Write renames over the path returned here; without this step the rename would replace a symbolic
// link instead of the file it points to.
std::string CSafeFile::WriteTarget(const std::string& path) {
    std::string target = path;
    // The bound ends a circle of links, such as a to b and back to a.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        // One byte more than the reported length: a result that fills the buffer may have been cut
        // short and is not followed. A reported size of 0 gets room for 255.
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return target;
        link.resize(static_cast<std::size_t>(n));
        // A relative link counts from the folder of the link: /a/b/data pointing to ../c/data
        // becomes /a/b/../c/data.
        target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
    }
    return target;
}

bool CSafeFile::Write(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string target = WriteTarget(path);
    // Made in the target's own folder because rename() cannot cross file systems. mkstemp writes
    // the name it chose back into `temp`.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = SystemError();
        return false;
    }
    // mkstemp creates 0600, which a new file keeps; a file that is there
    // keeps the permission bits its owner gave it.
    struct stat existing {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    // Synced before the rename; otherwise the new name could reach the disk ahead of the bytes,
    // and a crash would leave a short file.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // Taken before close and unlink, which may change errno.
        error = SystemError();
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // close() can still report a failed write, so it must succeed before the old file is replaced.
    if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        error = SystemError();
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so trouble with syncing the folder does not make the write
    // fail.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool CSafeFile::Read(const std::string& path, std::string& bytes, std::string& error) {
    // What the caller holds stays as it is when the file cannot be read.
    std::string read;
    std::uint64_t size = 0;
    if (!ReadPieces(
            path, size,
            [&](std::string_view piece) {
                // ReadPieces sets `size` before the first piece. It only saves regrowing; a file
                // that turns out longer is still read to its end.
                if (read.empty())
                    read.reserve(static_cast<std::size_t>(size));
                read.append(piece);
                return true;
            },
            error))
        return false;
    bytes = std::move(read);
    return true;
}

bool CSafeFile::ReadPieces(const std::string& path, std::uint64_t& size,
                           const std::function<bool(std::string_view piece)>& take,
                           std::string& error) {
    // Opening a FIFO would wait for a writer: O_NONBLOCK opens it at once,
    // and the type test below refuses it before any read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = SystemError();
        return false;
    }
    // Closed however the read ends, also when the memory for the bytes runs
    // out and the program goes on.
    const struct CCloser {
        int fd;
        ~CCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "not a regular file";
        return false;
    }
    size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = SystemError();
            return false;
        }
        // End of file and a `take` that returns false both end the loop with success. The piece
        // points into the buffer, which the next read overwrites, so `take` must copy what it
        // keeps.
        if (n == 0 || !take(std::string_view(buffer, static_cast<std::size_t>(n))))
            break;
    }
    return true;
}

bool CSafeFile::Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool CSafeFile::IsMissing(const std::string& path) {
    struct stat info {};
    // ENOTDIR means that a parent in the path is not a folder. Other errors, such as denied
    // access, do not count as missing, so Exists and IsMissing can both be false.
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

int CSafeFile::RemoveStaleTemporaries(const std::string& folder,
                                      const std::vector<std::string>& names, int minAgeSeconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryOf(name, names))
            continue;
        // Joined without a separator, so `folder` has to end with a slash.
        const std::string path = folder + name;
        struct stat info {};
        // lstat keeps a link of a fitting name from being followed. The age limit spares a
        // temporary that a running Write may still be filling: with 60, one aged 60 seconds stays
        // and one of 61 goes.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::getuid() || now - info.st_mtime <= minAgeSeconds)
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool CSafeFile::MoveAside(const std::string& path, std::string& error) {
    const std::string aside = path + ".damaged";
    // rename() replaces an earlier ".damaged" file, so the latest one is kept.
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        error = SystemError();
        return false;
    }
    return true;
}
