// A rule file's bytes into a rule list: any input is read up to its damage,
// and the rules read store and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filter/CRuleFile.h"
#include "filter/CRuleList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool keepHits : {true, false}) {
        CRuleList list;
        std::string error;
        const bool whole = CRuleFile::Parse(bytes, list, keepHits, error);
        if (!whole && error.empty())
            std::abort();
        const std::string stored = CRuleFile::Bytes(list);
        CRuleList back;
        if (!CRuleFile::Parse(stored, back, true, error) || CRuleFile::Bytes(back) != stored)
            std::abort();
    }
    return 0;
}
