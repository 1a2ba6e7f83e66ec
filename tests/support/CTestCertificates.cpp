/*
 * Runs the openssl command through the shell to build a small certificate authority and the server
 * certificates, all in one temporary folder. The constructor creates the folder and the destructor
 * removes it. Make has to succeed before the file paths, the trust store or Fingerprint have
 * anything real to refer to. Openssl calls go through Run, which leaves the output in openssl.out,
 * where Fingerprint then picks up its result.
 */
#include "CTestCertificates.h"
#include "CTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "CTestHome.h"

namespace {

const char* KindName(CTestCertificates::Kind kind) {
    switch (kind) {
    case CTestCertificates::Kind::Valid:
        return "valid";
    case CTestCertificates::Kind::Expired:
        return "expired";
    case CTestCertificates::Kind::WrongHost:
        return "wronghost";
    case CTestCertificates::Kind::SelfSigned:
        return "selfsigned";
    }
    return "";
}

} // namespace

CTestCertificates::CTestCertificates() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the X's in place, so pattern
    // holds the real path afterwards; on failure m_strRoot stays empty, which Make and the
    // destructor check.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/twca-XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_strRoot = pattern;
}

CTestCertificates::~CTestCertificates() {
    if (!m_strRoot.empty())
        CTestHome::RemoveTree(m_strRoot);
}

std::string CTestCertificates::CertificateFile(Kind kind) const {
    return m_strRoot + "/" + KindName(kind) + ".pem";
}

bool CTestCertificates::Run(const std::string& arguments, std::string& error) const {
    const std::string output = m_strRoot + "/openssl.out";
    // The cd lets arguments use bare names such as ca.pem. Each call overwrites the output file,
    // and stdin from /dev/null keeps openssl from waiting for input.
    const std::string command =
        "cd '" + m_strRoot + "' && openssl " + arguments + " >'" + output + "' 2>&1 </dev/null";
    if (std::system(command.c_str()) == 0)
        return true;
    error = "openssl " + arguments + ": " + CTestFiles::Read(output);
    return false;
}

bool CTestCertificates::Make(std::string& error) {
    if (m_strRoot.empty()) {
        error = "no temporary folder";
        return false;
    }
    const std::string newKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    if (!CTestFiles::Write(m_strRoot + "/local.ext",
                           "subjectAltName=DNS:localhost,IP:127.0.0.1\n") ||
        !CTestFiles::Write(m_strRoot + "/other.ext", "subjectAltName=DNS:mail.example.org\n")) {
        error = "cannot write the extension files";
        return false;
    }
    const std::string sign = "x509 -req -in server.csr -CA ca.pem -CAkey ca.key ";
    // Order matters: signing needs ca.pem, ca.key and server.csr. The chain stops at the first
    // failure, so error describes that command.
    return Run("req -x509 " + newKey +
                   "-keyout ca.key -out ca.pem -days 30 -subj '/CN=Tarnwick Test CA'",
               error) &&
           Run("req " + newKey + "-keyout server.key -out server.csr -subj '/CN=localhost'",
               error) &&
           Run(sign + "-days 30 -extfile local.ext -out valid.pem", error) &&
           // Ends a day before it begins: expired from the start.
           Run(sign + "-days -1 -extfile local.ext -out expired.pem", error) &&
           Run(sign + "-days 30 -extfile other.ext -out wronghost.pem", error) &&
           Run("x509 -req -in server.csr -key server.key -days 30 -extfile local.ext "
               "-out selfsigned.pem",
               error);
}

void CTestCertificates::UseAsTrustStore() const {
    ::setenv("SSL_CERT_FILE", AuthorityFile().c_str(), 1);
    // A folder without certificates, so that the system's own are not used.
    ::setenv("SSL_CERT_DIR", m_strRoot.c_str(), 1);
}

std::string CTestCertificates::Fingerprint(Kind kind) const {
    std::string error;
    if (!Run("x509 -in '" + CertificateFile(kind) + "' -noout -fingerprint -sha256", error))
        return "";
    std::string text = CTestFiles::Read(m_strRoot + "/openssl.out");
    // The digest follows the first '=' in openssl's output line; the label before it is dropped.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "";
    text = text.substr(equals + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
