/*
 * Encodes values, strings and object tags into a buffer and, once StreamTo has set a sink, passes
 * it on in pieces. Strings and tags call HandOnWhenFull after they are added; Flush sends the rest
 * and must come last. A stored text is copied in from its CStoredTexts, or just noted when the
 * keep test says it can stay where it is. After a failed text read or sink call, storing can go
 * on, but nothing more reaches the sink.
 */
#include "CArchiveWriter.h"

#include "ArchiveTags.h"
#include "CStoredTexts.h"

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

// Mirrors the reader's ReadLength: 254 is the byte FE, 255 becomes FF FF 00, and 65534 takes the
// 32-bit form because the reader refuses the word 0xFFFE.
void CArchiveWriter::WriteLength(std::size_t length) {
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
}

std::uint64_t CArchiveWriter::WriteString(std::string_view text) {
    WriteLength(text.size());
    const std::uint64_t at = Position();
    m_strBytes.append(text);
    HandOnWhenFull();
    return at;
}

// Covers a writer destroyed before Flush, as when an exception ends the store.
CArchiveWriter::~CArchiveWriter() {
    if (m_pReading)
        m_pReading->ForgetReadAhead();
}

std::uint64_t CArchiveWriter::WriteStoredString(const std::shared_ptr<const CStoredTexts>& stored,
                                                std::uint64_t offset, std::uint32_t length) {
    const CStoredTexts& texts = *stored;
    WriteLength(length);
    const std::uint64_t at = Position();
    if (m_pfnKeep && m_pfnKeep(texts, offset, at)) {
        // A kept text adds no bytes to the buffer: the sink gets its place in the piece and its
        // length instead.
        m_arrKept.push_back({m_strBytes.size(), length});
        m_nKeptBytes += length;
    } else if (!m_bFailed) {
        if (m_pReading && m_pReading != stored)
            m_pReading->ForgetReadAhead();
        m_pReading = stored;
        std::string error;
        if (!texts.ReadInOrder(offset, length, m_strBytes, error)) {
            // Nothing after this may reach the file: the bytes would be wrong.
            m_bFailed = true;
            // Makes HandOn drop later pieces without calling the sink, and Flush return false.
            m_bSinkFailed = true;
            m_strError =
                "the text of a message could not be read from " + texts.Path() + " (" + error + ")";
            m_strBytes.clear();
            m_arrKept.clear();
        }
    }
    HandOnWhenFull();
    return at;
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
        // Numbers from 0x7FFF on need the long form: 0x8000 | 0x7FFF would be 0xFFFF, the tag of a
        // new class.
        WriteUInt16(kBigObjectTag);
        WriteUInt32(kBigClassTag | found->second);
    }
    ++m_nMapCount; // the object itself
    HandOnWhenFull();
}

void CArchiveWriter::StreamTo(Sink sink, std::size_t pieceSize, KeepTest keep) {
    m_pfnSink = std::move(sink);
    m_pfnKeep = std::move(keep);
    m_nPieceSize = pieceSize;
    m_strBytes.reserve(pieceSize + pieceSize / 4);
}

void CArchiveWriter::HandOn() {
    if (!m_bSinkFailed && !m_pfnSink(m_strBytes, m_arrKept))
        m_bSinkFailed = true;
    // Counted before the clearing, kept texts included: 1000 bytes in the buffer and 200 kept add
    // 1200.
    m_nHanded += m_strBytes.size() + m_nKeptBytes;
    m_strBytes.clear();
    m_arrKept.clear();
    m_nKeptBytes = 0;
}

bool CArchiveWriter::Flush() {
    if (m_pReading)
        m_pReading->ForgetReadAhead();
    m_pReading = nullptr;
    // Without a sink the bytes stay in the buffer.
    if (m_pfnSink && (!m_strBytes.empty() || m_nKeptBytes > 0))
        HandOn();
    return !m_bSinkFailed;
}
