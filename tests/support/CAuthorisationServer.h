#pragma once

#include <string>

// The tests' own OAuth2 authorisation server (authorisation_server.py) on
// 127.0.0.1 at a free port: authorise with a redirect to a loopback address,
// the token endpoint with the PKCE verifier checked, refresh, introspection
// for Dovecot's oauth2 passdb, revocation, and control requests for the test.
// It signs every visitor in as User() without a page of its own.
//
// The server is a child of the test process and ends when the object is
// destroyed or the test process ends (it reads a pipe the test holds).
class CAuthorisationServer {
public:
    CAuthorisationServer() = default;
    ~CAuthorisationServer();
    CAuthorisationServer(const CAuthorisationServer&) = delete;
    CAuthorisationServer& operator=(const CAuthorisationServer&) = delete;

    // Before Start: the client id the server insists on ("" takes any) and
    // the lifetime of access tokens in seconds.
    void SetClientId(std::string id) { m_strClientId = std::move(id); }
    void SetLifetime(int seconds) { m_nLifetime = seconds; }

    // Starts the server and waits until it listens; false with a reason.
    bool Start(std::string& error);
    void Stop();

    const std::string& User() const { return m_strUser; }
    int Port() const { return m_nPort; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(const std::string& path) const;
    std::string IntrospectionUrl() const { return Url("/introspect"); }

    // One HTTP request to the server; the status (0 when it could not be
    // made), the body and, when asked, the header lines.
    int Request(const std::string& method, const std::string& path, const std::string& form,
                std::string& body, std::string* headers = nullptr) const;
    // An access token for `user` without a sign-in; "" on failure.
    std::string IssueToken(const std::string& user) const;
    // Every access token expires now; every refresh token is revoked.
    bool ExpireAccessTokens() const;
    bool RevokeRefreshTokens() const;
    // A number from /control/stats ("refreshes", "refused", "authorised");
    // -1 when it cannot be read.
    int Stat(const std::string& name) const;

    // A string value of a flat JSON object; "" when there is none.
    static std::string JsonValue(const std::string& json, const std::string& key);

private:
    std::string m_strClientId;
    std::string m_strUser = "alice";
    int m_nLifetime = 3600;
    std::string m_strFolder;
    int m_nPid = -1;
    int m_nStdin = -1;
    int m_nPort = 0;
};
