#pragma once

#include <string>
#include <string_view>

// Turns the bytes of a blacklist file into the blacklist text: every line,
// however it ended (CR, LF, CR LF or LF CR; CR CR is two ends), followed by
// CR LF. A file beginning FF FE or FE FF is UTF-16 (low or high byte first)
// and becomes UTF-8, an unpaired surrogate becoming '?' and a lone last byte
// dropped; a file beginning EF BB BF loses the mark and keeps its bytes.
// Lines of any length are kept whole.
//
// The blacklist is that text in memory: the newest entry first, each line
// ended by CR LF. An entry matches wherever it occurs in the text.
class CBlacklistText {
public:
    // The text occurs anywhere in the blacklist, ASCII letter case ignored.
    static bool Contains(std::string_view blacklist, std::string_view text);
    // Puts the address in front of the blacklist, followed by CR LF.
    static void Prepend(std::string& blacklist, const std::string& address);

    static std::string Decode(std::string_view bytes);

    // UTF-16 code units (the byte-order mark already removed) as UTF-8.
    static std::string Utf16ToUtf8(std::string_view bytes, bool lowByteFirst);
    // The lines of 8-bit text, each followed by CR LF.
    static std::string NormaliseLineEnds(std::string_view text);
};
