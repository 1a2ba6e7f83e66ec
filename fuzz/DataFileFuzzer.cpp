// The data file's bytes into the account list: any input is read up to its
// damage, and what was read stores and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/CAccountList.h"
#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CArchiveReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    CAccountList list;
    int records = 0;
    list.Load(reader, records);

    // What was read is a list like any other: its bytes read back whole.
    CArchiveWriter writer;
    list.Store(writer);
    CArchiveReader again(writer.Bytes());
    CAccountList back;
    int backRecords = 0;
    if (!back.Load(again, backRecords) || backRecords != records || back.Count() != list.Count())
        std::abort();
    CArchiveWriter second;
    back.Store(second);
    if (second.Bytes() != writer.Bytes())
        std::abort();
    return 0;
}
