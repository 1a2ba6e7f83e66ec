/*
 * Decodes an object archive, low byte first, from a buffer in memory or from a file seen through a
 * sliding window. The reads get their bytes from Take, which checks the count against what is left
 * and calls Refill when the window runs short; SkipString moves past a text's bytes itself. A
 * failure sticks because Take refuses once it is set, so callers can chain reads. ReadObjectTag
 * numbers classes and objects as it meets them, so objects must be read in file order.
 */
#include "CArchiveReader.h"

#include "ArchiveTags.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
using namespace ArchiveTags;
// The file is read in pieces of this size (or of one larger field).
constexpr std::size_t kWindow = 1 << 20;
} // namespace

CArchiveReader::CArchiveReader(int fd, std::size_t size) : m_fd(fd), m_nFileLeft(size) {}

// Take calls this with a count above what the window holds but within Remaining(), so file bytes
// are left; a buffer in memory has none and never gets here.
bool CArchiveReader::Refill(std::size_t count) {
    // Keep the unread rest, then read until `count` bytes are there. `count`
    // is within what the file holds, so the window never outgrows the file.
    const std::size_t kept = m_bytes.size() - m_nPos;
    // Asks for a full window even when `count` is small, but for no more than the file has: 3
    // bytes kept, 50 left in the file and a count of 4 give 53.
    const std::size_t want = std::max(count, std::min(kWindow, kept + m_nFileLeft));
    if (kept > 0) // the rest is in the window already: move it to the front
        std::memmove(m_strWindow.data(), m_bytes.data() + m_nPos, kept);
    // Growing may move the buffer and leave m_bytes pointing at the old one, so the kept bytes are
    // moved first and the view is set again after the reads.
    if (m_strWindow.size() < want)
        m_strWindow.resize(want);
    // Adding m_nPos here before it is reset leaves Position() unchanged.
    m_nConsumed += m_nPos;
    m_nPos = 0;
    std::size_t filled = kept;
    while (filled < want && m_nFileLeft > 0) {
        const ssize_t n =
            ::read(m_fd, m_strWindow.data() + filled, std::min(want - filled, m_nFileLeft));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bytes = std::string_view(m_strWindow.data(), filled);
            m_nFileLeft = 0;
            return Fail(n < 0 ? std::strerror(errno) : "the file ends too early");
        }
        filled += static_cast<std::size_t>(n);
        m_nFileLeft -= static_cast<std::size_t>(n);
    }
    m_bytes = std::string_view(m_strWindow.data(), filled);
    return true;
}

bool CArchiveReader::Fail(const std::string& why) {
    if (!m_bFailed) {
        m_bFailed = true;
        m_strError = why;
    }
    return false;
}

bool CArchiveReader::Take(std::size_t count, const char*& data) {
    if (m_bFailed)
        return false;
    // Tested before Refill, so a damaged length fails before the window grows for it.
    if (count > Remaining())
        return Fail("the file ends too early");
    if (count > m_bytes.size() - m_nPos && !Refill(count))
        return false;
    data = m_bytes.data() + m_nPos;
    m_nPos += count;
    return true;
}

bool CArchiveReader::ReadUInt16(std::uint16_t& value) {
    const char* p = nullptr;
    if (!Take(2, p))
        return false;
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                       (static_cast<unsigned char>(p[1]) << 8));
    return true;
}

bool CArchiveReader::ReadUInt32(std::uint32_t& value) {
    const char* p = nullptr;
    if (!Take(4, p))
        return false;
    value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return true;
}

bool CArchiveReader::ReadInt32(std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!ReadUInt32(raw))
        return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool CArchiveReader::ReadString(std::string& text) {
    text.clear();
    return AppendString(text);
}

// Lengths up to 254 take one byte; 0xFF announces a 16-bit word, and the word 0xFFFF a 32-bit one.
// The bytes FF 2C 01 thus give 300.
bool CArchiveReader::ReadLength(std::uint32_t& length) {
    const char* p = nullptr;
    if (!Take(1, p))
        return false;
    length = static_cast<unsigned char>(p[0]);
    if (length == 0xFF) {
        std::uint16_t word = 0;
        if (!ReadUInt16(word))
            return false;
        length = word;
        if (word == 0xFFFE)
            return Fail("a string in a form this program does not write");
        if (word == 0xFFFF && !ReadUInt32(length))
            return false;
    }
    return true;
}

bool CArchiveReader::AppendString(std::string& text) {
    std::uint32_t length = 0;
    const char* p = nullptr;
    if (!ReadLength(length) || !Take(length, p))
        return false;
    text.append(p, length);
    return true;
}

bool CArchiveReader::SkipString(std::uint32_t& length, std::uint64_t& at) {
    std::uint32_t skipped = 0;
    if (!ReadLength(skipped))
        return false;
    if (skipped > Remaining())
        return Fail("the file ends too early");
    const std::uint64_t begins = Position();
    const std::size_t inWindow = std::min<std::size_t>(skipped, m_bytes.size() - m_nPos);
    m_nPos += inWindow;
    if (inWindow < skipped) {
        // The rest lies beyond the window: the file is passed over, not read.
        const std::size_t beyond = skipped - inWindow;
        // The descriptor stands at the window's end, so the seek covers just the part beyond it:
        // with 10 bytes in the window and a text of 100 it moves 90, and Position() still grows by
        // 100.
        if (::lseek(m_fd, static_cast<off_t>(beyond), SEEK_CUR) < 0)
            return Fail(std::strerror(errno));
        m_nFileLeft -= beyond;
        m_nConsumed += beyond;
    }
    length = skipped;
    at = begins;
    return true;
}

bool CArchiveReader::ReadObjectTag(const std::string& expectedClass) {
    std::uint16_t tag = 0;
    if (!ReadUInt16(tag))
        return false;
    // Tested first because 0xFFFF also has the kClassTag bit set.
    if (tag == kNewClassTag) {
        std::uint16_t schema = 0;
        std::uint16_t nameLength = 0;
        if (!ReadUInt16(schema) || !ReadUInt16(nameLength))
            return false;
        const char* p = nullptr;
        if (!Take(nameLength, p))
            return false;
        std::string name(p, nameLength);
        if (name != expectedClass)
            return Fail("an object of class \"" + name + "\" where \"" + expectedClass +
                        "\" was expected");
        if (schema != kSchema)
            return Fail("class \"" + name + "\" with schema " + std::to_string(schema));
        // A new class takes two numbers: the first class is 1 and its object 2, a second object of
        // it 3, and the next new class 4.
        m_arrMap.push_back(name);
        m_arrMap.emplace_back(); // the object
        return true;
    }
    std::uint32_t classIndex = 0;
    if (tag == kBigObjectTag) {
        std::uint32_t big = 0;
        if (!ReadUInt32(big))
            return false;
        if (!(big & kBigClassTag))
            return Fail("a reference to an earlier object");
        classIndex = big & ~kBigClassTag;
    } else if (tag & kClassTag) {
        classIndex = tag & ~kClassTag;
    } else {
        return Fail("a reference to an earlier object");
    }
    // Object entries are empty strings, so a number that points at an object instead of a class is
    // refused too.
    if (classIndex == 0 || classIndex >= m_arrMap.size() || m_arrMap[classIndex].empty())
        return Fail("a reference to an unknown class");
    if (m_arrMap[classIndex] != expectedClass)
        return Fail("an object of class \"" + m_arrMap[classIndex] + "\" where \"" + expectedClass +
                    "\" was expected");
    // The object takes a number here as well, or later class numbers would no longer match the
    // writer's.
    m_arrMap.emplace_back();
    return true;
}
