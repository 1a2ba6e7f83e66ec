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

    // What AccessToken is asked for.
    enum class Fetch {
        // The stored token while it has time left, else a refreshed one.
        Current,
        // A refreshed one whatever the stored token's expiry says: the
        // server refused the stored one before its time (the user revoked
        // it, the provider ended it).
        Renewed,
    };

    virtual ~CAccessTokens() = default;

    // An access token for the mailbox (which then keeps a refreshed one with
    // its secrets). False with a one-line text; a refused refresh or a
    // mailbox without a refresh token gives a text that begins with
    // kSignInAgain. `bRefreshed` tells whether the token was refreshed now.
    virtual bool AccessToken(CPopAccounts& account, const CMailboxSignIn& signIn, Fetch fetch,
                             std::string& token, std::string& error, bool& bRefreshed) = 0;
};
