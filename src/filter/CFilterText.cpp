/*
 * Byte-level string helpers for testing text against filter patterns: case folding, trimming,
 * searching, splitting, address parts and number prefixes. The functions keep no state between
 * calls, apart from one locale object created on first use. Searches take and return signed
 * positions, with -1 for no match, and share one clamping step for the start index. Word and
 * single-character searches are built on the general search, and the sender's domain on the token
 * functions. Functions that return a view point into the caller's text, so that text must outlive
 * the result.
 */
#include "CFilterText.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

void CFilterText::LowerInPlace(std::string& text) {
    // Without a branch per byte, so that the compiler can fold many at once.
    for (char& c : text) {
        // The range test needs an unsigned byte: anything below 'A' wraps to a large value and
        // fails "< 26". For 'A' (65) the difference is 0, the test gives 1, and 1 << 5 sets bit
        // 32, making 97, 'a'. For '@' (64) the difference wraps to 255 and the byte stays as it
        // is.
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(byte | ((static_cast<unsigned char>(byte - 'A') < 26) << 5));
    }
}

std::string CFilterText::ToLower(std::string_view text) {
    std::string lower(text);
    LowerInPlace(lower);
    return lower;
}

bool CFilterText::IsUpperCase(std::string_view text) {
    // Text without letters passes too, so "" and "123" both count as upper case.
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

namespace {

bool IsSpace(char c) {
    // The range '\t' to '\r' is the five codes 9 to 13: tab, LF, VT, FF and CR. Comparing directly
    // keeps the result independent of the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::string_view CFilterText::Trim(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsSpace(text[first]))
        ++first;
    std::size_t last = text.size();
    // Stopping at first matters for text that is all white space: both ends meet and the result is
    // an empty view.
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

namespace {

// A start index clamped to the text: -1 when it lies beyond the end.
std::ptrdiff_t ClampStart(std::string_view text, std::ptrdiff_t start) {
    if (start < 0)
        return 0;
    // A start equal to the size is allowed, so an empty pattern can still be found at the very
    // end.
    if (static_cast<std::size_t>(start) > text.size())
        return -1;
    return start;
}

} // namespace

std::ptrdiff_t CFilterText::FindFrom(std::string_view text, std::string_view pattern,
                                     std::ptrdiff_t start, bool foldPattern) {
    start = ClampStart(text, start);
    if (start < 0)
        return -1;
    const std::size_t m = pattern.size();
    // Header values and addresses are short: a plain loop beats the library
    // search and its calls there. Long texts (the blacklist) use the library.
    constexpr std::size_t kShort = 256;
    if (text.size() > kShort) {
        // The pattern is folded once, before the search. The copy must stay alive until find
        // returns, because the view passed below points into it.
        const std::string folded = foldPattern ? ToLower(pattern) : std::string();
        const auto found =
            text.find(foldPattern ? std::string_view(folded) : pattern, std::size_t(start));
        return found == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(found);
    }
    if (m > text.size())
        return -1;
    // This must come before pattern[0] is read. It gives the same answer as the library search
    // above, which also finds an empty pattern at start.
    if (m == 0)
        return start;
    const char first = foldPattern ? ToLowerAscii(pattern[0]) : pattern[0];
    // The bound is written as a sum because text.size() - m would be unsigned. It also keeps
    // text[i + k] inside the text. With "abcab", "ab" and start 1, the last index tried is 3,
    // since 3 + 2 <= 5, and it matches.
    for (std::size_t i = static_cast<std::size_t>(start); i + m <= text.size(); ++i) {
        if (text[i] != first)
            continue;
        std::size_t k = 1;
        // Folding applies to the pattern alone. An upper-case letter in the text never matches
        // when foldPattern is set, so the caller has to pass text that is already lower case.
        while (k < m && text[i + k] == (foldPattern ? ToLowerAscii(pattern[k]) : pattern[k]))
            ++k;
        if (k == m)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

bool CFilterText::StartsWith(std::string_view text, std::string_view pattern, bool foldPattern) {
    // This bounds text[k] in the loop. An empty pattern passes and is a prefix of any text.
    if (pattern.size() > text.size())
        return false;
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (text[k] != (foldPattern ? ToLowerAscii(pattern[k]) : pattern[k]))
            return false;
    return true;
}

bool CFilterText::EndsWith(std::string_view text, std::string_view pattern, bool foldPattern) {
    // Without this check the subtraction below would wrap around, and substr would throw for a
    // position beyond the end.
    if (pattern.size() > text.size())
        return false;
    return StartsWith(text.substr(text.size() - pattern.size()), pattern, foldPattern);
}

std::ptrdiff_t CFilterText::FindNoCase(std::string_view text, std::string_view pattern,
                                       std::ptrdiff_t start) {
    start = ClampStart(text, start);
    if (start < 0)
        return -1;
    // Folding is byte for byte, so searching with a folding comparison gives
    // the same index as searching lower-case copies, without the copies.
    const auto found =
        std::search(text.begin() + start, text.end(), pattern.begin(), pattern.end(),
                    [](char a, char b) { return ToLowerAscii(a) == ToLowerAscii(b); });
    // For an empty pattern std::search returns the start of the range, which is text.end() when
    // start equals the size. That is a match, not a failure: "abc" with "" from 3 gives 3.
    if (found == text.end() && !pattern.empty())
        return -1;
    return found - text.begin();
}

std::ptrdiff_t CFilterText::FindCharFrom(std::string_view text, char c, std::ptrdiff_t start) {
    // The one-byte view points at the parameter c, which lives until FindFrom returns. The
    // character is compared exactly, without folding.
    return FindFrom(text, std::string_view(&c, 1), start);
}

std::ptrdiff_t CFilterText::CountTokens(std::string_view text, std::string_view delimiter) {
    // This counts pieces, not delimiters: "a,,b" has three, and an empty text has one. An empty
    // delimiter leaves the text as a single piece; find would otherwise match it at every
    // position.
    std::ptrdiff_t count = 1;
    if (delimiter.empty())
        return count;
    // The search resumes after the whole delimiter, so matches do not overlap: "aaa" split at "aa"
    // has two pieces. GetToken steps the same way, which keeps its indices in line with this
    // count.
    for (std::size_t pos = text.find(delimiter); pos != std::string_view::npos;
         pos = text.find(delimiter, pos + delimiter.size()))
        ++count;
    return count;
}

std::string CFilterText::GetToken(std::string_view text, std::string_view delimiter,
                                  std::ptrdiff_t n) {
    if (n < 0)
        return {};
    if (delimiter.empty())
        return n == 0 ? std::string(text) : std::string();
    std::size_t begin = 0;
    for (std::ptrdiff_t piece = 0;; ++piece) {
        // When no delimiter follows, end is npos and the piece runs to the end of the text. In
        // "a,b" piece 0 ends at 1, begin becomes 2, and piece 1 is "b".
        const std::size_t end = text.find(delimiter, begin);
        if (piece == n)
            return std::string(
                text.substr(begin, end == std::string_view::npos ? text.npos : end - begin));
        // The last piece has been passed before reaching n. The empty result looks the same as a
        // piece that is itself empty, so callers who care must compare with CountTokens.
        if (end == std::string_view::npos)
            return {};
        begin = end + delimiter.size();
    }
}

bool CFilterText::ContainsWord(std::string_view pattern, std::string_view value, bool foldPattern) {
    if (pattern.empty() || value.empty())
        return false;
    const auto length = static_cast<std::ptrdiff_t>(pattern.size());
    const auto valueLength = static_cast<std::ptrdiff_t>(value.size());
    std::ptrdiff_t p = FindFrom(value, pattern, 0, foldPattern);
    while (p != -1) {
        // The edges of the value count as word boundaries, so "cat" is found in "cat" and "a cat."
        // but not in "cats".
        const bool starts = p == 0 || IsDelimiter(value[static_cast<std::size_t>(p - 1)]);
        const std::ptrdiff_t after = p + length;
        const bool ends =
            after >= valueLength || IsDelimiter(value[static_cast<std::size_t>(after)]);
        if (starts && ends)
            return true;
        // Resume on the last byte of the rejected occurrence, so that a word
        // starting there ("aa" in "aaa aa") is still found.
        const std::ptrdiff_t next = after - 1 > p ? after - 1 : p + 1;
        // The new position is past p in every round, so the loop ends. A one-byte pattern needs
        // the p + 1 case, because there after - 1 equals p.
        p = FindFrom(value, pattern, next, foldPattern);
    }
    return false;
}

std::string CFilterText::ExtractAddress(std::string_view text) {
    return std::string(AddressPart(text));
}

std::string_view CFilterText::AddressPart(std::string_view text) {
    const auto open = text.find('<');
    if (open == std::string_view::npos)
        return text;
    const auto close = text.find('>', open + 1);
    return text.substr(open + 1,
                       close == std::string_view::npos ? std::string_view::npos : close - open - 1);
}

std::string CFilterText::SenderDomain(std::string_view address) {
    // Two pieces mean exactly one '@'. Both "a" and "a@b@c" give an empty domain.
    if (CountTokens(address, "@") != 2)
        return {};
    return GetToken(address, "@", 1);
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    return pos;
}

} // namespace

// Moves pos forward over sign, digits, fraction and exponent, and commits to the last two only
// when they complete a number. For "-1.5e+3x" the result is 7, everything before the 'x'.
std::size_t CFilterText::NumberPrefixLength(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    const std::size_t intStart = pos;
    pos = SkipDigits(text, pos);
    std::size_t digits = pos - intStart;
    // A point needs a digit on at least one side: "5." and ".5" both have length 2, while "." and
    // "-." have 0.
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fracStart = pos + 1;
        const std::size_t fracEnd = SkipDigits(text, fracStart);
        digits += fracEnd - fracStart;
        if (digits > 0)
            pos = fracEnd;
    }
    if (digits == 0)
        return 0;
    // An exponent counts only with at least one digit: "1e" and "1e+" read as 1.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        // The exponent is scanned with its own index, so pos stays before the 'e' when no digit
        // follows.
        std::size_t exp = pos + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-'))
            ++exp;
        const std::size_t expEnd = SkipDigits(text, exp);
        if (expEnd > exp)
            pos = expEnd;
    }
    return pos;
}

bool CFilterText::StartsWithNonZeroNumber(std::string_view text) {
    const std::size_t length = NumberPrefixLength(text);
    if (length == 0)
        return false;
    const std::string_view number = text.substr(0, length);
    // All-zero digits are zero whatever the exponent; skip the conversion.
    const auto mantissaEnd = number.find_first_of("eE");
    // Without an exponent mantissaEnd is npos and substr takes the whole number.
    const std::string_view mantissa = number.substr(0, mantissaEnd);
    if (mantissa.find_first_of("123456789") == std::string_view::npos)
        return false;
    // The grammar has been checked by hand, so the conversion can only read
    // this prefix; it decides underflow to zero exactly as a double would.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod needs a terminating zero, which a view into a longer text does not provide.
    const std::string copy(number);
    // With the "C" locale the decimal point is '.' whatever the program's locale; the current
    // locale is used only if newlocale failed. "1e-400" has a non-zero mantissa but underflows to
    // 0, so it gives false, while "1e400" becomes infinity and gives true.
    const double value =
        cLocale ? strtod_l(copy.c_str(), nullptr, cLocale) : std::strtod(copy.c_str(), nullptr);
    return value != 0.0;
}
