#pragma once

#include <memory>

#include "CMailSocket.h"

struct ssl_st;

// TCP that can be encrypted with TLS (OpenSSL) at any point after the
// connect: from the first byte (POP3S) or after STLS.
//
// Until StartTls it is exactly the plain socket. StartTls speaks TLS 1.2 or
// later, sends the server name (SNI) for a host name and none for an address
// literal, and checks the certificate against the system's authorities
// (SSL_CERT_FILE and SSL_CERT_DIR are honoured; CTlsAuthorities keeps one
// store of them while their files are unchanged) and against the host name
// or address. A pinned certificate is compared with its pin alone and needs
// no authorities. The handshake and every later read and write wait with poll() on
// the socket, whichever direction the library asks for, never longer than the
// connect's timeout at a time. A failed handshake closes the connection
// before any data goes out.
class CTlsTransport : public CMailTransport {
public:
    CTlsTransport();
    ~CTlsTransport() override;
    CTlsTransport(const CTlsTransport&) = delete;
    CTlsTransport& operator=(const CTlsTransport&) = delete;

    // The plain connection under the encryption waits with the same hook.
    void SetWaitHook(WaitHook hook) override {
        m_plain.SetWaitHook(hook);
        CMailTransport::SetWaitHook(std::move(hook));
    }
    bool Create() override;
    bool ConnectTo(const std::string& host, int port, unsigned timeoutMs) override;
    bool Send(const char* data, std::size_t length) override;
    long Receive(char* buffer, std::size_t size) override;
    bool WaitReadable(int timeoutMs, bool& readable) override;
    long SendSome(const char* data, std::size_t length) override;
    bool WaitReadableOrWritable(int timeoutMs, bool& readable, bool& writable) override;
    void Close() override;
    bool IsOpen() const override { return m_plain.IsOpen(); }

    CTlsOutcome StartTls(const std::string& host, const std::string& pinnedFingerprint) override;
    bool IsEncrypted() const override { return m_pSsl != nullptr; }
    std::string ConnectFailure() const override { return m_plain.ConnectFailure(); }

private:
    // Waits for what the library asked for after `result`; false on a
    // failure, a close or the deadline.
    bool WaitForLibrary(int result, std::chrono::steady_clock::time_point deadline);
    bool Handshake(CTlsOutcome& outcome);
    void DropUnread();
    void EndTls();

    CMailSocket m_plain;
    ssl_st* m_pSsl = nullptr;
    // The first certificate problem the library met, X509_V_OK when none.
    long m_nVerifyError = 0;
    // Set once the peer ended the TLS stream: 0 for a proper close, -1 for an
    // error; what Receive then returns.
    bool m_bEnded = false;
    long m_nEndResult = 0;
};
