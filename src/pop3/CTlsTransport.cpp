#include "CTlsTransport.h"

#include "CTlsAuthorities.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <climits>
#include <memory>

namespace {

// The key exchange groups offered, fastest first, in the library's upstream
// order. OpenSSL as Debian 12 builds it offers secp384r1, secp521r1,
// secp256r1 and X25519 in that order, and a Dovecot on its default settings
// takes the first: P-384, whose arithmetic costs a few milliseconds on each
// side of every handshake. Offered in this order the same server agrees on
// X25519, which costs a fraction of that. Every group offered before is
// still offered, so a server that takes only one of them is still reached.
constexpr const char* kKeyExchangeGroups =
    "X25519:P-256:X448:P-521:P-384:ffdhe2048:ffdhe3072:ffdhe4096:ffdhe6144:ffdhe8192";

using Clock = std::chrono::steady_clock;

// The slot of an SSL object that points at its transport's verify note.
int VerifyNoteIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Notes the first certificate problem and lets the handshake go on, so that
// the certificate can be shown to the user; the transport refuses the
// connection after the handshake, before anything is sent over it.
int NoteVerifyResult(int ok, X509_STORE_CTX* store) {
    if (ok)
        return 1;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* note = ssl ? static_cast<long*>(SSL_get_ex_data(ssl, VerifyNoteIndex())) : nullptr;
    if (note && *note == X509_V_OK)
        *note = X509_STORE_CTX_get_error(store);
    return 1;
}

// The system's authorities as they are now (SSL_CERT_FILE and SSL_CERT_DIR
// included), shared while their files are unchanged. A pinned certificate
// stands for itself and needs none: its context keeps an empty store.
bool UseAuthorities(SSL_CTX* context, bool needed) {
    if (!needed)
        return true;
    X509_STORE* store = CTlsAuthorities::Store();
    if (!store)
        return false;
    SSL_CTX_set1_cert_store(context, store);
    X509_STORE_free(store);
    return true;
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string FromBio(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return "";
    return FromBio(bio.get());
}

std::string TimeText(const ASN1_TIME* time) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || !time || ASN1_TIME_print(bio.get(), time) != 1)
        return "";
    return FromBio(bio.get());
}

CCertificateInfo DescribeCertificate(X509* certificate) {
    CCertificateInfo info;
    if (!certificate)
        return info;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return info;
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            info.m_strFingerprint += ':';
        info.m_strFingerprint += kHex[digest[i] >> 4];
        info.m_strFingerprint += kHex[digest[i] & 0x0F];
    }
    info.m_strSubject = NameText(X509_get_subject_name(certificate));
    info.m_strIssuer = NameText(X509_get_issuer_name(certificate));
    info.m_strNotBefore = TimeText(X509_get0_notBefore(certificate));
    info.m_strNotAfter = TimeText(X509_get0_notAfter(certificate));
    return info;
}

// The library's words for the first error in its queue, or `fallback`.
std::string LibraryReason(unsigned long error, const char* fallback) {
    if (error == 0)
        return fallback;
    const char* reason = ERR_reason_error_string(error);
    if (reason)
        return reason;
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

bool IsVersionRefusal(unsigned long error) {
    if (ERR_GET_LIB(error) != ERR_LIB_SSL)
        return false;
    const int reason = ERR_GET_REASON(error);
    return reason == SSL_R_TLSV1_ALERT_PROTOCOL_VERSION || reason == SSL_R_UNSUPPORTED_PROTOCOL;
}

} // namespace

CTlsTransport::CTlsTransport() = default;

CTlsTransport::~CTlsTransport() {
    Close();
}

bool CTlsTransport::Create() {
    EndTls();
    return m_plain.Create();
}

bool CTlsTransport::ConnectTo(const std::string& host, int port, unsigned timeoutMs) {
    EndTls();
    return m_plain.ConnectTo(host, port, timeoutMs);
}

void CTlsTransport::EndTls() {
    if (m_pSsl) {
        // A close_notify for a server that is still there; a broken stream
        // gets none.
        if (!m_bEnded)
            SSL_shutdown(m_pSsl);
        SSL_free(m_pSsl);
        m_pSsl = nullptr;
    }
    m_bEnded = false;
    m_nEndResult = 0;
    ERR_clear_error();
}

void CTlsTransport::Close() {
    EndTls();
    m_plain.Close();
}

void CTlsTransport::DropUnread() {
    char discard[4096];
    for (;;) {
        const ssize_t got = ::recv(m_plain.Handle(), discard, sizeof discard, MSG_DONTWAIT);
        if (got <= 0)
            return;
    }
}

bool CTlsTransport::WaitForLibrary(int result, Clock::time_point deadline) {
    const int error = SSL_get_error(m_pSsl, result);
    short events = 0;
    if (error == SSL_ERROR_WANT_READ)
        events = POLLIN;
    else if (error == SSL_ERROR_WANT_WRITE)
        events = POLLOUT;
    else
        return false;
    const int ready = CMailSocket::WaitFor(m_plain.Handle(), events, deadline, this);
    return ready > 0 && !(ready & POLLNVAL);
}

CTlsOutcome CTlsTransport::StartTls(const std::string& host, const std::string& pinnedFingerprint) {
    CTlsOutcome outcome;
    outcome.m_result = CTlsOutcome::Result::HandshakeFailed;
    if (!m_plain.IsOpen() || m_pSsl) {
        outcome.m_strReason = "no connection to encrypt";
        return outcome;
    }
    DropUnread();
    ERR_clear_error();
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              SSL_CTX_free);
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set1_groups_list(context.get(), kKeyExchangeGroups) != 1 ||
        !UseAuthorities(context.get(), pinnedFingerprint.empty())) {
        outcome.m_strReason = LibraryReason(ERR_get_error(), "the TLS library cannot start");
        Close();
        return outcome;
    }
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, NoteVerifyResult);
    // Whole records and what follows them in one read, rather than a read
    // for each record's header and another for its body.
    SSL_CTX_set_read_ahead(context.get(), 1);
    m_pSsl = SSL_new(context.get());
    // SendSome takes what fits and is called again with the rest (and more)
    // at another place in memory.
    if (m_pSsl)
        SSL_set_mode(m_pSsl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m_nVerifyError = X509_V_OK;
    bool prepared = m_pSsl && SSL_set_fd(m_pSsl, m_plain.Handle()) == 1 &&
                    SSL_set_ex_data(m_pSsl, VerifyNoteIndex(), &m_nVerifyError) == 1;
    if (prepared && IsAddressLiteral(host))
        prepared = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pSsl), host.c_str()) == 1;
    else if (prepared)
        prepared = SSL_set_tlsext_host_name(m_pSsl, host.c_str()) == 1 &&
                   SSL_set1_host(m_pSsl, host.c_str()) == 1;
    if (!prepared) {
        outcome.m_strReason = LibraryReason(ERR_get_error(), "the TLS library cannot start");
        m_bEnded = true;
        Close();
        return outcome;
    }
    if (!Handshake(outcome)) {
        m_bEnded = true;
        Close();
        return outcome;
    }
    outcome.m_certificate = DescribeCertificate(SSL_get0_peer_certificate(m_pSsl));
    long verifyError = m_nVerifyError;
    if (verifyError == X509_V_OK)
        verifyError = SSL_get_verify_result(m_pSsl);
    if (outcome.m_certificate.IsEmpty()) {
        outcome.m_strReason = "the server sent no certificate";
        outcome.m_result = CTlsOutcome::Result::NotVerified;
    } else if (!pinnedFingerprint.empty()) {
        // A trusted certificate stands for itself: neither its chain nor its
        // names are asked about, but it must be exactly that certificate.
        outcome.m_strPinned = pinnedFingerprint;
        outcome.m_result = outcome.m_certificate.m_strFingerprint == pinnedFingerprint
                               ? CTlsOutcome::Result::Encrypted
                               : CTlsOutcome::Result::PinChanged;
    } else if (verifyError == X509_V_ERR_HOSTNAME_MISMATCH ||
               verifyError == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        outcome.m_result = CTlsOutcome::Result::WrongHost;
        outcome.m_strReason = X509_verify_cert_error_string(verifyError);
    } else if (verifyError != X509_V_OK) {
        outcome.m_result = CTlsOutcome::Result::NotVerified;
        outcome.m_strReason = X509_verify_cert_error_string(verifyError);
    } else {
        outcome.m_result = CTlsOutcome::Result::Encrypted;
    }
    if (!outcome.IsEncrypted()) {
        // Nothing more goes over a connection to a server that is not the
        // one it should be, not even a close_notify.
        m_bEnded = true;
        Close();
    }
    return outcome;
}

bool CTlsTransport::Handshake(CTlsOutcome& outcome) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_plain.ConnectTimeout());
    for (;;) {
        const int result = SSL_connect(m_pSsl);
        if (result == 1)
            return true;
        const int error = SSL_get_error(m_pSsl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (WaitForLibrary(result, deadline))
                continue;
            outcome.m_strReason = "the server did not answer in time";
            return false;
        }
        const unsigned long reason = ERR_peek_error();
        if (IsVersionRefusal(reason)) {
            outcome.m_result = CTlsOutcome::Result::OldProtocol;
            outcome.m_strReason = LibraryReason(reason, "");
        } else if (error == SSL_ERROR_SYSCALL && reason == 0) {
            outcome.m_strReason = "the server closed the connection";
        } else {
            outcome.m_strReason = LibraryReason(reason, "unknown error");
        }
        return false;
    }
}

bool CTlsTransport::Send(const char* data, std::size_t length) {
    if (!m_pSsl)
        return m_plain.Send(data, length);
    if (m_bEnded)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_plain.ConnectTimeout());
    while (length > 0) {
        std::size_t written = 0;
        const int result = SSL_write_ex(m_pSsl, data, length, &written);
        if (result == 1) {
            data += written;
            length -= written;
            continue;
        }
        if (!WaitForLibrary(result, deadline)) {
            m_bEnded = true;
            m_nEndResult = -1;
            return false;
        }
    }
    return true;
}

long CTlsTransport::SendSome(const char* data, std::size_t length) {
    if (!m_pSsl)
        return m_plain.SendSome(data, length);
    if (m_bEnded)
        return -1;
    if (length == 0)
        return 0;
    std::size_t written = 0;
    const int result = SSL_write_ex(m_pSsl, data, length, &written);
    if (result == 1)
        return static_cast<long>(written);
    const int error = SSL_get_error(m_pSsl, result);
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
        return 0;
    m_bEnded = true;
    m_nEndResult = -1;
    return -1;
}

bool CTlsTransport::WaitReadableOrWritable(int timeoutMs, bool& readable, bool& writable) {
    readable = writable = false;
    if (!m_pSsl)
        return m_plain.WaitReadableOrWritable(timeoutMs, readable, writable);
    if (m_bEnded || SSL_pending(m_pSsl) > 0) {
        readable = writable = true;
        return true;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const int ready = CMailSocket::WaitFor(m_plain.Handle(), POLLIN | POLLOUT, deadline);
    if (ready < 0 || (ready & POLLNVAL))
        return false;
    writable = (ready & (POLLOUT | POLLERR | POLLHUP)) != 0;
    // Whether the bytes there make data is the library's to tell.
    if (ready & (POLLIN | POLLERR | POLLHUP))
        return WaitReadable(0, readable);
    return true;
}

long CTlsTransport::Receive(char* buffer, std::size_t size) {
    if (!m_pSsl)
        return m_plain.Receive(buffer, size);
    if (m_bEnded)
        return m_nEndResult;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_plain.ConnectTimeout());
    const int chunk = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    for (;;) {
        const int result = SSL_read(m_pSsl, buffer, chunk);
        if (result > 0)
            return result;
        if (SSL_get_error(m_pSsl, result) == SSL_ERROR_ZERO_RETURN) {
            m_bEnded = true;
            m_nEndResult = 0;
            return 0;
        }
        if (!WaitForLibrary(result, deadline)) {
            m_bEnded = true;
            m_nEndResult = -1;
            return -1;
        }
    }
}

bool CTlsTransport::WaitReadable(int timeoutMs, bool& readable) {
    if (!m_pSsl)
        return m_plain.WaitReadable(timeoutMs, readable);
    readable = true;
    if (m_bEnded || SSL_pending(m_pSsl) > 0)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    short events = POLLIN;
    for (;;) {
        // Bytes the library holds already are looked at first; else the
        // socket is waited for before the library reads, so that a reply not
        // there yet costs no read that finds nothing.
        if (events != POLLIN || !SSL_has_pending(m_pSsl)) {
            const int ready = CMailSocket::WaitFor(m_plain.Handle(), events, deadline);
            if (ready < 0 || (ready & POLLNVAL))
                return false;
            if (ready == 0) {
                readable = false;
                return true;
            }
        }
        // A readable socket may hold only part of a record, or a record
        // without data (a session ticket): peeking tells whether data is
        // there without taking it.
        char next = 0;
        const int result = SSL_peek(m_pSsl, &next, 1);
        if (result > 0)
            return true;
        const int error = SSL_get_error(m_pSsl, result);
        if (error == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else {
            // The end of the stream or an error: the next Receive reports it.
            m_bEnded = true;
            m_nEndResult = error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
            return true;
        }
    }
}
