#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CStoredTexts;

// Builds the bytes of an object archive: little-endian integers, length-prefixed
// strings and object tags that name each class once and refer to it by number after.
//
// Every class and every object written takes the next number of one running count
// that starts at 1, so the tag of a class depends on everything written before it.
// The writer appends to memory; CSafeFile puts the bytes on disk. Given a
// sink, it hands its bytes on whenever a piece of the given size is there
// (and the rest at Flush), so that a large archive is never held whole.
//
// A string kept in a file (CStoredTexts) is read from it as it is written,
// unless the sink's file holds those very bytes at that very place already:
// the piece then says so (a kept stretch) instead of carrying them.
class CArchiveWriter {
public:
    CArchiveWriter() = default;
    ~CArchiveWriter();
    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    // `length` bytes the file being written already holds at this place: they
    // come after the piece's first `at` bytes (and after earlier stretches).
    struct Kept {
        std::size_t at;
        std::uint64_t length;
    };
    using Sink = std::function<bool(std::string_view bytes, const std::vector<Kept>& kept)>;
    // Whether the `length` bytes of `texts` at `offset`, due at `position` of
    // the archive, are what the sink's file holds at `position` already.
    using KeepTest = std::function<bool(const CStoredTexts& texts, std::uint64_t offset,
                                        std::uint64_t position)>;

    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);

    // One-byte length below 255; 0xFF and a 16-bit length below 0xFFFE;
    // otherwise 0xFF, 0xFFFF and a 32-bit length. No terminator. Returns
    // where the string's bytes begin (see Position()).
    std::uint64_t WriteString(std::string_view text);
    // As WriteString with the `length` bytes at `offset` of `texts`. A text
    // that cannot be read fails the writer (Failed(), Error()): nothing more
    // is handed on, and Flush returns false.
    std::uint64_t WriteStoredString(const std::shared_ptr<const CStoredTexts>& texts,
                                    std::uint64_t offset, std::uint32_t length);

    // The tag before an object of the named class (schema 1): the full class
    // header the first time, a reference to the class's number after.
    void WriteObjectTag(const std::string& className);

    // From now on, pieces of at least `pieceSize` bytes (kept stretches
    // counted) go to `sink`; once the sink returns false, no more bytes are
    // kept or handed on. `keep` says which stored strings need not be read.
    void StreamTo(Sink sink, std::size_t pieceSize, KeepTest keep = {});
    // Hands what is left to the sink; false when the sink has refused any
    // or a stored string could not be read.
    bool Flush();
    // Every byte of the archive so far, handed on or not.
    std::uint64_t Position() const { return m_nHanded + m_strBytes.size() + m_nKeptBytes; }
    bool Failed() const { return m_bFailed; }
    const std::string& Error() const { return m_strError; }

    // The bytes not yet handed to a sink (all of them without one).
    const std::string& Bytes() const { return m_strBytes; }
    std::string TakeBytes() { return std::move(m_strBytes); }
    void Reserve(std::size_t bytes) { m_strBytes.reserve(bytes); }

private:
    void HandOnWhenFull() {
        if (m_pfnSink && m_strBytes.size() + m_nKeptBytes >= m_nPieceSize)
            HandOn();
    }
    void HandOn();
    void WriteLength(std::size_t length);

    std::string m_strBytes;
    Sink m_pfnSink;
    KeepTest m_pfnKeep;
    std::vector<Kept> m_arrKept;
    std::uint64_t m_nKeptBytes = 0;
    std::uint64_t m_nHanded = 0;
    std::size_t m_nPieceSize = 0;
    bool m_bSinkFailed = false;
    bool m_bFailed = false;
    std::string m_strError;
    // The file the last stored string was read from, whose read-ahead the
    // writer lets go when it moves on and at Flush.
    std::shared_ptr<const CStoredTexts> m_pReading;
    std::map<std::string, std::uint32_t> m_mapClasses;
    std::uint32_t m_nMapCount = 1;
};
