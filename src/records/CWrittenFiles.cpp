/*
 * Compares the bytes to be written with those remembered for the path, checks that the file's stat
 * data still match, and goes to CSafeFile only when something differs. A successful save or a
 * noted read refreshes the entry; a failed save drops it, so the next one writes again.
 */
#include "CWrittenFiles.h"

#include <sys/stat.h>

#include "CSafeFile.h"

bool CWrittenFiles::StampOf(const std::string& path, CStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp.dev = info.st_dev;
    stamp.ino = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtime = info.st_mtim;
    return true;
}

bool CWrittenFiles::SameStamp(const CStamp& a, const CStamp& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

void CWrittenFiles::Remember(const std::string& path, const std::string& bytes) {
    CEntry entry;
    // The stamp is taken after the save, because the rename puts a new inode under the name.
    // Without a stamp nothing could be compared later, so the entry goes.
    if (!StampOf(path, entry.stamp)) {
        m_mapFiles.erase(path);
        return;
    }
    entry.bytes = bytes;
    m_mapFiles[path] = std::move(entry);
}

bool CWrittenFiles::Write(const std::string& path, const std::string& bytes, std::string& error) {
    auto found = m_mapFiles.find(path);
    CStamp now;
    if (found != m_mapFiles.end() && found->second.bytes == bytes && StampOf(path, now) &&
        SameStamp(now, found->second.stamp))
        return true;
    if (!CSafeFile::Write(path, bytes, error)) {
        m_mapFiles.erase(path);
        return false;
    }
    Remember(path, bytes);
    return true;
}

void CWrittenFiles::NoteRead(const std::string& path, const std::string& bytes) {
    Remember(path, bytes);
}
