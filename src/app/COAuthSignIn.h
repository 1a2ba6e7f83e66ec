#pragma once

#include <functional>
#include <string>

#include <QUrl>

#include "services/COAuthProviders.h"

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

    // The S256 challenge of a verifier: base64url of its SHA-256, unpadded.
    static QByteArray Challenge(const QByteArray& verifier);
};
