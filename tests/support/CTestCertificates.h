#pragma once

#include <string>

// A test certificate authority and server certificates, made with the openssl
// command in a temporary folder of their own (removed with the object).
//
// The server certificates share one key and name the server as "localhost"
// and 127.0.0.1, except WrongHost, which names only mail.example.org. Valid
// and WrongHost are signed by the test authority, Expired too but its time
// ended a day before it began, and SelfSigned signs itself.
//
// UseAsTrustStore makes the authority the only one this process trusts
// (SSL_CERT_FILE, SSL_CERT_DIR), as a system store would hold it.
class CTestCertificates {
public:
    enum class Kind { Valid, Expired, WrongHost, SelfSigned };

    CTestCertificates();
    ~CTestCertificates();
    CTestCertificates(const CTestCertificates&) = delete;
    CTestCertificates& operator=(const CTestCertificates&) = delete;

    // Makes everything; on failure `error` has the command and its output.
    bool Make(std::string& error);
    void UseAsTrustStore() const;

    std::string AuthorityFile() const { return m_strRoot + "/ca.pem"; }
    std::string CertificateFile(Kind kind) const;
    std::string KeyFile() const { return m_strRoot + "/server.key"; }
    // The SHA-256 fingerprint of a certificate as the transport shows it.
    std::string Fingerprint(Kind kind) const;

private:
    bool Run(const std::string& arguments, std::string& error) const;

    std::string m_strRoot;
};
