#pragma once

#include <string>
#include <string_view>

// What the user needs to judge a server's certificate: who it names, who
// signed it, when it is valid and its SHA-256 fingerprint. Empty when no
// certificate was received.
class CCertificateInfo {
public:
    bool IsEmpty() const { return m_strFingerprint.empty(); }

    // Thirty-two pairs of upper-case hex digits joined by colons, the form
    // fingerprints are shown and stored in ("AB:01:...").
    static std::string NormalFingerprint(std::string_view text);

    std::string m_strSubject;
    std::string m_strIssuer;
    std::string m_strNotBefore; // "Dec 18 18:31:25 2026 GMT"
    std::string m_strNotAfter;
    std::string m_strFingerprint; // SHA-256 of the DER form, in the normal form
};
