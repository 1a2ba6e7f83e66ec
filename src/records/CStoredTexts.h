#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

struct stat;

// The data file the message texts of loaded records are read from, held open
// (one read-only, close-on-exec descriptor) so that a record need not keep
// its text in memory: it keeps where the text lies in this file instead.
//
// The file is the one a load read or the one a save wrote. A save of ours,
// or of another process, replaces the data file by renaming a new file over
// it, which leaves the inode held here whole and readable. A file changed
// in place (truncated, or written over by another program) no longer holds
// the texts that were found in it: once its size or modification time
// differs from what this object noted, every read fails, so a text is never
// taken for other bytes. Reads are bounded by the file's size as noted, and
// the file is never mapped (a truncation would kill the process).
class CStoredTexts {
public:
    // Takes over `fd` (open for reading) and notes the file's identity, size
    // and modification time. Null (and `fd` closed) when the file cannot be
    // looked at; `path` is only for messages.
    static std::shared_ptr<CStoredTexts> Adopt(int fd, const std::string& path);
    ~CStoredTexts();
    CStoredTexts(const CStoredTexts&) = delete;
    CStoredTexts& operator=(const CStoredTexts&) = delete;

    // Appends the `length` bytes at `offset` to `text`. False with a
    // one-line reason in `error` when the file changed since it was noted or
    // the bytes cannot be read whole; `text` is then as it was.
    bool Read(std::uint64_t offset, std::uint32_t length, std::string& text,
              std::string& error) const;
    // As Read, for texts asked for in file order (a save): the file is read
    // ahead in pieces of about 1 MB, kept until ForgetReadAhead.
    bool ReadInOrder(std::uint64_t offset, std::uint32_t length, std::string& text,
                     std::string& error) const;
    void ForgetReadAhead() const;

    // This object's file is the one `info` describes, and it has not changed
    // since it was noted: the bytes at any offset are the ones found there.
    bool IsUnchangedFile(const struct stat& info) const;
    const std::string& Path() const { return m_strPath; }

private:
    CStoredTexts(int fd, std::string path) : m_fd(fd), m_strPath(std::move(path)) {}
    // The file as noted, or the reason it no longer is.
    bool Unchanged(std::string& error) const;
    bool Inside(std::uint64_t offset, std::uint32_t length, std::string& error) const;

    int m_fd = -1;
    std::string m_strPath;
    std::uint64_t m_nDevice = 0;
    std::uint64_t m_nInode = 0;
    std::uint64_t m_nSize = 0;
    struct timespec m_mtime {};
    // The read-ahead of a save: bytes of the file from m_nAheadAt.
    mutable std::string m_strAhead;
    mutable std::uint64_t m_nAheadAt = 0;
};
