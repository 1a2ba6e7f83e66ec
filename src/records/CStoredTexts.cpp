/*
 * Serves byte ranges of one open file and refuses them once its size or modification time differs
 * from what Adopt noted. Read checks the bounds, then the file, reads, and checks the file again.
 * ReadInOrder answers short texts from a read-ahead buffer and hands long ones to Read. That
 * buffer changes even in const calls and has no lock, so calls that use it must not overlap on one
 * object.
 */
#include "CStoredTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A save reads the texts it streams in pieces of this size.
constexpr std::size_t kReadAhead = 1 << 20;

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads exactly `size` bytes at `offset`; false on an error or an early end.
bool ReadExactly(int fd, char* data, std::size_t size, std::uint64_t offset, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file, which sets no errno, hence the fixed text.
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "the file ends too early";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::shared_ptr<CStoredTexts> CStoredTexts::Adopt(int fd, const std::string& path) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    // From here the object owns `fd`, and its destructor closes it.
    std::shared_ptr<CStoredTexts> texts(new CStoredTexts(fd, path));
    texts->m_nDevice = static_cast<std::uint64_t>(info.st_dev);
    texts->m_nInode = static_cast<std::uint64_t>(info.st_ino);
    texts->m_nSize = static_cast<std::uint64_t>(info.st_size);
    texts->m_mtime = info.st_mtim;
    return texts;
}

CStoredTexts::~CStoredTexts() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CStoredTexts::Unchanged(std::string& error) const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) != m_nSize || !SameTime(info.st_mtim, m_mtime)) {
        error = "the file was changed by another program";
        return false;
    }
    return true;
}

bool CStoredTexts::IsUnchangedFile(const struct stat& info) const {
    std::string error;
    // `info` may have been taken earlier, so the open descriptor is looked at afresh as well.
    return static_cast<std::uint64_t>(info.st_dev) == m_nDevice &&
           static_cast<std::uint64_t>(info.st_ino) == m_nInode &&
           static_cast<std::uint64_t>(info.st_size) == m_nSize && SameTime(info.st_mtim, m_mtime) &&
           Unchanged(error);
}

bool CStoredTexts::Inside(std::uint64_t offset, std::uint32_t length, std::string& error) const {
    // Subtracting after the first test avoids a sum that could wrap. With a size of 100, offset 90
    // and length 20 fail because 20 > 10.
    if (offset > m_nSize || length > m_nSize - offset) {
        error = "the file ends too early";
        return false;
    }
    return true;
}

bool CStoredTexts::Read(std::uint64_t offset, std::uint32_t length, std::string& text,
                        std::string& error) const {
    if (!Inside(offset, length, error) || !Unchanged(error))
        return false;
    // `text` may already hold bytes; cutting back to this length undoes a failed read.
    const std::size_t had = text.size();
    text.resize(had + length);
    if (!ReadExactly(m_fd, text.data() + had, length, offset, error)) {
        text.resize(had);
        return false;
    }
    // A change made while the bytes were read is caught too.
    if (!Unchanged(error)) {
        text.resize(had);
        return false;
    }
    return true;
}

bool CStoredTexts::ReadInOrder(std::uint64_t offset, std::uint32_t length, std::string& text,
                               std::string& error) const {
    if (!Inside(offset, length, error))
        return false;
    if (length > kReadAhead / 4)
        return Read(offset, length, text, error);
    // The whole text must lie in the buffer. If that holds bytes 0 to 1048575, a text of 1000 at
    // 1048000 ends at 1049000, so the buffer is refilled from 1048000. A refill always covers the
    // text, which is at most 262144 long and inside the file.
    const bool ahead = offset >= m_nAheadAt && offset + length <= m_nAheadAt + m_strAhead.size();
    if (!ahead) {
        // The file is checked once for each piece read ahead, and again
        // after it is read, so a change while it was read is caught.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, m_nSize - offset));
        m_strAhead.resize(want);
        m_nAheadAt = offset;
        if (!Unchanged(error) || !ReadExactly(m_fd, m_strAhead.data(), want, offset, error) ||
            !Unchanged(error)) {
            // The buffer may be half filled or stale, and a later call would take it for a hit.
            ForgetReadAhead();
            return false;
        }
    }
    text.append(m_strAhead, static_cast<std::size_t>(offset - m_nAheadAt), length);
    return true;
}

void CStoredTexts::ForgetReadAhead() const {
    // Swapping with an empty string gives the memory back, where clear() would usually keep it.
    std::string().swap(m_strAhead);
    m_nAheadAt = 0;
}
