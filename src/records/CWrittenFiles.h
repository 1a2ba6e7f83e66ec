#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <time.h>

// Crash-safe writes that skip a file which still holds exactly the bytes to
// be written. Every check saves the rule files and the blacklist twice; most
// of the time nothing in them has changed, and each skipped save spares a
// temporary file, a flush to disk and a rename.
//
// A file counts as unchanged only when it is still the very file this object
// last wrote or read (same device, inode, size and modification time) and
// those bytes equal the new ones; a file changed, replaced or removed by
// anyone else is written again. Meant for small files: the bytes are kept.
class CWrittenFiles {
public:
    // CSafeFile::Write unless the file is unchanged; false with a reason on failure.
    bool Write(const std::string& path, const std::string& bytes, std::string& error);
    // Remembers what a successful read found in the file.
    void NoteRead(const std::string& path, const std::string& bytes);
    void Forget(const std::string& path) { m_mapFiles.erase(path); }

private:
    struct CStamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
    };
    struct CEntry {
        std::string bytes;
        CStamp stamp;
    };
    static bool StampOf(const std::string& path, CStamp& stamp);
    static bool SameStamp(const CStamp& a, const CStamp& b);
    void Remember(const std::string& path, const std::string& bytes);

    std::map<std::string, CEntry> m_mapFiles;
};
