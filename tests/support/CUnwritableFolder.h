#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// A folder in which no file can be made, as a folder the user may not write
// to: for a normal user the write permission is taken away; root writes
// anyway, so for root the folder is made immutable, as chattr +i does, where
// the file system allows it. The files already in it stay writable in place.
// Writable again when it goes out of scope.
class CUnwritableFolder {
public:
    explicit CUnwritableFolder(std::string path) : m_strPath(std::move(path)) {}
    ~CUnwritableFolder() { Unlock(); }
    CUnwritableFolder(const CUnwritableFolder&) = delete;
    CUnwritableFolder& operator=(const CUnwritableFolder&) = delete;

    // False, with the reason, when this account and file system allow neither.
    bool Lock(std::string& why) {
        if (::geteuid() != 0) {
            if (::chmod(m_strPath.c_str(), 0555) != 0)
                return Failed("chmod", why);
            m_bChmod = true;
        } else if (!SetImmutable(true)) {
            return Failed("the immutable flag", why);
        } else {
            m_bImmutable = true;
        }
        // Whatever was done must really stop a new file.
        const std::string probe = m_strPath + "/.probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.c_str());
        Unlock();
        why = "a new file can still be made in " + m_strPath;
        return false;
    }

    void Unlock() {
        if (m_bImmutable && SetImmutable(false))
            m_bImmutable = false;
        if (m_bChmod && ::chmod(m_strPath.c_str(), 0755) == 0)
            m_bChmod = false;
    }

    // The cause a program is told when it tries to make a file there.
    static std::string Cause() { return std::strerror(::geteuid() == 0 ? EPERM : EACCES); }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    bool Failed(const char* what, std::string& why) {
        why = std::string(what) + " on " + m_strPath + " failed: " + std::strerror(errno);
        return false;
    }

    std::string m_strPath;
    bool m_bChmod = false;
    bool m_bImmutable = false;
};
