#pragma once

#include <string>

// Hex digits of bytes, upper case, two per byte: byte layouts in tests read
// as the bytes a hex dump of the file shows.
inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
