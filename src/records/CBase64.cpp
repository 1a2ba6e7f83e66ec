/*
 * Turns bytes into padded base64 and back through OpenSSL's block functions, checking the text
 * beforehand and trimming the result to its true length afterwards.
 */
#include "CBase64.h"

#include <openssl/evp.h>

std::string CBase64::Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends: 5 bytes need 9, and the resize leaves 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool CBase64::Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    // EVP_DecodeBlock would skip leading blanks and trailing line ends, so they are refused here.
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || c == '='))
            return false;
    if (text.empty())
        return true;
    bytes.assign(text.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) {
        bytes.clear();
        return false;
    }
    // EVP_DecodeBlock counts the padding as data.
    std::size_t length = static_cast<std::size_t>(n);
    // "TQ==" gives n = 3; each test takes one off, leaving 1 byte.
    if (text.back() == '=')
        --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        --length;
    bytes.resize(length);
    return true;
}
