/*
 * Works out the per-user data folder, creates its missing levels and records the resulting paths.
 * Open stores the paths only after every step has succeeded, so a failed call leaves the earlier
 * values in place.
 */
#include "CDataFolder.h"

#include "records/CUserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates every missing folder of the path (which ends with '/') with mode
// 0700; folders that exist are left as they are.
bool MakeFolders(const std::string& path, std::string& error) {
    // Starting at 1 skips the root slash: "/a/b/" creates "/a", then "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        error = "cannot create " + part + ": " + std::strerror(errno);
        return false;
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the final path is checked
    // to be a folder.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

std::string CDataFolder::FolderPath() {
    const std::string base = CUserFolders::DataHome();
    return base.empty() ? std::string() : base + "/Osterlund/Tarnwick/";
}

bool CDataFolder::Open(std::string& error) {
    const std::string folder = FolderPath();
    if (folder.empty()) {
        error = "no home folder for the data files";
        return false;
    }
    if (!MakeFolders(folder, error))
        return false;
    struct stat info {};
    // 0044 selects the read bits of group and others: mode 0750 gives true, 0700 false.
    m_bReadableByOthers = ::stat(folder.c_str(), &info) == 0 && (info.st_mode & 0044) != 0;
    m_strDataFolder = folder;
    m_strDataFile = folder + kDataFileName;
    return true;
}
