#pragma once

#include <string>

// The per-user folder of the data file, the filter files, the blacklist and
// the log: $XDG_DATA_HOME (else ~/.local/share) followed by Osterlund/Tarnwick/.
// Paths handed out end with '/', so a file name can follow directly.
class CDataFolder {
public:
    static constexpr const char* kDataFileName = "TarnwickData";

    // Works out the folder and creates what is missing of it with mode 0700.
    // False with a one-line reason when it cannot be created.
    bool Open(std::string& error);

    const std::string& Folder() const { return m_strDataFolder; } // ends with '/'
    const std::string& DataFile() const { return m_strDataFile; } // Folder() + "TarnwickData"
    // The folder (found, not made, by Open) lets its group or others read it.
    bool ReadableByOthers() const { return m_bReadableByOthers; }

    // The folder path, without creating anything; "" when there is no home.
    static std::string FolderPath();

private:
    std::string m_strDataFolder;
    std::string m_strDataFile;
    bool m_bReadableByOthers = false;
};
