/*
 * Stores a rule as a bare run of values and reads it back. Only the position tells the fields
 * apart, so Write and Read must keep the same order and types.
 */
#include "CFilterElement.h"

#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"

void CFilterElement::Write(CArchiveWriter& archive) const {
    archive.WriteInt32(m_nAddressPart);
    archive.WriteInt32(m_nCondition);
    archive.WriteInt32(m_nAction);
    archive.WriteInt32(m_nHits);
    archive.WriteInt32(m_bCaseMatters);
    archive.WriteString(m_strValue);
    archive.WriteInt32(m_nHeader);
    archive.WriteInt32(m_nReserved1);
    archive.WriteInt32(m_nReserved2);
    archive.WriteString(m_strHeader);
}

bool CFilterElement::Read(CArchiveReader& archive, bool keepHits) {
    // Working on a copy leaves the rule untouched if the archive runs short, and keeps its present
    // hit count unless the stored one is wanted.
    CFilterElement read = *this;
    std::int32_t hits = 0;
    archive.ReadInt32(read.m_nAddressPart);
    archive.ReadInt32(read.m_nCondition);
    archive.ReadInt32(read.m_nAction);
    // Read even when it will be dropped, to reach the next field.
    archive.ReadInt32(hits);
    archive.ReadInt32(read.m_bCaseMatters);
    archive.ReadString(read.m_strValue);
    archive.ReadInt32(read.m_nHeader);
    archive.ReadInt32(read.m_nReserved1);
    archive.ReadInt32(read.m_nReserved2);
    archive.ReadString(read.m_strHeader);
    // The reader fails for good at the first short read, so one test covers all.
    if (archive.Failed())
        return false;
    if (keepHits)
        read.m_nHits = hits;
    *this = std::move(read);
    return true;
}
