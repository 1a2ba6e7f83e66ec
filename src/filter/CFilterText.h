#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The byte-string operations the rule tests share. Letter case is ASCII only
// and independent of the locale: bytes above 127 never change case.
class CFilterText {
public:
    static char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
    static char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
    static void LowerInPlace(std::string& text);
    static std::string ToLower(std::string_view text);
    static bool EqualsNoCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
                return false;
        return true;
    }
    // Whether an upper-case copy of the text equals it (no ASCII lower-case letter).
    static bool IsUpperCase(std::string_view text);

    // Without leading and trailing space, tab, LF, VT, FF and CR.
    static std::string_view Trim(std::string_view text);

    // Every byte but ASCII letters and digits separates words.
    static bool IsDelimiter(char c) {
        const char upper = ToUpperAscii(c);
        return !((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'));
    }

    // -1 when not found; "" is found at start; start < 0 counts as 0 and a
    // start beyond the text finds nothing.
    // With foldPattern the pattern is compared as if turned to lower case
    // (for a text that already is), without making the copy.
    static std::ptrdiff_t FindFrom(std::string_view text, std::string_view pattern,
                                   std::ptrdiff_t start, bool foldPattern = false);
    static std::ptrdiff_t FindNoCase(std::string_view text, std::string_view pattern,
                                     std::ptrdiff_t start);
    static std::ptrdiff_t FindCharFrom(std::string_view text, char c, std::ptrdiff_t start);
    static std::ptrdiff_t CountTokens(std::string_view text, std::string_view delimiter);
    static std::string GetToken(std::string_view text, std::string_view delimiter,
                                std::ptrdiff_t n);
    static bool ContainsWord(std::string_view pattern, std::string_view value,
                             bool foldPattern = false);
    // Whether the text begins (ends) with the pattern, folded as in FindFrom.
    static bool StartsWith(std::string_view text, std::string_view pattern, bool foldPattern);
    static bool EndsWith(std::string_view text, std::string_view pattern, bool foldPattern);
    static std::string ExtractAddress(std::string_view text);
    // ExtractAddress as a part of the text itself, without a copy.
    static std::string_view AddressPart(std::string_view text);
    static std::string SenderDomain(std::string_view address);

    // Whether the text begins with a decimal number (optional sign, digits
    // with an optional decimal point, optional exponent) whose value is not
    // zero as a double. "inf", "nan" and hexadecimal forms are not numbers
    // here, and "0x10" reads as 0.
    static bool StartsWithNonZeroNumber(std::string_view text);
    // The length of the longest beginning of the text in that grammar; 0 when none.
    static std::size_t NumberPrefixLength(std::string_view text);
};
