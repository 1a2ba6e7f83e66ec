/*
 * Clears a mailbox's secrets and converts them to and from lines of name=value text. Decode starts
 * from a wiped record, fills it line by line and wipes it again on failure, so a false result
 * leaves nothing in it.
 */
#include "CMailboxSecrets.h"

#include <cstdlib>

#include "CBase64.h"
#include "CSecureWipe.h"

void CMailboxSecrets::Wipe() {
    CSecureWipe::Wipe(m_strPassword);
    CSecureWipe::Wipe(m_strRefreshToken);
    CSecureWipe::Wipe(m_strAccessToken);
    m_nAccessExpiry = 0;
}

std::string CMailboxSecrets::Encode() const {
    return "password=" + CBase64::Encode(m_strPassword) +
           "\nrefresh=" + CBase64::Encode(m_strRefreshToken) +
           "\naccess=" + CBase64::Encode(m_strAccessToken) +
           "\nexpires=" + std::to_string(m_nAccessExpiry) + "\n";
}

bool CMailboxSecrets::Decode(const std::string& text, CMailboxSecrets& secrets) {
    secrets.Wipe();
    std::size_t pos = 0;
    int fields = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        // A last line without its newline is ignored; Encode ends every line with one.
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The first '=' ends the name, so base64 padding stays in the value: "password=TQ==" gives
        // "TQ==".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        bool ok = true;
        if (name == "password")
            ok = CBase64::Decode(value, secrets.m_strPassword);
        else if (name == "refresh")
            ok = CBase64::Decode(value, secrets.m_strRefreshToken);
        else if (name == "access")
            ok = CBase64::Decode(value, secrets.m_strAccessToken);
        else if (name == "expires")
            secrets.m_nAccessExpiry = std::strtoll(value.c_str(), nullptr, 10);
        else
            continue; // a field of a later version
        std::string spent = line + value;
        CSecureWipe::Wipe(spent);
        // One undecodable value also discards the fields read before it.
        if (!ok) {
            secrets.Wipe();
            return false;
        }
        ++fields;
    }
    // One known field is enough, and those missing stay empty; unknown names are not counted.
    if (fields == 0)
        secrets.Wipe();
    return fields > 0;
}
