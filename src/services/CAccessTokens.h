#pragma once

#include <string>

class CMailboxSignIn;
class CPopAccounts;

// Where a check gets the OAuth2 access token of a mailbox that signs in with
// a provider. The front ends implement it (the refresh speaks HTTPS to the
// provider's token endpoint); the core only asks.
class CAccessTokens {
public:
    // The text of a refresh the provider refused, or of a mailbox that was
    // never signed in: the user must go through the browser again.
    static constexpr const char* kSignInAgain = "Sign in again";

    virtual ~CAccessTokens() = default;

    // A current access token for the mailbox: the stored one while it is
    // valid, else one the stored refresh token brings (which is then stored
    // with the mailbox's secrets). False with a one-line text; a refused
    // refresh or a mailbox without a refresh token gives a text that begins
    // with kSignInAgain.
    virtual bool AccessToken(CPopAccounts& account, const CMailboxSignIn& signIn,
                             std::string& token, std::string& error) = 0;
};
