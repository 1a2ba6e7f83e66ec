#include "CLoginAhead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/CArchiveReader.h"
#include "records/CPopAccounts.h"
#include "records/CSecureWipe.h"

std::unique_ptr<CPopAccounts> CLoginAhead::ReadFirstAccount(const std::string& path) {
    // As the load opens it: a FIFO or device in its place is never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    std::string bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(std::min(kMostBytes, static_cast<std::size_t>(info.st_size)));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    CArchiveReader reader{std::string_view(bytes)};
    std::int32_t accounts = 0;
    auto account = std::make_unique<CPopAccounts>();
    if (!reader.ReadInt32(accounts) || accounts < 1 || !account->Load(reader))
        return nullptr;
    return account;
}

bool CLoginAhead::SameLogin(const CPopAccounts& read, const CPopAccounts& loaded) {
    if (read.GetAccountName() != loaded.GetAccountName() ||
        read.GetServer() != loaded.GetServer() || read.m_nPort != loaded.m_nPort ||
        read.GetUserName() != loaded.GetUserName() || read.m_nSecurity != loaded.m_nSecurity ||
        read.m_dwTimeout != loaded.m_dwTimeout)
        return false;
    if (read.GetProtectedPassword() == loaded.GetProtectedPassword())
        return true;
    // A password in the older form is protected anew by every load, each
    // time with other bytes: the passwords themselves are compared then.
    std::string first, second, error;
    const bool same =
        read.ReadPassword(first, error) && loaded.ReadPassword(second, error) && first == second;
    CSecureWipe::Wipe(first);
    CSecureWipe::Wipe(second);
    return same;
}
