#pragma once

#include "services/CAccessTokens.h"

class CProfileStore;

// The provider tokens of a mailbox for the checks of both programs: the
// stored access token while it has more than a minute left, else a refresh
// (grant_type=refresh_token, an HTTPS POST to the provider's token endpoint
// through QNetworkAccessManager, at most kTimeoutMs; also when asked for a
// renewed token), whose tokens are stored
// with the mailbox's secrets. A refresh the provider refuses gives
// "Sign in again (the provider said: ERROR)".
class CQtAccessTokens : public CAccessTokens {
public:
    static constexpr int kTimeoutMs = 30000;

    explicit CQtAccessTokens(const CProfileStore& profile) : m_profile(profile) {}

    bool AccessToken(CPopAccounts& account, const CMailboxSignIn& signIn, Fetch fetch,
                     std::string& token, std::string& error, bool& bRefreshed) override;

private:
    const CProfileStore& m_profile;
};
