/*
 * Keeps the trusted fingerprints in the profile and the refused handshakes in memory, both under
 * the name Key builds, so the two always agree on which server is meant. Refusals last no longer
 * than this object.
 */
#include "CCertificateTrust.h"

#include "services/CProfileStore.h"

// "MAIL" with port 995 gives "mail:995"; a host "A:B" gives "[a:b]:995".
std::string CCertificateTrust::Key(const std::string& host, int port) {
    std::string key = host;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // An IPv6 address holds colons of its own.
    if (key.find(':') != std::string::npos)
        key = "[" + key + "]";
    return key + ":" + std::to_string(port);
}

std::string CCertificateTrust::PinnedFingerprint(const std::string& host, int port) const {
    return CCertificateInfo::NormalFingerprint(m_profile.GetString(kSection, Key(host, port), ""));
}

bool CCertificateTrust::Trust(const std::string& host, int port, const std::string& fingerprint) {
    const std::string normal = CCertificateInfo::NormalFingerprint(fingerprint);
    if (normal.empty() || !m_profile.WriteString(kSection, Key(host, port), normal))
        return false;
    m_profile.Flush();
    // The refusal is dropped only once the pin is written; after a failed write it can still be
    // shown.
    m_refused.erase(Key(host, port));
    return true;
}

bool CCertificateTrust::Forget(const std::string& host, int port) {
    if (!m_profile.WriteString(kSection, Key(host, port), ""))
        return false;
    m_profile.Flush();
    return true;
}

void CCertificateTrust::NoteOutcome(const std::string& host, int port, const CTlsOutcome& outcome) {
    using Result = CTlsOutcome::Result;
    // A failure that brought no certificate leaves nothing to show the user, so it clears the
    // entry as a success does.
    const bool refused =
        !outcome.m_certificate.IsEmpty() &&
        (outcome.m_result == Result::NotVerified || outcome.m_result == Result::WrongHost ||
         outcome.m_result == Result::PinChanged);
    if (refused)
        m_refused[Key(host, port)] = outcome;
    else
        m_refused.erase(Key(host, port));
}

// The pointer leads into the map: a later NoteOutcome or Trust for the same server can overwrite
// or destroy what it points to.
const CTlsOutcome* CCertificateTrust::Refused(const std::string& host, int port) const {
    const auto found = m_refused.find(Key(host, port));
    return found == m_refused.end() ? nullptr : &found->second;
}
