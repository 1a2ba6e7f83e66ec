#pragma once

#include <map>
#include <string>

#include "pop3/CTlsOutcome.h"

class CProfileStore;

// The server certificates the user trusts, one per server and port, and the
// certificates the latest checks refused, so that the user can be shown one
// and decide.
//
// A trusted certificate is an exact pin: its SHA-256 fingerprint is kept in
// the profile (section "Certificates", value "host:port"), and a connection
// to that server and port then accepts that certificate and no other. There
// is no way to accept every certificate.
class CCertificateTrust {
public:
    static constexpr const char* kSection = "Certificates";

    explicit CCertificateTrust(CProfileStore& profile) : m_profile(profile) {}

    // The value name of a server and port: the host with ASCII letters in
    // lower case, a colon, the port.
    static std::string Key(const std::string& host, int port);

    // The trusted fingerprint for the server and port, "" when none.
    std::string PinnedFingerprint(const std::string& host, int port) const;
    // Trusts the certificate with `fingerprint` (any form NormalFingerprint
    // takes) for the server and port, replacing an earlier one, and writes
    // the profile out. False when `fingerprint` is not a SHA-256 fingerprint
    // or the profile refused it.
    bool Trust(const std::string& host, int port, const std::string& fingerprint);
    // Ends the trust in whatever certificate the server and port had.
    bool Forget(const std::string& host, int port);

    // Keeps what a login's handshake came to: a refused certificate is
    // remembered for the server and port, anything else forgets one.
    void NoteOutcome(const std::string& host, int port, const CTlsOutcome& outcome);
    // The last refusal of a certificate for the server and port, nullptr when
    // the last login there did not refuse one.
    const CTlsOutcome* Refused(const std::string& host, int port) const;

private:
    CProfileStore& m_profile;
    std::map<std::string, CTlsOutcome> m_refused;
};
