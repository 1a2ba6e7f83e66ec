#include "CDataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Creates every missing folder of the path (which ends with '/') with mode
// 0700; folders that exist are left as they are.
bool MakeFolders(const std::string& path, std::string& error) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        error = "cannot create " + part + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

std::string CDataFolder::FolderPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG path is to be ignored.
    if (data && *data == '/')
        return std::string(data) + "/Osterlund/Tarnwick/";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/Osterlund/Tarnwick/";
}

bool CDataFolder::Open(std::string& error) {
    const std::string folder = FolderPath();
    if (folder.empty()) {
        error = "no home folder for the data files";
        return false;
    }
    if (!MakeFolders(folder, error))
        return false;
    m_strDataFolder = folder;
    m_strDataFile = folder + kDataFileName;
    return true;
}
