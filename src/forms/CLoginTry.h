#pragma once

#include <cstdint>
#include <string>

#include "pop3/CMailTransport.h"
#include "services/CMailboxSignIn.h"

class CCertificateTrust;
class CLoginSecret;
class CPopAccounts;

// One login to a mailbox to see whether its settings work, for the New
// Mailbox Wizard, the Amend Mailbox dialog's Test button and
// `tarnwick-cli account test`: connect, the security chosen, the sign-in of
// the mailbox (USER and PASS, AUTH PLAIN, or an access token from the token
// command or the provider), QUIT. No message is read or changed.
//
// It runs the client every check runs (CPop3Connection), on a connection of
// its own, with the certificate the user trusts for the server and port; a
// certificate the handshake refused is noted in the trust, so that the user
// can look at it and trust it as after a check.
class CLoginTry {
public:
    // What to log in with; the password is wiped with the object.
    struct CLogin {
        CLogin() = default;
        CLogin(const CLogin&) = delete;
        CLogin& operator=(const CLogin&) = delete;
        ~CLogin();

        std::string strServer;
        int nPort = 995;
        std::int32_t nSecurity = 2;
        std::string strUser;
        // The password of a password sign-in (USER/PASS or AUTH PLAIN).
        std::string strPassword;
        std::uint32_t dwTimeout = 30000; // milliseconds, as the account's timeout
        // How to sign in; a token command is run here (bounded, and ended
        // with the try), an OAuth2 token comes from pSecrets for pAccount.
        CMailboxSignIn signIn;
        const CLoginSecret* pSecrets = nullptr;
        CPopAccounts* pAccount = nullptr;
    };

    struct CResult {
        bool bLoggedIn = false;
        // The wait hook ended the try before the server answered.
        bool bCancelled = false;
        // Why the login failed: the client's own text followed by its detail
        // (CPop3Connection::LastError): the server's own words after a
        // refusal, the server, port and cause after a failed connection.
        // "" after a login.
        std::string strError;
    };

    // `hook`, when given, is called between short slices of every wait for
    // the server; false ends the try (bCancelled).
    static CResult Run(CCertificateTrust& trust, const CLogin& login,
                       CMailTransport::WaitHook hook = {});
    // The same for a stored mailbox, with its sign-in and its password read
    // back (or its access token, refreshed when it has expired); a secret
    // that cannot be had fails the try without a connection. A stored token
    // the server refuses before its expiry is renewed once, as in a check.
    static CResult Run(CCertificateTrust& trust, CPopAccounts& account, const CLoginSecret& secrets,
                       CMailTransport::WaitHook hook = {});

    // The text of an OAuth2 try without a token source: the mailbox must be
    // signed in first.
    static constexpr const char* kNotSignedIn =
        "Sign in again: this mailbox has not been signed in to its provider (Mailboxes > Sign "
        "In...)";

    // "Tarnwick logged in to SERVER (port N, SECURITY) and logged out again."
    static std::string SuccessText(const std::string& server, int port, std::int32_t security);
    // "Tarnwick could not log in to SERVER (port N, SECURITY): ERROR"
    static std::string FailureText(const std::string& server, int port, std::int32_t security,
                                   const CResult& result);
};
