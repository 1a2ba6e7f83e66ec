#pragma once

#include <functional>
#include <string>

#include <QUrl>

#include "services/COAuthProviders.h"

class CMailWatcher;
class CPopAccounts;

// One OAuth2 sign-in in the desktop's browser: the authorisation-code flow
// with PKCE (S256) and a loopback redirect (RFC 8252) through QtNetworkAuth.
//
// A listener on 127.0.0.1 at a port the system picks takes the one redirect;
// QtNetworkAuth checks its `state` against the one it sent. The PKCE
// challenge goes with the authorisation request and the verifier with the
// token request, both through the flow's parameter hook (QtNetworkAuth 6.4
// has no PKCE of its own). The listener is closed after the redirect, or
// when `timeoutMs` (five minutes) pass without one. Run waits in a local
// event loop.
class COAuthSignIn {
public:
    static constexpr int kTimeoutMs = 5 * 60 * 1000;

    struct SResult {
        bool m_bOk = false;
        std::string m_strError; // one line, for the user
        std::string m_strRefreshToken;
        std::string m_strAccessToken;
        std::int64_t m_nAccessExpiry = 0; // seconds since 1970, UTC
    };

    // `openUrl` is given the authorisation URL to show the user (open the
    // browser, print it).
    static SResult Run(const COAuthProviders::SProvider& provider, const std::string& clientId,
                       const std::function<void(const QUrl&)>& openUrl, int timeoutMs = kTimeoutMs);

    // The sign-in of one mailbox, as tarnwick-cli account signin and the tray
    // program's Mailboxes > Sign In... run it: the mailbox's provider and
    // client id (false with kNoClientIdText and the like when it cannot
    // start), Run, then the tokens kept with the mailbox's secrets and the
    // data file saved. `error` is the one-line text for the user.
    static bool SignInMailbox(CMailWatcher& watcher, CPopAccounts& account,
                              const std::function<void(const QUrl&)>& openUrl, std::string& error);
    // Whether the mailbox signs in with an OAuth2 provider.
    static bool UsesProvider(const CMailWatcher& watcher, const CPopAccounts& account);

    // The S256 challenge of a verifier: base64url of its SHA-256, unpadded.
    static QByteArray Challenge(const QByteArray& verifier);
};
