#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "CArchiveWriter.h"

// A crash-safe write of a file whose bytes come in pieces, so that the whole
// file is never held in memory: the pieces go to a temporary file in the
// target's folder, which Finish flushes and renames over the target, as
// CSafeFile::Write does (through symbolic links, the mode of an existing
// file kept, a new one 0600).
//
// When asked to compare (the default), while every piece equals what the
// target already holds at its place,
// nothing is written at all. At the first difference the temporary file is
// made, given the target's bytes up to that place and then the rest; a
// target that turns out to hold exactly the new bytes is left as it is (no
// temporary file, no flush, no rename).
//
// Failures are one-line reasons (the system's error text) in Error(); a
// write that fails or is never finished removes its temporary file and
// leaves the target whole.
class CSafeFileWriter {
public:
    explicit CSafeFileWriter(const std::string& path, bool compare = true);
    ~CSafeFileWriter();
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    // False once anything has failed.
    bool Append(std::string_view bytes);
    // As Append, with stretches between the bytes that the target holds at
    // that very place (checked by the caller through Target()): they are
    // neither compared nor carried, and once writing they are copied from
    // the target. A target that no longer has them fails the write.
    bool Append(std::string_view bytes, const std::vector<CArchiveWriter::Kept>& kept);
    // The target being compared, as it was opened; nullptr when there is
    // none (not comparing, or nothing there).
    const struct stat* Target() const { return m_fdTarget >= 0 ? &m_target : nullptr; }
    // Ends the write: true when the target now holds the bytes, `written`
    // telling whether it had to be replaced.
    bool Finish(bool& written);
    // After a Finish that wrote: the new file, open for reading (the caller
    // owns it), or -1 when it could not be kept open.
    int TakeWrittenFile();
    const std::string& Error() const { return m_strError; }

private:
    // The rest of the target equals `bytes` at the current place.
    bool SameAsTarget(std::string_view bytes);
    // Makes the temporary file and copies the target's first m_nSame bytes.
    bool StartWriting();
    bool Fail();
    void Discard();

    std::string m_strTarget;
    std::string m_strTemp;
    std::string m_strError;
    std::string m_strRead; // the target's bytes being compared
    int m_fdTarget = -1;   // open while comparing, and while writing after it
    int m_fdTemp = -1;     // open once writing
    int m_fdWritten = -1;  // the temporary file open for reading
    struct stat m_target {};
    std::uint64_t m_nSame = 0;
    std::uint64_t m_nPosition = 0; // bytes appended so far
    bool m_bFailed = false;
    bool m_bDone = false;
};
