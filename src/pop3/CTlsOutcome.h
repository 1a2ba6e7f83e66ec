#pragma once

#include <string>

#include "CCertificateInfo.h"

// What an attempt to encrypt a connection came to.
class CTlsOutcome {
public:
    enum class Result {
        Encrypted,       // the handshake is done and the server is who it should be
        Unsupported,     // the transport cannot encrypt
        HandshakeFailed, // m_strReason has the library's words
        OldProtocol,     // the server offers nothing newer than TLS 1.1
        NotVerified,     // the chain does not verify; m_strReason says why
        WrongHost,       // the certificate is for another name or address
        PinChanged,      // not the certificate the user trusted (m_strPinned)
    };

    bool IsEncrypted() const { return m_result == Result::Encrypted; }

    Result m_result = Result::Unsupported;
    std::string m_strReason;
    // The server's certificate, whenever the handshake got that far.
    CCertificateInfo m_certificate;
    std::string m_strPinned;
};
