/*
 * Decoding picks the encoding from the first bytes, converts UTF-16 to UTF-8 where needed, and
 * passes the result through one line-end pass. Search and insertion then work on that uniform
 * text.
 */
#include "CBlacklistText.h"

#include "CFilterText.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string CBlacklistText::Utf16ToUtf8(std::string_view bytes, bool lowByteFirst) {
    // Integer division leaves out an odd last byte, so unitAt stays within the data.
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return lowByteFirst ? (a | (b << 8)) : ((a << 8) | b);
    };
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            // The increment consumes the second half of the pair. D83D DE00 gives 0x10000 + 0xF400
            // + 0x200 = 0x1F600.
            const std::uint32_t low = unitAt(++i);
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            out.push_back('?'); // has no form in UTF-8
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string CBlacklistText::NormaliseLineEnds(std::string_view text) {
    std::string out;
    // An estimate with room for added CRs and a final line end; text with many short lines simply
    // grows the string.
    out.reserve(text.size() + text.size() / 16 + 2);
    std::size_t lineStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') {
            ++pos;
            continue;
        }
        out.append(text.substr(lineStart, pos - lineStart));
        out.append("\r\n");
        // A CR LF or LF CR pair is one line end; two of the same are two.
        const char partner = c == '\r' ? '\n' : '\r';
        // In "a\r\n\nb" the CR takes the LF after it and the second LF stands alone, so the result
        // is "a\r\n\r\nb\r\n". Text that is already normalised comes out unchanged.
        pos += (pos + 1 < text.size() && text[pos + 1] == partner) ? 2 : 1;
        lineStart = pos;
    }
    // Only a last line without an end gets here; empty text stays empty and text that ended
    // properly gains no extra line.
    if (lineStart < text.size()) {
        out.append(text.substr(lineStart));
        out.append("\r\n");
    }
    return out;
}

std::string CBlacklistText::Decode(std::string_view bytes) {
    // substr stops at the end of the data, so a file shorter than the mark just fails the
    // comparison.
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (startsWith("\xFF\xFE"))
        return NormaliseLineEnds(Utf16ToUtf8(bytes.substr(2), true));
    if (startsWith("\xFE\xFF"))
        return NormaliseLineEnds(Utf16ToUtf8(bytes.substr(2), false));
    if (startsWith("\xEF\xBB\xBF"))
        return NormaliseLineEnds(bytes.substr(3));
    return NormaliseLineEnds(bytes);
}

bool CBlacklistText::Contains(std::string_view blacklist, std::string_view text) {
    return CFilterText::FindNoCase(blacklist, text, 0) != -1;
}

void CBlacklistText::Prepend(std::string& blacklist, const std::string& address) {
    // The CR LF keeps the new address from running into the entry that was first until now.
    blacklist.insert(0, address + "\r\n");
}
