#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CProfileStore;

// How one mailbox proves who the user is, and where its access token comes
// from.
//
// Kept in the profile, section "Sign-in", as values named for the mailbox
// (its name with every byte but letters, digits, '-', '_' and '.' written as
// %XX, then ".Method", ".Provider", ".ClientId", ".TokenCommand"). The data
// file keeps its layout: an account record has no field left that could
// hold these texts, and a program that knows nothing of them reads the
// mailbox as a password mailbox. A mailbox without values signs in with its
// password, as every mailbox did before.
class CMailboxSignIn {
public:
    static constexpr const char* kSection = "Sign-in";

    enum class Method : std::int32_t {
        Password = 0,     // USER and PASS
        Plain = 1,        // AUTH PLAIN with the password
        OAuth2 = 2,       // an access token of the provider, signed in through the browser
        TokenCommand = 3, // an access token printed by the user's own program
    };

    Method m_method = Method::Password;
    std::string m_strProvider;     // "google" or "microsoft" for OAuth2
    std::string m_strClientId;     // this mailbox's own client id ("" for the built-in one)
    std::string m_strTokenCommand; // the program and its arguments (CTokenCommand::Split)

    // Whether the secret of a login is an access token.
    bool UsesToken() const {
        return m_method == Method::OAuth2 || m_method == Method::TokenCommand;
    }

    // A client id is a short word the provider gave out (Google's take about
    // 72 characters, Microsoft's 36): anything much longer is a paste gone
    // wrong, and would go into every sign-in address.
    static constexpr std::size_t kMaxClientId = 256;

    // "" when the values can sign in, else the message for the user: an
    // OAuth2 sign-in without a provider, a token command that is missing or
    // cannot be split into a program and its arguments, a client id holding
    // control characters or longer than kMaxClientId.
    std::string Problem() const;
    bool operator==(const CMailboxSignIn&) const = default;

    static CMailboxSignIn Load(const CProfileStore& profile, const std::string& mailbox);
    bool Save(CProfileStore& profile, const std::string& mailbox) const;
    // Writes the values of a password mailbox over those of `mailbox`.
    static bool Remove(CProfileStore& profile, const std::string& mailbox);
    // Moves the values of `from` to `to` (after a rename); nothing when the
    // names are the same.
    static bool Rename(CProfileStore& profile, const std::string& from, const std::string& to);

    // The words of tarnwick-cli and account list: "password", "plain",
    // "oauth2", "command" (any case on input).
    static const char* Word(Method method);
    static bool FromWord(const std::string& word, Method& method);
    // The value name of a mailbox's field.
    static std::string ValueName(const std::string& mailbox, const char* field);
};
