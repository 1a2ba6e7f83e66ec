#include "CAccountList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CMessageSink.h"
#include "CSafeFile.h"
#include "CSafeFileWriter.h"
#include "CStoredTexts.h"

namespace {

// The fewest bytes an account after the first can take in the file: a two-byte
// tag, five empty strings, five 32-bit values and its message count.
constexpr std::size_t kMinStoredAccount = 2 + 5 + 5 * 4 + 4;

// Records made at once on a load: enough to keep their objects together,
// few enough that a count the file claims costs little before it is read.
constexpr std::size_t kLoadBatch = 4096;

// A regular file open for reading, closed with the object.
class CReadFile {
public:
    explicit CReadFile(const std::string& path) : m_strPath(path) {}
    ~CReadFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would hold the same descriptor, and both destructors would close it.
    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;

    bool Open() {
        m_fd = ::open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat info {};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
            m_bMissing = errno == ENOENT || errno == ENOTDIR;
            m_strError = std::strerror(errno);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            m_strError = "not a regular file";
            return false;
        }
        m_nSize = static_cast<std::size_t>(info.st_size);
        return true;
    }
    int Fd() const { return m_fd; }
    // Hands the open file over to the caller.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Open failed because nothing is there.
    bool Missing() const { return m_bMissing; }
    std::size_t Size() const { return m_nSize; }
    const std::string& Error() const { return m_strError; }

private:
    std::string m_strPath;
    std::string m_strError;
    int m_fd = -1;
    std::size_t m_nSize = 0;
    bool m_bMissing = false;
};

const char* const kLeftAlone =
    "the file could not be read, so it is left alone and the mailboxes are not saved over it "
    "until Tarnwick starts again with the file readable";

// Divides instead of multiplying so that a huge count cannot overflow the test. With 310 bytes
// left and a minimum of 31, a count of 10 fits and 11 does not. The count must not be negative;
// callers check for that first.
bool CountFits(std::int32_t count, std::size_t minSize, const CArchiveReader& reader) {
    return static_cast<std::size_t>(count) <= reader.Remaining() / minSize;
}

} // namespace

CPopAccounts* CAccountList::NewAccount(CMessageSink& sink) {
    return m_arrAccounts.New(&sink);
}

CPopAccounts* CAccountList::AccountAt(int index) {
    return m_arrAccounts.At(index);
}

const CPopAccounts* CAccountList::AccountAt(int index) const {
    return m_arrAccounts.At(index);
}

bool CAccountList::RemoveAccount(int index) {
    return m_arrAccounts.RemoveAt(index);
}

bool CAccountList::MoveAccount(int from, int to) {
    return m_arrAccounts.Move(from, to);
}

void CAccountList::Store(CArchiveWriter& writer) const {
    Store(writer, nullptr);
}

void CAccountList::Store(CArchiveWriter& writer, std::vector<std::uint64_t>* textsAt) const {
    writer.WriteInt32(Count());
    for (const auto& account : m_arrAccounts) {
        account->Store(writer);
        writer.WriteInt32(account->MessageCount());
        for (int i = 0; i < account->MessageCount(); ++i) {
            const std::uint64_t at = account->MessageAt(i)->Store(writer);
            if (textsAt)
                textsAt->push_back(at);
        }
    }
}

void CAccountList::KeepTextsIn(int fd, const std::string& path,
                               const std::vector<std::uint64_t>& textsAt) {
    // Without the new file open, the texts stay where they are: the file a
    // record reads its text from is still open and unchanged.
    const std::shared_ptr<const CStoredTexts> texts = CStoredTexts::Adopt(fd, path);
    if (!texts)
        return;
    std::size_t next = 0;
    for (const auto& account : m_arrAccounts)
        for (int i = 0; i < account->MessageCount() && next < textsAt.size(); ++i)
            account->MessageAt(i)->KeepTextIn(texts, textsAt[next++]);
}

bool CAccountList::Load(CArchiveReader& reader, int& records) {
    return Load(reader, records, nullptr);
}

bool CAccountList::Load(CArchiveReader& reader, int& records,
                        const std::shared_ptr<const CStoredTexts>& texts) {
    std::int32_t accounts = 0;
    if (!reader.ReadInt32(accounts))
        return false;
    if (accounts > 0 && !CountFits(accounts - 1, kMinStoredAccount, reader))
        return reader.Fail("an account count that cannot be true");
    for (std::int32_t a = 0; a < accounts; ++a) {
        auto account = std::make_unique<CPopAccounts>();
        if (!account->Load(reader))
            return false;
        CPopAccounts& added = *m_arrAccounts.Append(std::move(account));
        if (!LoadMessages(reader, added, records, texts))
            return false;
    }
    return true;
}

bool CAccountList::LoadMessages(CArchiveReader& reader, CPopAccounts& account, int& records,
                                const std::shared_ptr<const CStoredTexts>& texts) {
    std::int32_t messages = 0;
    if (!reader.ReadInt32(messages))
        return false;
    if (messages <= 0)
        return true;
    if (!CountFits(messages - 1, CMessageInfo::kMinStoredSize, reader))
        return reader.Fail("a message count that cannot be true");
    // The record objects are made a batch at a time, before the texts of
    // the batch, so that they lie side by side: a pass over every record's
    // flags and sizes (each check makes several) then reads memory in order
    // instead of one line on its own page per record.
    std::vector<std::unique_ptr<CMessageInfo>> batch;
    std::size_t next = 0;
    for (std::int32_t m = 0; m < messages; ++m) {
        if (next == batch.size()) {
            batch.clear();
            const std::size_t made = std::min(static_cast<std::size_t>(messages - m), kLoadBatch);
            batch.reserve(made);
            while (batch.size() < made)
                batch.push_back(std::make_unique<CMessageInfo>());
            next = 0;
        }
        std::unique_ptr<CMessageInfo>& message = batch[next++];
        if (!message->Load(reader, texts))
            return false;
        account.AppendMessage(std::move(message));
        ++records;
    }
    return true;
}

int CAccountList::LoadMailData(const std::string& path, CMessageSink& sink) {
    m_strUnreadable.clear();
    m_strDamaged.clear();
    m_bRefusalShown = false;
    int records = 0;
    try {
        // The file is read in pieces straight into the records, so a load
        // never holds the whole file and all its records at once.
        CReadFile file(path);
        if (!file.Open()) {
            if (file.Missing())
                return 0;
            m_strUnreadable = path;
            sink.ShowFileError(path, file.Error() + "; " + kLeftAlone);
            return 0;
        }
        // The file stays open for the texts the records leave in it; the
        // reader reads it from the start through the same descriptor.
        const int fd = file.Fd();
        const std::size_t size = file.Size();
        const std::shared_ptr<const CStoredTexts> texts = CStoredTexts::Adopt(file.Release(), path);
        if (!texts) {
            m_strUnreadable = path;
            sink.ShowFileError(path, std::string(std::strerror(errno)) + "; " + kLeftAlone);
            return 0;
        }
        CArchiveReader reader(fd, size);
        if (Load(reader, records, texts)) {
            if (reader.AtEnd())
                return records;
            // Bytes after the last record are damage too: a save would drop them.
            reader.Fail(std::to_string(reader.Remaining()) + " bytes after the last record");
        }
        // What was read stays; the file itself is moved aside only when a
        // save writes its replacement, so a command that saves nothing
        // changes no file.
        m_strDamaged = path;
        sink.ShowFileError(path, "the file is damaged (" + reader.Error() +
                                     "); what could be read is kept, and the file will be "
                                     "moved aside as " +
                                     path + ".damaged when the mailboxes are next saved");
    } catch (const std::bad_alloc&) {
        // A list only partly read must not replace the file.
        m_strUnreadable = path;
        sink.ShowMessage("Out of memory", CMessageSink::Icon::Stop);
    }
    return records;
}

bool CAccountList::SaveMailData(const std::string& path, CMessageSink& sink) {
    if (path == m_strUnreadable) {
        // Shown once: every check saves, and the load has said why.
        if (!m_bRefusalShown)
            sink.ShowFileError(path, std::string("not saved: ") + kLeftAlone);
        m_bRefusalShown = true;
        return false;
    }
    try {
        // The archive goes to the file a piece at a time. Most checks change
        // nothing: while the pieces equal the file's bytes nothing is
        // written, and a file that holds them all is left as it is. A
        // damaged file is not compared; it is moved aside only once its
        // replacement has been written whole.
        const bool damaged = path == m_strDamaged;
        CSafeFileWriter file(path, !damaged);
        // A text kept in the very file compared, unchanged since it was
        // noted, at the very place it is due, equals itself: it is neither
        // read nor compared. Any other is read from where it is kept.
        const struct stat* target = file.Target();
        const CStoredTexts* checked = nullptr;
        bool sameFile = false;
        auto keep = [&](const CStoredTexts& texts, std::uint64_t offset, std::uint64_t position) {
            if (target == nullptr || offset != position)
                return false;
            if (&texts != checked) {
                checked = &texts;
                sameFile = texts.IsUnchangedFile(*target);
            }
            return sameFile;
        };
        CArchiveWriter writer;
        writer.StreamTo(
            [&file](std::string_view piece, const std::vector<CArchiveWriter::Kept>& kept) {
                return file.Append(piece, kept);
            },
            kSavePiece, keep);
        std::vector<std::uint64_t> textsAt;
        Store(writer, &textsAt);
        const bool stored = writer.Flush();
        if (writer.Failed()) {
            // Shown once: every check saves, and nothing changes until the
            // program starts again with the file as it now is.
            if (!m_bTextLossShown)
                sink.ShowFileError(path, "not saved: " + writer.Error() +
                                             "; the file is left alone so that no message "
                                             "text is lost");
            m_bTextLossShown = true;
            return false;
        }
        if (stored && damaged) {
            std::string error;
            if (!CSafeFile::MoveAside(path, error) && !CSafeFile::IsMissing(path)) {
                sink.ShowFileError(path, "the damaged file could not be moved aside, so it "
                                         "was not replaced: " +
                                             error);
                return false;
            }
            m_strDamaged.clear();
        }
        bool written = false;
        if (stored && file.Finish(written)) {
            m_bTextLossShown = false;
            if (written)
                KeepTextsIn(file.TakeWrittenFile(), path, textsAt);
            return true;
        }
        sink.ShowFileError(path, file.Error());
    } catch (const std::bad_alloc&) {
        sink.ShowMessage("Out of memory", CMessageSink::Icon::Stop);
    }
    return false;
}
