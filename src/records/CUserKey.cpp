#include "CUserKey.h"

#include "CSecureWipe.h"
#include "CUserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Creates the folder with mode 0700 if it is missing, and tightens it to 0700
// when it is ours and open to others (the settings file may have created it).
bool EnsurePrivateFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        error = SystemError("cannot create the key folder");
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "the key folder is not a folder";
        return false;
    }
    if (info.st_uid != ::getuid()) {
        error = "the key folder belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        error = SystemError("cannot make the key folder private");
        return false;
    }
    return true;
}

bool EnsureFolderChain(const std::string& parent, const std::string& folder, std::string& error) {
    // The config folder itself is the user's; only create it when it is missing.
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
        error = SystemError("cannot create the config folder");
        return false;
    }
    return EnsurePrivateFolder(folder, error);
}

// Reads an existing key file. Returns 1 with the key, 0 when there is none,
// -1 with a reason when it is there but unusable.
int ReadKey(const std::string& path, std::string& key, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return 0;
        error = SystemError("cannot open the key file");
        return -1;
    }
    struct stat info {};
    unsigned char bytes[CUserKey::kKeySize + 1];
    ssize_t n = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0) {
        do
            n = ::read(fd, bytes, sizeof bytes);
        while (n < 0 && errno == EINTR);
    } else {
        error = "the key file is not a private file of this user";
    }
    ::close(fd);
    if (n < 0) {
        if (error.empty())
            error = SystemError("cannot read the key file");
        return -1;
    }
    if (static_cast<std::size_t>(n) != CUserKey::kKeySize) {
        CSecureWipe::Wipe(bytes, sizeof bytes);
        error = "the key file has the wrong size";
        return -1;
    }
    key.assign(reinterpret_cast<const char*>(bytes), CUserKey::kKeySize);
    CSecureWipe::Wipe(bytes, sizeof bytes);
    return 1;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a new key to a private temporary file and links it into place unless
// another program got there first; either way the caller reads the key back.
bool CreateKey(const std::string& folder, const std::string& path, std::string& error) {
    unsigned char bytes[CUserKey::kKeySize];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        error = "no random bytes for a new key";
        return false;
    }
    std::string temp = folder + "/.Tarnwick.key.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        CSecureWipe::Wipe(bytes, sizeof bytes);
        error = SystemError("cannot create the key file");
        return false;
    }
    const bool written = WriteAll(fd, bytes, sizeof bytes) && ::fsync(fd) == 0;
    CSecureWipe::Wipe(bytes, sizeof bytes);
    const bool closed = ::close(fd) == 0;
    bool ok = written && closed;
    if (!ok)
        error = SystemError("cannot write the key file");
    else if (::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        error = SystemError("cannot put the key file in place");
        ok = false;
    }
    ::unlink(temp.c_str());
    return ok;
}

} // namespace

std::string CUserKey::FolderPath() {
    return CUserFolders::ConfigHome() + "/Osterlund";
}

std::string CUserKey::KeyPath() {
    return FolderPath() + "/Tarnwick.key";
}

bool CUserKey::Get(std::string& key, std::string& error) {
    const std::string folder = FolderPath();
    const std::string path = KeyPath();
    const int found = ReadKey(path, key, error);
    if (found != 0)
        return found > 0;
    if (!EnsureFolderChain(folder.substr(0, folder.rfind('/')), folder, error) ||
        !CreateKey(folder, path, error))
        return false;
    return ReadKey(path, key, error) > 0;
}
