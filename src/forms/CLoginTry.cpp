/*
 * Tries one login with a mailbox's settings and reports the outcome as flags and a text. The
 * overload for a stored mailbox fills a CLogin from the account and hands it to the other Run,
 * which obtains the secret, connects, logs in and renews a refused token at most once. The secret
 * step and the connection share one wait hook, so a cancel in either ends up in the same result.
 */
#include "CLoginTry.h"

#include "CMailboxSecurity.h"
#include "check/CCertificateTrust.h"
#include "check/CLoginSecret.h"
#include "pop3/CPop3Connection.h"
#include "records/CPopAccounts.h"
#include "records/CSecureWipe.h"
#include "services/CTokenCommand.h"

CLoginTry::CLogin::~CLogin() {
    CSecureWipe::Wipe(strPassword);
}

namespace {

// The secret the try sends; false with the text in `error`.
bool TrySecret(const CLoginTry::CLogin& login, CMailTransport::WaitHook hook, std::string& secret,
               std::string& error, bool& renewable) {
    // Only the OAuth2 case passes this flag on, so passwords and command tokens are not renewed.
    renewable = false;
    switch (login.signIn.m_method) {
    case CMailboxSignIn::Method::Password:
    case CMailboxSignIn::Method::Plain:
        secret = login.strPassword;
        return true;
    case CMailboxSignIn::Method::TokenCommand: {
        CTokenCommand command;
        command.SetWaitHook(std::move(hook));
        return command.Run(login.signIn.m_strTokenCommand, secret, error);
    }
    case CMailboxSignIn::Method::OAuth2:
        // Both pointers are null by default, so an OAuth2 login without a stored mailbox ends
        // here, before any connection is opened.
        if (!login.pSecrets || !login.pAccount) {
            error = CLoginTry::kNotSignedIn;
            return false;
        }
        return login.pSecrets->Secret(*login.pAccount, login.signIn, secret, error, {}, &renewable);
    }
    // Reached when no case above handles the method; `error` is left alone and Run supplies a
    // general text.
    return false;
}

} // namespace

CLoginTry::CResult CLoginTry::Run(CCertificateTrust& trust, const CLogin& login,
                                  CMailTransport::WaitHook hook) {
    CResult result;
    std::string secret;
    bool renewable = false;
    // Records a cancel in the result as well as passing it on. It holds `result` by reference,
    // which works because `result` is declared before the connection and so outlives it.
    const auto keepWaiting = [&result, hook] {
        if (!hook || hook())
            return true;
        result.bCancelled = true;
        return false;
    };
    if (!TrySecret(login, keepWaiting, secret, result.strError, renewable)) {
        CSecureWipe::Wipe(secret);
        if (result.strError.empty())
            result.strError = "the sign-in has no secret to send";
        return result;
    }
    CPop3Connection pop3;
    pop3.SetErrorSink([&result](const std::string& text) { result.strError = text; });
    if (hook)
        pop3.SetWaitHook(keepWaiting);
    pop3.SetReplyTimeout(login.dwTimeout);
    pop3.SetSignIn(CLoginSecret::PopSignIn(login.signIn.m_method));
    // A mailbox in plain text has no certificate to trust.
    pop3.SetSecurityValue(login.nSecurity,
                          CMailboxSecurity::SendsPasswordInClear(login.nSecurity)
                              ? std::string()
                              : trust.PinnedFingerprint(login.strServer, login.nPort));
    result.bLoggedIn = pop3.Login(login.strServer, login.strUser, secret, login.nPort);
    // A stored token refused before its time gets one renewal, as in a check.
    std::string renewError;
    // `renewable` can only become true in the OAuth2 case, which has checked both pointers used
    // below. A cancelled try is not renewed, since that would start a second login after the user
    // said stop.
    if (!result.bLoggedIn && renewable && pop3.TokenRefused() && !result.bCancelled) {
        CSecureWipe::Wipe(secret);
        if (login.pSecrets->Renew(*login.pAccount, secret, renewError))
            result.bLoggedIn = pop3.Login(login.strServer, login.strUser, secret, login.nPort);
    }
    CSecureWipe::Wipe(secret);
    // Done after a failed login as well, because a certificate refused in the handshake is itself
    // such a failure.
    trust.NoteOutcome(login.strServer, login.nPort, pop3.LastTlsOutcome());
    if (result.bLoggedIn) {
        pop3.Quit();
        // The error sink may still hold the text of a first login that was refused before the
        // renewal.
        result.strError.clear();
        result.bCancelled = false;
    } else {
        // The connection's own text with what it learnt: the server's words
        // after a refusal, the host, port and cause after a lost connection.
        if (!renewError.empty())
            result.strError = renewError;
        else if (!pop3.LastError().empty())
            result.strError = pop3.LastError();
        // The renewal's error comes first, then the connection's last error, then what the sink
        // stored; this last step ensures that a failure has a text.
        if (result.strError.empty())
            result.strError = "the server gave no reason";
    }
    return result;
}

CLoginTry::CResult CLoginTry::Run(CCertificateTrust& trust, CPopAccounts& account,
                                  const CLoginSecret& secrets, CMailTransport::WaitHook hook) {
    CLogin login;
    login.strServer = account.GetServer();
    login.nPort = account.m_nPort;
    login.nSecurity = account.m_nSecurity;
    login.strUser = account.GetUserName();
    login.dwTimeout = account.m_dwTimeout;
    login.signIn = CMailboxSignIn::Load(secrets.Profile(), account.GetAccountName());
    login.pSecrets = &secrets;
    login.pAccount = &account;
    // A token sign-in skips this and leaves strPassword empty, so an unreadable password matters
    // only where it would be sent.
    if (!login.signIn.UsesToken()) {
        std::string unreadable;
        if (!account.ReadPassword(login.strPassword, unreadable)) {
            CResult result;
            result.strError = "The stored password cannot be read (" + unreadable +
                              "); enter the password again in the mailbox's settings";
            return result;
        }
    }
    return Run(trust, login, std::move(hook));
}

namespace {
// Server "pop" with port 995 and security 2 gives "pop (port 995, SSL/TLS)".
std::string Where(const std::string& server, int port, std::int32_t security) {
    return server + " (port " + std::to_string(port) + ", " + CMailboxSecurity::Name(security) +
           ")";
}
} // namespace

std::string CLoginTry::SuccessText(const std::string& server, int port, std::int32_t security) {
    return "Tarnwick logged in to " + Where(server, port, security) + " and logged out again.";
}

std::string CLoginTry::FailureText(const std::string& server, int port, std::int32_t security,
                                   const CResult& result) {
    return "Tarnwick could not log in to " + Where(server, port, security) + ": " + result.strError;
}
