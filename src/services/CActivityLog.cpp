/*
 * Appends entries to a text log one line at a time, and measures or empties that file on request.
 * WriteEntry builds the whole line in a reused buffer, then opens the file, passes the line to
 * WriteAll and closes it, all under the lock that SetLogFile, FileSize and Clear also take. Until
 * a path is set, WriteEntry and Clear fail and FileSize gives 0.
 */
#include "CActivityLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CClock.h"

namespace {
// Writes all of `text`, going on after a short write or an interrupted call.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, or the loop could spin without progress. After a
        // short write of 60 out of 100 bytes, the next call sends the remaining 40.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}
} // namespace

void CActivityLog::SetLogFile(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strPath = folder + name;
    m_bEnabled = true;
}

std::string CActivityLog::FormatTime(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900, so 0 and 125 print as 01 and 2025.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

const std::string& CActivityLog::TimeText(std::time_t when) {
    // The flag is needed because the cached time starts at 0, itself a valid time. Call with
    // m_lock held.
    if (!m_bTimeCached || when != m_nCachedTime) {
        m_strCachedTime = FormatTime(when);
        m_nCachedTime = when;
        m_bTimeCached = true;
    }
    return m_strCachedTime;
}

std::string CActivityLog::MessageEntry(const std::string& action, const std::string& mailbox,
                                       const std::string& from, const std::string& subject,
                                       const std::string& date, long long size) {
    std::string entry;
    entry.reserve(action.size() + mailbox.size() + from.size() + subject.size() + date.size() + 64);
    entry += action;
    entry += " - Account:";
    entry += mailbox;
    entry += ", From:";
    entry += from;
    entry += ", Subject:";
    entry += subject;
    entry += ", Date:";
    entry += date;
    entry += ", Size: ";
    entry += std::to_string(size);
    entry += " bytes";
    return entry;
}

bool CActivityLog::WriteEntry(const std::string& entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked before m_bEnabled, so a missing path is reported even while writing is off.
    if (m_strPath.empty())
        return false;
    if (!m_bEnabled)
        return true;

    std::string& line = m_strLine;
    line.clear();
    if (m_bWithSource) {
        line += m_strSource;
        line += " : ";
    }
    if (m_bWithTime) {
        line += TimeText(m_clock.Now());
        line += " : ";
    }
    // A cut entry ends on a whole UTF-8 character.
    std::size_t kept = std::min(entry.size(), kMaxEntry);
    // entry[kept] is the first byte dropped. If a two-byte character occupies positions 2998 and
    // 2999, the byte at 2999 is a continuation byte, so kept falls to 2998 and the whole character
    // goes.
    if (kept < entry.size())
        while (kept > 0 && (static_cast<unsigned char>(entry[kept]) & 0xC0) == 0x80)
            --kept;
    line.append(entry, 0, kept);
    line += "\r\n";

    // One write of the whole line with O_APPEND, so that a line is never
    // split by another writer of the same file.
    int fd = ::open(m_strPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, line);
    // close can report a write error that came late, so its failure counts as a lost line.
    if (::close(fd) != 0)
        written = false;
    return written;
}

long long CActivityLog::FileSize() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_strPath.empty())
        return 0;
    int fd = ::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    struct stat info {};
    const long long size = ::fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    ::close(fd);
    return size;
}

bool CActivityLog::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_strPath.empty())
        return false;
    int fd = ::open(m_strPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    ::close(fd);
    return true;
}
