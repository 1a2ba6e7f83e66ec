#pragma once

#include <string>

#include "services/CTokenCommand.h"

class CAccessTokens;
class CPop3Connection;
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

    // Sets `pop3`'s sign-in for the account and gives the secret for its
    // Login. False with a one-line text for the mailbox when there is none
    // to send (the caller then sends nothing at all). `waitHook` lets the
    // user act while a token command runs.
    bool Prepare(CPopAccounts& account, CPop3Connection& pop3, std::string& secret,
                 std::string& error, CTokenCommand::WaitHook waitHook = {}) const;

private:
    const CProfileStore& m_profile;
    CAccessTokens* m_pTokens = nullptr;
};
