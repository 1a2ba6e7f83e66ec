#pragma once

#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>

class CClock;

// The activity log writer: appends one line per entry to a text file,
//   source " : " MM/DD/YYYY HH:MM:SS " : " entry CR LF
// opening and closing the file for every line, so that the user can view,
// copy or clear it between lines. Writers are serialised by a lock.
//
// The entry is written literally (no format directives are interpreted) and
// cut to at most kMaxEntry bytes, at the start of a UTF-8 character. A line that cannot be written
// is lost silently; the next entry tries again.
class CActivityLog {
public:
    static constexpr std::size_t kMaxEntry = 2999;
    static constexpr const char* kLogFileName = "TarnwickLog.txt";

    explicit CActivityLog(CClock& clock) : m_clock(clock) {}

    // Points the writer at `folder` (ending with '/') followed by `name` and
    // enables writing.
    void SetLogFile(const std::string& folder, const std::string& name);

    // True when the line was written or writing is disabled; false when no
    // file is set or the file cannot be opened or written.
    bool WriteEntry(const std::string& entry);

    // Composes the entry about one message:
    //   action " - Account:" mailbox ", From:" from ", Subject:" subject
    //   ", Date:" date ", Size: " size " bytes"
    static std::string MessageEntry(const std::string& action, const std::string& mailbox,
                                    const std::string& from, const std::string& subject,
                                    const std::string& date, long long size);

    // "%m/%d/%Y %H:%M:%S" of a local time, independent of the locale.
    static std::string FormatTime(std::time_t when);

    const std::string& Path() const { return m_strPath; }

    // For the Activity Log page. The size of the log file in bytes, creating
    // an empty file when there is none; 0 when it cannot be opened.
    long long FileSize();
    // Truncates the log file to 0 bytes (nothing to do when it does not
    // exist). False when it exists but cannot be opened for writing.
    bool Clear();

    std::string m_strPath;
    std::string m_strSource = "Tarnwick";
    bool m_bEnabled = false;
    bool m_bWithSource = true;
    bool m_bWithTime = true;

private:
    // FormatTime of `when`, formatted once per second: every line of a check
    // within the same second carries the same stamp.
    const std::string& TimeText(std::time_t when);

    CClock& m_clock;
    std::mutex m_lock;
    // Guarded by m_lock.
    bool m_bTimeCached = false;
    std::time_t m_nCachedTime = 0;
    std::string m_strCachedTime;
    // The line being written; kept so that its memory is reused.
    std::string m_strLine;
};
