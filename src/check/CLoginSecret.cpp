/*
 * Chooses how a mailbox signs in and obtains the secret to send. Prepare loads the stored sign-in,
 * sets the connection's method and lets Secret fetch the password or token. If the server refuses
 * a token reported as renewable, Renew loads the sign-in again and asks the token source for a new
 * one.
 */
#include "CLoginSecret.h"

#include "records/CPopAccounts.h"
#include "services/CAccessTokens.h"

namespace {
const char* const kNoTokenSource = ": this program cannot refresh the mailbox's access token";
} // namespace

CPop3Connection::SignIn CLoginSecret::PopSignIn(CMailboxSignIn::Method method) {
    switch (method) {
    case CMailboxSignIn::Method::Password:
        return CPop3Connection::SignIn::Password;
    case CMailboxSignIn::Method::Plain:
        return CPop3Connection::SignIn::Plain;
    // The connection treats both kinds of token alike; only Secret distinguishes where they come
    // from.
    case CMailboxSignIn::Method::OAuth2:
    case CMailboxSignIn::Method::TokenCommand:
        return CPop3Connection::SignIn::Bearer;
    }
    return CPop3Connection::SignIn::Password;
}

bool CLoginSecret::Secret(CPopAccounts& account, const CMailboxSignIn& signIn, std::string& secret,
                          std::string& error, CTokenCommand::WaitHook waitHook,
                          bool* pRenewable) const {
    // The outputs are reset first, so a failure without a token source leaves no earlier secret
    // behind, and passwords and command tokens stay marked as not renewable.
    secret.clear();
    if (pRenewable)
        *pRenewable = false;
    switch (signIn.m_method) {
    case CMailboxSignIn::Method::Password:
    case CMailboxSignIn::Method::Plain: {
        std::string unreadable;
        if (account.ReadPassword(secret, unreadable))
            return true;
        // An empty PASS would only earn "Password not recognized": nothing
        // is sent, and the user reads what is wrong and what to do.
        error = "The stored password cannot be read (" + unreadable +
                "); enter the password again in the mailbox's settings";
        return false;
    }
    case CMailboxSignIn::Method::TokenCommand: {
        CTokenCommand command;
        // Only the token command uses the hook; the other methods ignore it.
        command.SetWaitHook(std::move(waitHook));
        return command.Run(signIn.m_strTokenCommand, secret, error);
    }
    case CMailboxSignIn::Method::OAuth2: {
        if (!m_pTokens) {
            error = std::string(CAccessTokens::kSignInAgain) + kNoTokenSource;
            return false;
        }
        // AccessToken reports through this whether it had to refresh. A stored token used as it
        // was gives a renewable secret, while one refreshed during this call does not.
        bool refreshed = false;
        if (!m_pTokens->AccessToken(account, signIn, CAccessTokens::Fetch::Current, secret, error,
                                    refreshed))
            return false;
        // A token refreshed just now is as new as a renewal would make it.
        if (pRenewable)
            *pRenewable = !refreshed;
        return true;
    }
    }
    return false;
}

bool CLoginSecret::Prepare(CPopAccounts& account, CPop3Connection& pop3, std::string& secret,
                           std::string& error, CTokenCommand::WaitHook waitHook,
                           bool* pRenewable) const {
    const CMailboxSignIn signIn = CMailboxSignIn::Load(m_profile, account.GetAccountName());
    // Method and secret come from the same loaded sign-in, so they match. The method is set even
    // if Secret then fails.
    pop3.SetSignIn(PopSignIn(signIn.m_method));
    return Secret(account, signIn, secret, error, std::move(waitHook), pRenewable);
}

bool CLoginSecret::Renew(CPopAccounts& account, std::string& secret, std::string& error) const {
    secret.clear();
    const CMailboxSignIn signIn = CMailboxSignIn::Load(m_profile, account.GetAccountName());
    // For the other methods this returns false with an empty secret and leaves the caller's error
    // text untouched.
    if (signIn.m_method != CMailboxSignIn::Method::OAuth2)
        return false;
    if (!m_pTokens) {
        error = std::string(CAccessTokens::kSignInAgain) + kNoTokenSource;
        return false;
    }
    bool refreshed = false;
    // Asks for Renewed where Secret asks for Current; whether a refresh took place is not passed
    // on to the caller.
    return m_pTokens->AccessToken(account, signIn, CAccessTokens::Fetch::Renewed, secret, error,
                                  refreshed);
}
