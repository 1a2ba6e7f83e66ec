#pragma once

#include <string>

#include "pop3/CPop3Connection.h"
#include "services/CMailboxSignIn.h"
#include "services/CTokenCommand.h"

class CAccessTokens;
class CPopAccounts;
class CProfileStore;

// What the login of a mailbox sends, by the mailbox's sign-in method
// (CMailboxSignIn): its password with USER/PASS or AUTH PLAIN, or an access
// token from the provider (through CAccessTokens) or from the user's token
// command, with XOAUTH2 or OAUTHBEARER.
class CLoginSecret {
public:
    explicit CLoginSecret(const CProfileStore& profile) : m_profile(profile) {}

    // The front end's source of provider tokens; nullptr (the default) makes
    // an OAuth2 mailbox fail with "Sign in again ...".
    void SetAccessTokens(CAccessTokens* tokens) { m_pTokens = tokens; }
    const CProfileStore& Profile() const { return m_profile; }

    // How the connection signs in for a method.
    static CPop3Connection::SignIn PopSignIn(CMailboxSignIn::Method method);

    // The secret a login with `signIn` sends: the account's password, the
    // token command's output, or the provider's access token of the
    // account. False with a one-line text for the mailbox when there is
    // none to send. `pRenewable`, when given, is set to whether the secret is
    // a stored access token that Renew may replace.
    bool Secret(CPopAccounts& account, const CMailboxSignIn& signIn, std::string& secret,
                std::string& error, CTokenCommand::WaitHook waitHook = {},
                bool* pRenewable = nullptr) const;

    // Sets `pop3`'s sign-in for the account and gives the secret for its
    // Login, as Secret does for the account's stored sign-in (the caller
    // sends nothing at all after a false).
    bool Prepare(CPopAccounts& account, CPop3Connection& pop3, std::string& secret,
                 std::string& error, CTokenCommand::WaitHook waitHook = {},
                 bool* pRenewable = nullptr) const;

    // A new access token through the refresh token, for a renewable token
    // the server refused before its expiry. Asked once per login: a token
    // refused again is the login's failure.
    bool Renew(CPopAccounts& account, std::string& secret, std::string& error) const;

private:
    const CProfileStore& m_profile;
    CAccessTokens* m_pTokens = nullptr;
};
