#include "CMailboxSecrets.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "CSecureWipe.h"

namespace {

std::string ToBase64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool FromBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    if (text.empty())
        return true;
    bytes.assign(text.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return false;
    std::size_t length = static_cast<std::size_t>(n);
    if (text.back() == '=')
        --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        --length;
    bytes.resize(length);
    return true;
}

} // namespace

void CMailboxSecrets::Wipe() {
    CSecureWipe::Wipe(m_strPassword);
    CSecureWipe::Wipe(m_strRefreshToken);
    CSecureWipe::Wipe(m_strAccessToken);
    m_nAccessExpiry = 0;
}

std::string CMailboxSecrets::Encode() const {
    return "password=" + ToBase64(m_strPassword) + "\nrefresh=" + ToBase64(m_strRefreshToken) +
           "\naccess=" + ToBase64(m_strAccessToken) +
           "\nexpires=" + std::to_string(m_nAccessExpiry) + "\n";
}

bool CMailboxSecrets::Decode(const std::string& text, CMailboxSecrets& secrets) {
    secrets.Wipe();
    std::size_t pos = 0;
    int fields = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        bool ok = true;
        if (name == "password")
            ok = FromBase64(value, secrets.m_strPassword);
        else if (name == "refresh")
            ok = FromBase64(value, secrets.m_strRefreshToken);
        else if (name == "access")
            ok = FromBase64(value, secrets.m_strAccessToken);
        else if (name == "expires")
            secrets.m_nAccessExpiry = std::strtoll(value.c_str(), nullptr, 10);
        else
            continue; // a field of a later version
        std::string spent = line + value;
        CSecureWipe::Wipe(spent);
        if (!ok) {
            secrets.Wipe();
            return false;
        }
        ++fields;
    }
    if (fields == 0)
        secrets.Wipe();
    return fields > 0;
}
