/*
 * Stateless string helpers that the commands share for reading arguments and writing output.
 * Number parsing and trimming are handed to CAccountValidation, so the command line follows the
 * same rules as the account records. TsvLine builds on EscapeField and EqualsNoCase on Lower; the
 * rest stand alone, and each returns a new string or a plain result.
 */
#include "CCliText.h"

#include <cstdio>

#include "records/CAccountValidation.h"

bool CCliText::ParseInt(const std::string& text, std::int64_t lower, std::int64_t upper,
                        std::int64_t& value) {
    return CAccountValidation::ParseNumber(text, lower, upper, value);
}

std::string CCliText::Trim(const std::string& text) {
    return CAccountValidation::Trim(text);
}

std::string CCliText::Lower(const std::string& text) {
    std::string result = text;
    // Only the bytes A to Z change, whatever the locale, so the bytes of a multi-byte UTF-8
    // character pass through unharmed.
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
    for (char c : text) {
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
        // The backslash is escaped too, so that a reader can tell a typed backslash followed by n
        // from a real line feed.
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
        // Only a CR directly before an LF is dropped. A lone CR stays: CR CR LF comes out as CR
        // LF.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        result += text[i];
    }
    return result;
}

bool CCliText::HasControl(const std::string& text) {
    // Read as unsigned char, because with a signed char bytes from 0x80 up would be negative and
    // count as below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::string CCliText::ForTerminal(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F)
            c = '?';
    }
    return result;
}
