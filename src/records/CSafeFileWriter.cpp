#include "CSafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CSafeFile.h"

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Up to `size` bytes of the file from `offset`; fewer only at its end.
ssize_t ReadAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

CSafeFileWriter::CSafeFileWriter(const std::string& path, bool compare)
    : m_strTarget(CSafeFile::WriteTarget(path)) {
    if (!compare)
        return;
    const int fd = ::open(m_strTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_fdTarget = fd;
        m_target = info;
    } else if (fd >= 0)
        ::close(fd);
}

CSafeFileWriter::~CSafeFileWriter() {
    Discard();
}

void CSafeFileWriter::Discard() {
    if (m_fdTarget >= 0)
        ::close(m_fdTarget);
    m_fdTarget = -1;
    if (m_fdTemp >= 0) {
        ::close(m_fdTemp);
        ::unlink(m_strTemp.c_str());
    }
    m_fdTemp = -1;
    if (m_fdWritten >= 0)
        ::close(m_fdWritten);
    m_fdWritten = -1;
    m_strRead = std::string();
}

int CSafeFileWriter::TakeWrittenFile() {
    const int fd = m_fdWritten;
    m_fdWritten = -1;
    return fd;
}

bool CSafeFileWriter::Fail() {
    if (!m_bFailed)
        m_strError = CSafeFile::ErrorText(errno);
    m_bFailed = true;
    Discard();
    return false;
}

bool CSafeFileWriter::SameAsTarget(std::string_view bytes) {
    if (m_fdTarget < 0)
        return false;
    m_strRead.resize(bytes.size());
    const ssize_t n = ReadAt(m_fdTarget, m_strRead.data(), bytes.size(), m_nSame);
    return n == static_cast<ssize_t>(bytes.size()) && std::string_view(m_strRead) == bytes;
}

bool CSafeFileWriter::StartWriting() {
    m_strTemp = m_strTarget + ".XXXXXX";
    m_fdTemp = ::mkstemp(m_strTemp.data());
    if (m_fdTemp < 0)
        return Fail();
    // A descriptor of our own for reading what is written, taken now while
    // only this writer knows the name, and checked to be the same file.
    struct stat temp {};
    struct stat reading {};
    m_fdWritten = ::open(m_strTemp.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fdWritten >= 0 && (::fstat(m_fdTemp, &temp) != 0 || ::fstat(m_fdWritten, &reading) != 0 ||
                             temp.st_dev != reading.st_dev || temp.st_ino != reading.st_ino)) {
        ::close(m_fdWritten);
        m_fdWritten = -1;
    }
    // mkstemp creates 0600, which a new file keeps; a file that is there
    // keeps the permission bits its owner gave it.
    struct stat existing {};
    if (m_fdTarget >= 0 && ::fstat(m_fdTarget, &existing) == 0)
        ::fchmod(m_fdTemp, existing.st_mode & 07777);
    // The bytes that matched are the target's: copied from it, in pieces.
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(m_nSame, 1 << 20)), '\0');
    for (std::uint64_t copied = 0; copied < m_nSame;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), m_nSame - copied));
        const ssize_t n = ReadAt(m_fdTarget, piece.data(), want, copied);
        if (n != static_cast<ssize_t>(want)) {
            if (n >= 0)
                errno = EIO; // the target shrank while it was compared
            return Fail();
        }
        if (!WriteAll(m_fdTemp, piece.data(), want))
            return Fail();
        copied += want;
    }
    // The target stays open: kept stretches are copied from it.
    return true;
}

bool CSafeFileWriter::Append(std::string_view bytes) {
    if (m_bFailed || m_bDone)
        return false;
    if (m_fdTemp < 0) {
        if (SameAsTarget(bytes)) {
            m_nSame += bytes.size();
            m_nPosition += bytes.size();
            return true;
        }
        if (!StartWriting())
            return false;
    }
    m_nPosition += bytes.size();
    return WriteAll(m_fdTemp, bytes.data(), bytes.size()) || Fail();
}

bool CSafeFileWriter::Append(std::string_view bytes,
                             const std::vector<CArchiveWriter::Kept>& kept) {
    if (kept.empty())
        return Append(bytes);
    if (m_bFailed || m_bDone)
        return false;
    std::uint64_t total = bytes.size();
    for (const CArchiveWriter::Kept& stretch : kept)
        total += stretch.length;
    const std::uint64_t keptEnd = kept.back().at + (total - bytes.size());
    // The target's bytes over the whole stretch, read at once: the kept
    // ones come from them, the others are compared with them. Only what
    // follows the last kept stretch may lie past the target's end.
    m_strRead.resize(static_cast<std::size_t>(total));
    const ssize_t n =
        m_fdTarget < 0 ? -1 : ReadAt(m_fdTarget, m_strRead.data(), total, m_nPosition);
    if (n < 0 || static_cast<std::uint64_t>(n) < keptEnd) {
        if (n >= 0 || m_fdTarget < 0)
            errno = EIO; // the target shrank under us
        return Fail();
    }
    const std::uint64_t held = static_cast<std::uint64_t>(n);
    // Walks the piece: `visit(bytes part, place in m_strRead)` for each part
    // between the kept stretches; false as soon as a visit is.
    auto parts = [&](auto visit) {
        std::size_t from = 0;
        std::uint64_t place = 0;
        for (const CArchiveWriter::Kept& stretch : kept) {
            if (!visit(bytes.substr(from, stretch.at - from), place))
                return false;
            place += stretch.at - from + stretch.length;
            from = stretch.at;
        }
        return visit(bytes.substr(from), place);
    };
    if (m_fdTemp < 0) {
        const bool same = held == total && parts([&](std::string_view part, std::uint64_t place) {
                              return std::string_view(m_strRead).substr(
                                         static_cast<std::size_t>(place), part.size()) == part;
                          });
        if (same) {
            m_nSame += total;
            m_nPosition += total;
            return true;
        }
        if (!StartWriting())
            return false;
    }
    parts([&](std::string_view part, std::uint64_t place) {
        std::copy(part.begin(), part.end(), m_strRead.begin() + static_cast<std::ptrdiff_t>(place));
        return true;
    });
    m_nPosition += total;
    return WriteAll(m_fdTemp, m_strRead.data(), m_strRead.size()) || Fail();
}

bool CSafeFileWriter::Finish(bool& written) {
    written = false;
    if (m_bFailed || m_bDone)
        return false;
    m_bDone = true;
    if (m_fdTemp < 0) {
        // Every byte matched: the target holds them all unless it goes on.
        char extra = 0;
        if (m_fdTarget >= 0 && ReadAt(m_fdTarget, &extra, 1, m_nSame) == 0) {
            Discard();
            return true;
        }
        if (!StartWriting())
            return false;
    }
    if (::fsync(m_fdTemp) != 0)
        return Fail();
    const int fd = m_fdTemp;
    m_fdTemp = -1;
    if (::close(fd) != 0 || ::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        m_strError = CSafeFile::ErrorText(errno);
        m_bFailed = true;
        ::unlink(m_strTemp.c_str());
        Discard();
        return false;
    }
    if (m_fdTarget >= 0)
        ::close(m_fdTarget);
    m_fdTarget = -1;
    m_strRead = std::string();
    // Make the rename itself durable.
    const int dir = ::open(FolderOf(m_strTarget).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    written = true;
    return true;
}
