#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text helpers of the command line: strict number parsing, trimming, ASCII
// case folding and the escaping of tab-separated output.
class CCliText {
public:
    // A whole decimal number (an optional '-' and digits, nothing else) within
    // [lower, upper]. False for anything else, the value then untouched.
    static bool ParseInt(const std::string& text, std::int64_t lower, std::int64_t upper,
                         std::int64_t& value);
    // Leading and trailing blanks (space, tab, CR, LF) removed, as the dialogs trim.
    static std::string Trim(const std::string& text);
    static std::string Lower(const std::string& text);
    static bool EqualsNoCase(const std::string& a, const std::string& b);
    // A tab, CR or LF as \t, \r, \n, a backslash as \\ and any other control
    // character (C0, DEL, C1 in UTF-8) as \x and its two hexadecimal digits,
    // so one record stays one line of tab-separated fields and no field can
    // drive a terminal.
    static std::string EscapeField(const std::string& text);
    // Fields joined by tabs after EscapeField, and a line feed.
    static std::string TsvLine(const std::vector<std::string>& fields);
    // 0x followed by two hexadecimal digits (more when the value needs them).
    static std::string Hex2(std::uint32_t value);
    // CR LF pairs as LF, for text shown on a terminal.
    static std::string ToUnixLines(const std::string& text);
    // For a terminal: every control character but tab, CR and LF (escape
    // sequences in a sender's text could drive the terminal), C1 in UTF-8
    // included, shown as '?'.
    static std::string ForTerminal(const std::string& text);
    // True when the text holds a byte below 0x20 or 0x7F (a line break would
    // split one entry of a line-based file into two).
    static bool HasControl(const std::string& text);
};
