#pragma once

#include <string>
#include <string_view>

// Base64 (RFC 4648, with padding) for the SASL responses of the POP3 client
// and the fields of a keyring entry.
class CBase64 {
public:
    static std::string Encode(std::string_view bytes);
    // False for text that is not base64 (blanks and line ends are not
    // skipped); `bytes` is then empty.
    static bool Decode(std::string_view text, std::string& bytes);
};
