/*
 * Turns typed words into numbers or comparable text, and makes stored text fit for tab-separated
 * output, a terminal or a shell command line. The functions share no state and need no order of
 * calls. Number parsing and trimming go through the account form's validation, and TsvLine sends
 * each field through EscapeField before it adds its own tabs and line feed.
 */
#include "CCliText.h"

#include <cstdio>

#include "forms/CAccountValidation.h"
#include "text/CReadableText.h"

bool CCliText::ParseInt(const std::string& text, std::int64_t lower, std::int64_t upper,
                        std::int64_t& value) {
    return CAccountValidation::ParseNumber(text, lower, upper, value);
}

std::string CCliText::Trim(const std::string& text) {
    return CAccountValidation::Trim(text);
}

std::string CCliText::Lower(const std::string& text) {
    std::string result = text;
    // Only the ASCII letters change, so the bytes of a UTF-8 sequence pass through untouched and
    // the locale has no say.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool CCliText::EqualsNoCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

std::string CCliText::EscapeField(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // A C1 control is U+0080 to U+009F, in UTF-8 0xC2 and 0x80 to 0x9F.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // Tab, CR and LF are left to the switch below. For a C1 pair ++i also consumes the second
        // byte: C2 85 comes out as \x85, while C2 A9 is no control and is copied.
        if (c1 || ((byte < 0x20 || byte == 0x7F) && c != '\t' && c != '\r' && c != '\n')) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X",
                          c1 ? static_cast<unsigned char>(text[++i]) : byte);
            result += hex;
            continue;
        }
        switch (c) {
        case '\t':
            result += "\\t";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\n':
            result += "\\n";
            break;
        // Doubling keeps a typed backslash and t apart from a real tab.
        case '\\':
            result += "\\\\";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

std::string CCliText::TsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\t';
        line += EscapeField(fields[i]);
    }
    line += '\n';
    return line;
}

std::string CCliText::Hex2(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value));
    return buffer;
}

std::string CCliText::ToUnixLines(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR without an LF after it stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        result += text[i];
    }
    return result;
}

bool CCliText::HasControl(const std::string& text) {
    // Signed, a byte from 0x80 up would be negative and count as a control.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::string CCliText::ForTerminal(const std::string& text) {
    return CReadableText::ReplaceControls(text, '?', "\t\r\n");
}

std::string CCliText::ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so the quoting is closed and reopened
        // around the quote: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
