#pragma once

#include <string>
#include <string_view>

class CPop3Connection;

// The POP3 AUTH command (RFC 5034) for one login: PLAIN with a password,
// XOAUTH2 or OAUTHBEARER (RFC 7628) with an OAuth2 access token.
//
// The client's first response goes on the AUTH line itself when that line
// fits in the 255 octets a server must accept; a longer one (access tokens
// usually are) is sent after the server's "+" continuation. A server that
// refuses a token answers with a "+" holding a base64 JSON error; the client
// ends the exchange as the mechanism asks (an empty line for XOAUTH2, a
// single 0x01 for OAUTHBEARER) and reads the final -ERR.
//
// Run sends nothing of the secret when the server's CAPA listing does not
// name the mechanism: the login fails with a text that says so. Every line
// that held the secret is wiped once sent.
class CSaslLogin {
public:
    enum class Mechanism { Plain, XOAuth2, OAuthBearer };

    // The longest AUTH line with its initial response, CR LF included.
    static constexpr std::size_t kMaxInlineLine = 255;

    static const char* Name(Mechanism mechanism);

    // The mechanism's first client response, before base64: for PLAIN the
    // empty authorisation identity, the user and the password; for the
    // bearer mechanisms the user and "Bearer TOKEN" (OAUTHBEARER also names
    // the host and port it was asked to reach).
    static std::string InitialResponse(Mechanism mechanism, const std::string& user,
                                       const std::string& secret, const std::string& host,
                                       int port);

    static std::string Base64(std::string_view bytes);
    // False for text that is not base64 (blanks are not skipped).
    static bool FromBase64(std::string_view text, std::string& bytes);

    // Runs the exchange on a connection whose greeting (and STLS) is done.
    // True when the server said +OK. On failure the text has gone to the
    // connection's error sink; the session is left open for the caller's
    // QUIT unless the transport failed.
    //
    // Texts: "The POP3 server does not offer the sign-in method NAME; the
    // password was not sent" (for a token: "the access token"), "Failed to
    // send the AUTH command to the POP3 server", for PLAIN "User name or
    // Password not recognized by the POP3 server", for a token "The POP3
    // server did not accept the access token"; a refusal adds the server's
    // words as " (the server said: ...)", with the JSON error's status first.
    // A refusal with [LOGIN-DELAY] or [IN-USE] reads as that of PASS (the
    // last login was too recent, another session has the mailbox open).
    static bool Run(CPop3Connection& pop3, Mechanism mechanism, const std::string& user,
                    const std::string& secret, const std::string& host, int port);

    // The mechanism for an access token: XOAUTH2 when the listing names it
    // (both large providers take it), else OAUTHBEARER; XOAUTH2 when the
    // listing names neither, so that the failure names a mechanism.
    static Mechanism BearerMechanism(const CPop3Connection& pop3);
    // Whether the server's SASL listing names the mechanism.
    static bool Offers(const CPop3Connection& pop3, Mechanism mechanism);

private:
    // Reports the server's refusal of the exchange (its last reply): a
    // [LOGIN-DELAY] or [IN-USE] code as for PASS, else the mechanism's text.
    static void Refused(CPop3Connection& pop3, Mechanism mechanism);
};
