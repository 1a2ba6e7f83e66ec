#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads an object archive written by CArchiveWriter, from a byte buffer or
// straight from an open file.
//
// Every read returns false once the data is short or malformed and keeps
// returning false after that; Error() then says what was wrong. No read ever
// allocates more than the bytes that are actually left, so a damaged count
// cannot make the reader reserve gigabytes.
class CArchiveReader {
public:
    // The reader keeps a view of the bytes: they must outlive it.
    explicit CArchiveReader(std::string_view bytes) : m_bytes(bytes) {}
    explicit CArchiveReader(std::string&& bytes) = delete;
    // Reads the `size` bytes of the open file `fd` (from its current offset)
    // in pieces through a window, so that the whole file is never held at
    // once. The caller keeps the file open while the reader is used; a read
    // error fails the archive with the system's error text.
    CArchiveReader(int fd, std::size_t size);

    bool ReadUInt16(std::uint16_t& value);
    bool ReadInt32(std::int32_t& value);
    bool ReadUInt32(std::uint32_t& value);
    bool ReadString(std::string& text);
    // As ReadString, the string appended to `text`.
    bool AppendString(std::string& text);
    // Passes over a string without reading it: its length, and where its
    // bytes begin (as Position() counts), set only when it is there whole.
    bool SkipString(std::uint32_t& length, std::uint64_t& at);

    // Reads the tag before an object and checks that it introduces or names the
    // class expected, with schema 1.
    bool ReadObjectTag(const std::string& expectedClass);

    // Marks the archive failed with the reason (the first one is kept), for
    // callers that find the content itself impossible; always returns false.
    bool Fail(const std::string& why);

    // Bytes read so far, and bytes not read yet.
    std::size_t Position() const { return m_nConsumed + m_nPos; }
    std::size_t Remaining() const { return m_bytes.size() - m_nPos + m_nFileLeft; }
    bool AtEnd() const { return Remaining() == 0; }
    bool Failed() const { return m_bFailed; }
    const std::string& Error() const { return m_strError; }

private:
    // The next `count` bytes; `data` stays valid until the next Take.
    bool Take(std::size_t count, const char*& data);
    // The string's length, from its prefix.
    bool ReadLength(std::uint32_t& length);
    bool Refill(std::size_t count);

    std::string_view m_bytes;
    std::size_t m_nPos = 0;
    // Reading from a file: the window the view shows, the file, the bytes of
    // it not yet in the window, and the bytes dropped from the window's front.
    std::string m_strWindow;
    int m_fd = -1;
    std::size_t m_nFileLeft = 0;
    std::size_t m_nConsumed = 0;
    bool m_bFailed = false;
    std::string m_strError;
    // Entry i is the class name of map number i, or "" for an object number.
    std::vector<std::string> m_arrMap{std::string()};
};
