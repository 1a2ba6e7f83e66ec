#pragma once

#include <cstdint>
#include <string>

// How a mailbox's connection is protected, as the dialogs and tarnwick-cli
// offer it: the names shown, the words typed, the usual port of each, and the
// rule that moves the port along with the choice. The value itself is the
// account's m_nSecurity.
class CMailboxSecurity {
public:
    // New mailboxes are encrypted from the first byte.
    static constexpr std::int32_t kDefault = 2; // CPopAccounts::SECURITY_TLS

    static constexpr const char* kUnencryptedWarning =
        "The password of this mailbox is sent unencrypted";
    static constexpr const char* kUnencryptedTokenWarning =
        "The access token of this mailbox is sent unencrypted";
    // What the warning under the security says: the secret a login sends,
    // the access token (OAuth2, a token command) or the password; "" when
    // the connection is encrypted.
    static const char* UnencryptedWarning(std::int32_t security, bool sendsToken);

    // "SSL/TLS", "STARTTLS", "None"; "Unknown" for any other value.
    static const char* Name(std::int32_t security);
    // The words of tarnwick-cli: "tls", "starttls", "none" (any case). False
    // for anything else, `security` untouched.
    static bool FromWord(const std::string& word, std::int32_t& security);
    static const char* Word(std::int32_t security);
    // 995 for SSL/TLS, 110 for STARTTLS and None.
    static std::int32_t UsualPort(std::int32_t security);
    // The port after the choice changed from `from` to `to`: the usual port
    // of the new choice when `port` was the usual port of the old one, else
    // the port the user chose.
    static std::int32_t PortAfterChange(std::int32_t from, std::int32_t to, std::int32_t port);
    // The same for a port field's text: an empty field gets the usual port of
    // `to`; a text that is no port stays for the field's check to refuse.
    static std::string PortTextAfterChange(std::int32_t from, std::int32_t to,
                                           const std::string& port);
    // Whether the password crosses the network as it is.
    static bool SendsPasswordInClear(std::int32_t security) { return security == 0; }
};
