#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Builds the bytes of an object archive: little-endian integers, length-prefixed
// strings and object tags that name each class once and refer to it by number after.
//
// Every class and every object written takes the next number of one running count
// that starts at 1, so the tag of a class depends on everything written before it.
// The writer appends to memory; CSafeFile puts the bytes on disk. Given a
// sink, it hands its bytes on whenever a piece of the given size is there
// (and the rest at Flush), so that a large archive is never held whole.
class CArchiveWriter {
public:
    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);

    // One-byte length below 255; 0xFF and a 16-bit length below 0xFFFE;
    // otherwise 0xFF, 0xFFFF and a 32-bit length. No terminator.
    void WriteString(std::string_view text);

    // The tag before an object of the named class (schema 1): the full class
    // header the first time, a reference to the class's number after.
    void WriteObjectTag(const std::string& className);

    // From now on, pieces of at least `pieceSize` bytes go to `sink`; once
    // the sink returns false, no more bytes are kept or handed on.
    void StreamTo(std::function<bool(std::string_view)> sink, std::size_t pieceSize);
    // Hands what is left to the sink; false when the sink has refused any.
    bool Flush();

    // The bytes not yet handed to a sink (all of them without one).
    const std::string& Bytes() const { return m_strBytes; }
    std::string TakeBytes() { return std::move(m_strBytes); }
    void Reserve(std::size_t bytes) { m_strBytes.reserve(bytes); }

private:
    void HandOnWhenFull() {
        if (m_pfnSink && m_strBytes.size() >= m_nPieceSize)
            HandOn();
    }
    void HandOn();

    std::string m_strBytes;
    std::function<bool(std::string_view)> m_pfnSink;
    std::size_t m_nPieceSize = 0;
    bool m_bSinkFailed = false;
    std::map<std::string, std::uint32_t> m_mapClasses;
    std::uint32_t m_nMapCount = 1;
};
