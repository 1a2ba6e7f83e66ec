#include "CRuleFile.h"

#include <memory>

#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"

std::string CRuleFile::Bytes(const CRuleList& list) {
    CArchiveWriter archive;
    archive.WriteInt32(static_cast<std::int32_t>(list.Count()));
    for (const auto& rule : list) {
        archive.WriteObjectTag(CFilterElement::kClassName);
        rule->Write(archive);
    }
    return archive.TakeBytes();
}

bool CRuleFile::Parse(const std::string& bytes, CRuleList& list, bool keepHits,
                      std::string& error) {
    CArchiveReader archive(bytes);
    std::int32_t count = 0;
    if (!archive.ReadInt32(count)) {
        error = archive.Error();
        return false;
    }
    // As in the data file, a count of 0 or less means no rules, whatever
    // follows it.
    if (count <= 0)
        return true;
    for (std::int32_t i = 0; i < count; ++i) {
        auto rule = std::make_unique<CFilterElement>();
        if (!archive.ReadObjectTag(CFilterElement::kClassName) || !rule->Read(archive, keepHits)) {
            error = archive.Error() + " (after " + std::to_string(i) + " of " +
                    std::to_string(count) + " rules)";
            return false;
        }
        list.Append(std::move(rule));
    }
    // Bytes after the last rule are damage too: a save would drop them.
    if (!archive.AtEnd()) {
        error = std::to_string(archive.Remaining()) + " bytes after the last rule";
        return false;
    }
    return true;
}
