#include "CArchiveWriter.h"

#include "ArchiveTags.h"

using namespace ArchiveTags;

void CArchiveWriter::WriteUInt16(std::uint16_t value) {
    m_strBytes.push_back(static_cast<char>(value & 0xFF));
    m_strBytes.push_back(static_cast<char>(value >> 8));
}

void CArchiveWriter::WriteUInt32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        m_strBytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void CArchiveWriter::WriteInt32(std::int32_t value) {
    WriteUInt32(static_cast<std::uint32_t>(value));
}

void CArchiveWriter::WriteString(std::string_view text) {
    const std::size_t length = text.size();
    if (length < 0xFF) {
        m_strBytes.push_back(static_cast<char>(length));
    } else if (length < 0xFFFE) {
        m_strBytes.push_back(static_cast<char>(0xFF));
        WriteUInt16(static_cast<std::uint16_t>(length));
    } else {
        m_strBytes.push_back(static_cast<char>(0xFF));
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(length));
    }
    m_strBytes.append(text);
    HandOnWhenFull();
}

void CArchiveWriter::WriteObjectTag(const std::string& className) {
    auto found = m_mapClasses.find(className);
    if (found == m_mapClasses.end()) {
        WriteUInt16(kNewClassTag);
        WriteUInt16(kSchema);
        WriteUInt16(static_cast<std::uint16_t>(className.size()));
        m_strBytes.append(className);
        m_mapClasses.emplace(className, m_nMapCount++);
    } else if (found->second < kBigObjectTag) {
        WriteUInt16(static_cast<std::uint16_t>(kClassTag | found->second));
    } else {
        WriteUInt16(kBigObjectTag);
        WriteUInt32(kBigClassTag | found->second);
    }
    ++m_nMapCount; // the object itself
    HandOnWhenFull();
}

void CArchiveWriter::StreamTo(std::function<bool(std::string_view)> sink, std::size_t pieceSize) {
    m_pfnSink = std::move(sink);
    m_nPieceSize = pieceSize;
    m_strBytes.reserve(pieceSize + pieceSize / 4);
}

void CArchiveWriter::HandOn() {
    if (!m_bSinkFailed && !m_pfnSink(m_strBytes))
        m_bSinkFailed = true;
    m_strBytes.clear();
}

bool CArchiveWriter::Flush() {
    if (m_pfnSink && !m_strBytes.empty())
        HandOn();
    return !m_bSinkFailed;
}
