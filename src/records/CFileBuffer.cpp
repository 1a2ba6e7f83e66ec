/*
 * Loads a regular file into an anonymous mapping and gives it back to the system as the caller
 * moves forward. Read drops earlier contents, sizes the mapping from fstat and fills it.
 * ReleaseBefore then discards pages at the front, while Free unmaps the whole range and resets the
 * sizes these steps share.
 */
#include "CFileBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    // Closes on each return path of Read; a failed open leaves a negative number, which is
    // skipped.
    ~CFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

CFileBuffer::~CFileBuffer() {
    Free();
}

void CFileBuffer::Free() {
    if (m_pData)
        ::munmap(m_pData, m_nMapped);
    m_pData = nullptr;
    m_nSize = m_nMapped = m_nReleased = 0;
}

bool CFileBuffer::Read(const std::string& path, std::string& error) {
    Free();
    CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // The file may grow while it is read; only what stat saw is taken.
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    const std::size_t page = PageSize();
    // Rounds up to more than the file size, because mmap refuses a length of zero and an empty
    // file must still map one page. With 4096-byte pages, 5000 bytes map 8192.
    const std::size_t mapped = (size / page + 1) * page;
    void* data =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        error = std::strerror(errno);
        return false;
    }
    // Both members are set before reading so that Free can unmap after a failed read.
    m_pData = static_cast<char*>(data);
    m_nMapped = mapped;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd.Get(), m_pData + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            Free();
            return false;
        }
        if (n == 0)
            break; // the file shrank: the parser sees it as short
        done += static_cast<std::size_t>(n);
    }
    m_nSize = done;
    return true;
}

void CFileBuffer::ReleaseBefore(std::size_t offset) {
    const std::size_t page = PageSize();
    // Rounded down, since the page holding `offset` may still have unread bytes: with 4096-byte
    // pages, 10000 gives 8192.
    const std::size_t end = std::min(offset, m_nSize) / page * page;
    if (!m_pData || end <= m_nReleased)
        return;
    ::madvise(m_pData + m_nReleased, end - m_nReleased, MADV_DONTNEED);
    m_nReleased = end;
}
