/*
 * Moves a message record to and from the archive and keeps its list of unique ids. Store and Load
 * must name the same fields in the same order, because the archive holds no field names. The id
 * methods share one blank-separated string, which ForEachUid splits.
 */
#include "CMessageInfo.h"

#include "CArchiveReader.h"
#include "CArchiveWriter.h"

void CMessageInfo::Store(CArchiveWriter& writer) const {
    writer.WriteObjectTag(kClassName);
    writer.WriteString(m_strTo);
    writer.WriteString(m_strFrom);
    writer.WriteString(m_strDate);
    writer.WriteString(m_strSubject);
    writer.WriteString(m_strReplyTo);
    writer.WriteInt32(m_nSize);
    writer.WriteUInt32(m_dwFlags);
    writer.WriteString(m_strText);
    writer.WriteString(m_strQueryReason);
    writer.WriteString(m_strReserved1);
    writer.WriteString(m_strReserved2);
    writer.WriteInt32(m_nReserved3);
}

bool CMessageInfo::Load(CArchiveReader& reader) {
    // Stops at the first failed read, so the fields after it keep their earlier values.
    return reader.ReadObjectTag(kClassName) && reader.ReadString(m_strTo) &&
           reader.ReadString(m_strFrom) && reader.ReadString(m_strDate) &&
           reader.ReadString(m_strSubject) && reader.ReadString(m_strReplyTo) &&
           reader.ReadInt32(m_nSize) && reader.ReadUInt32(m_dwFlags) &&
           reader.ReadString(m_strText) && reader.ReadString(m_strQueryReason) &&
           reader.ReadString(m_strReserved1) && reader.ReadString(m_strReserved2) &&
           reader.ReadInt32(m_nReserved3);
}

bool CMessageInfo::HoldsUid(std::string_view uid) const {
    bool found = false;
    // Compares whole ids, so "12" is not found in a list holding only "123".
    ForEachUid([&](std::string_view held) { found = found || held == uid; });
    return found;
}

void CMessageInfo::AddUid(std::string_view uid) {
    if (uid.empty() || HoldsUid(uid))
        return;
    // The blank goes only between ids: adding "a", "b" and "a" again gives "a b".
    if (!m_strReserved1.empty())
        m_strReserved1 += ' ';
    m_strReserved1.append(uid);
}
