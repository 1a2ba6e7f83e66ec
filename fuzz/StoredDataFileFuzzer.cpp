// The data file's bytes as a file: the account list reads the same records
// from it as from the bytes in memory though it leaves their texts in the
// file, and a save over that file (moving a damaged one aside, or comparing
// with it and taking the texts it holds as they are) gives the list's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "records/CAccountList.h"
#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"
#include "records/CMessageSink.h"
#include "records/CSafeFile.h"

namespace {

class CQuietSink : public CMessageSink {
public:
    void ShowMessage(const std::string&, Icon) override {}
    void ShowFileError(const std::string&, const std::string&) override {}
};

std::string g_strFolder;

void RemoveFolder() {
    for (const char* name : {"/MailData.dat", "/MailData.dat.damaged"})
        ::unlink((g_strFolder + name).c_str());
    ::rmdir(g_strFolder.c_str());
}

// The data file in a folder of this process's own, in memory when the
// system has one, removed at the end.
const std::string& DataPath() {
    static const std::string path = [] {
        g_strFolder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        g_strFolder += "/fuzz-data-XXXXXX";
        if (::mkdtemp(g_strFolder.data()) == nullptr)
            std::abort();
        std::atexit(RemoveFolder);
        return g_strFolder + "/MailData.dat";
    }();
    return path;
}

std::string StoredBytes(const CAccountList& list) {
    CArchiveWriter writer;
    list.Store(writer);
    if (writer.Failed())
        std::abort();
    return writer.Bytes();
}

// Every record's bytes, each stored on its own.
std::string RecordBytes(const CAccountList& list) {
    std::string bytes;
    for (int a = 0; a < list.Count(); ++a)
        for (int i = 0; i < list.AccountAt(a)->MessageCount(); ++i) {
            CArchiveWriter writer;
            list.AccountAt(a)->MessageAt(i)->Store(writer);
            if (writer.Failed())
                std::abort();
            bytes += writer.Bytes();
        }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CArchiveReader reader(input);
    CAccountList list;
    int records = 0;
    list.Load(reader, records);

    // The same bytes as a data file: the same records, their texts left in
    // it. (An account's older-form password is protected anew on each load,
    // with a new nonce, so the records are compared, not the whole list.)
    const std::string& path = DataPath();
    std::string error;
    ::unlink((path + ".damaged").c_str());
    if (!CSafeFile::Write(path, std::string(input), error))
        std::abort();
    CQuietSink sink;
    CAccountList loaded;
    if (loaded.LoadMailData(path, sink) != records || RecordBytes(loaded) != RecordBytes(list))
        std::abort();
    // A save over that file writes the list's bytes; so does each save after
    // a change: none, one that moves every text after it (a longer account
    // name), one that moves none (a flag).
    for (int round = 0; round < 4; ++round) {
        if (round == 2 && loaded.Count() > 0)
            loaded.AccountAt(0)->SetAccountName(loaded.AccountAt(0)->GetAccountName() + "x");
        CPopAccounts* last = loaded.Count() > 0 ? loaded.AccountAt(loaded.Count() - 1) : nullptr;
        if (round == 3 && last && last->MessageCount() > 0)
            last->MessageAt(last->MessageCount() - 1)->m_dwFlags ^= MI_SEEN;
        const std::string stored = StoredBytes(loaded);
        std::string saved;
        if (!loaded.SaveMailData(path, sink) || !CSafeFile::Read(path, saved, error) ||
            saved != stored || StoredBytes(loaded) != stored)
            std::abort();
    }
    return 0;
}
