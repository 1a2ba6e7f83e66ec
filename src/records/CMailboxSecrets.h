#pragma once

#include <cstdint>
#include <string>

// Everything secret about one mailbox: its password and, for a mailbox that
// signs in with an OAuth2 provider, the refresh token, the access token and
// the time (seconds since 1970, UTC) at which the access token expires.
// Wiped when destroyed.
struct CMailboxSecrets {
    CMailboxSecrets() = default;
    CMailboxSecrets(const CMailboxSecrets&) = default;
    CMailboxSecrets& operator=(const CMailboxSecrets&) = default;
    ~CMailboxSecrets() { Wipe(); }

    std::string m_strPassword;
    std::string m_strRefreshToken;
    std::string m_strAccessToken;
    std::int64_t m_nAccessExpiry = 0;

    bool HasTokens() const { return !m_strRefreshToken.empty() || !m_strAccessToken.empty(); }
    void Wipe();

    // One line per field ("password=", "refresh=", "access=" with the value
    // in base64, "expires=" with the decimal time), so that any bytes fit.
    std::string Encode() const;
    // False for text that is not what Encode writes; `secrets` is then empty.
    static bool Decode(const std::string& text, CMailboxSecrets& secrets);
};
