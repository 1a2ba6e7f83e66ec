/*
 * Translates a mailbox's security value into its shown name, its typed word and its usual port,
 * and moves the port along when the security changes. No state is kept. FromWord searches by way
 * of Word, and the port functions rest on UsualPort, so a change to either carries over.
 */
#include "CMailboxSecurity.h"

#include "CAccountValidation.h"
#include "records/CPopAccounts.h"

// The header repeats the number without including CPopAccounts.h; the build stops here if the two
// differ.
static_assert(CMailboxSecurity::kDefault == CPopAccounts::SECURITY_TLS);

namespace {

// Changes only A to Z, so the result does not depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

const char* CMailboxSecurity::Name(std::int32_t security) {
    switch (security) {
    case CPopAccounts::SECURITY_NONE:
        return "None";
    case CPopAccounts::SECURITY_STARTTLS:
        return "STARTTLS";
    case CPopAccounts::SECURITY_TLS:
        return "SSL/TLS";
    default:
        return "Unknown";
    }
}

const char* CMailboxSecurity::Word(std::int32_t security) {
    switch (security) {
    case CPopAccounts::SECURITY_NONE:
        return "none";
    case CPopAccounts::SECURITY_STARTTLS:
        return "starttls";
    case CPopAccounts::SECURITY_TLS:
        return "tls";
    default:
        return "unknown";
    }
}

bool CMailboxSecurity::FromWord(const std::string& word, std::int32_t& security) {
    const std::string lower = Lower(word);
    // Only the known values are tried, so the word "unknown" is refused.
    for (const std::int32_t value : {CPopAccounts::SECURITY_NONE, CPopAccounts::SECURITY_STARTTLS,
                                     CPopAccounts::SECURITY_TLS}) {
        if (lower == Word(value)) {
            security = value;
            return true;
        }
    }
    return false;
}

std::int32_t CMailboxSecurity::UsualPort(std::int32_t security) {
    return security == CPopAccounts::SECURITY_TLS ? 995 : 110;
}

std::int32_t CMailboxSecurity::PortAfterChange(std::int32_t from, std::int32_t to,
                                               std::int32_t port) {
    // From SSL/TLS to STARTTLS, 995 becomes 110, while 2995 stays 2995.
    return port == UsualPort(from) ? UsualPort(to) : port;
}

std::string CMailboxSecurity::PortTextAfterChange(std::int32_t from, std::int32_t to,
                                                  const std::string& port) {
    // An empty field counts as the usual port of `from`, which PortAfterChange then turns into
    // that of `to`.
    std::int64_t number = UsualPort(from);
    if (!port.empty() && !CAccountValidation::ParseNumber(port, CAccountValidation::kMinPort,
                                                          CAccountValidation::kMaxPort, number))
        return port;
    return std::to_string(PortAfterChange(from, to, static_cast<std::int32_t>(number)));
}

const char* CMailboxSecurity::UnencryptedWarning(std::int32_t security, bool sendsToken) {
    if (!SendsPasswordInClear(security))
        return "";
    return sendsToken ? kUnencryptedTokenWarning : kUnencryptedWarning;
}
