// Signing in with AUTH against a real Dovecot whose oauth2 passdb asks our
// own authorisation server about each token: PLAIN, XOAUTH2 and OAUTHBEARER,
// and checks of mailboxes whose token comes from a token command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CAuthorisationServer.h"
#include "CCheckFixture.h"
#include "CTestFiles.h"
#include "CTestNames.h"
#include "forms/CLoginTry.h"
#include "pop3/CPop3Connection.h"
#include "records/CPopAccounts.h"
#include "services/CMailboxSignIn.h"

namespace {

using SignIn = CPop3Connection::SignIn;

const char* const kTokenRefused =
    "The POP3 server did not accept the access token (the server said: status 401, -ERR [AUTH] "
    "Authentication failed.)";

// Every name and text value of the profile, one after the other.
std::string ProfileText(const CMemoryProfileStore& profile) {
    std::string text;
    for (const auto& [key, value] : profile.Values()) {
        text += key.first + "/" + key.second + "=";
        if (const auto* s = std::get_if<std::string>(&value))
            text += *s;
        text += "\n";
    }
    return text;
}

class SignInCheckTest : public CCheckFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_auth.Start(error)) << error;
        CCheckFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The fixture's server again, now also taking bearer tokens.
        m_server.Stop();
        m_server.EnableOAuth2(m_auth.IntrospectionUrl());
        ASSERT_TRUE(m_server.Start(error)) << error;
    }

    // A mailbox of `user` whose token is printed by `cat` from a file of the
    // test's own.
    CPopAccounts& TokenMailbox(const std::string& name, const std::string& user,
                               const std::string& token, const std::vector<CMail>& mails) {
        CPopAccounts& account = AddMailbox(name, user, mails);
        EXPECT_TRUE(account.SetPassword(""));
        m_strTokenFile = std::string(std::getenv("HOME")) + "/" + name + ".token";
        WriteToken(token);
        CMailboxSignIn signIn;
        signIn.m_method = CMailboxSignIn::Method::TokenCommand;
        signIn.m_strTokenCommand = "cat '" + m_strTokenFile + "'";
        EXPECT_TRUE(signIn.Save(m_profile, name));
        return account;
    }
    void WriteToken(const std::string& token) { std::ofstream(m_strTokenFile) << token << "\n"; }

    CAuthorisationServer m_auth;
    std::string m_strTokenFile;
};

struct SLoginCase {
    const char* label;
    SignIn signIn;
    bool goodSecret;
    std::string error; // "" for a login that succeeds
};

class SaslDovecotTest : public SignInCheckTest, public ::testing::WithParamInterface<SLoginCase> {};

TEST_P(SaslDovecotTest, LogsInOrReportsTheServersWords) {
    const SLoginCase& c = GetParam();
    ASSERT_TRUE(m_server.AddUser("alice", "secret"));
    std::string secret;
    if (c.signIn == SignIn::Plain)
        secret = c.goodSecret ? "secret" : "wrong";
    else
        secret = c.goodSecret ? m_auth.IssueToken("alice") : "at-not-a-token";
    ASSERT_FALSE(secret.empty());
    std::vector<std::string> errors;
    CPop3Connection pop3;
    pop3.SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    pop3.SetReplyTimeout(10000);
    pop3.SetSignIn(c.signIn);
    const bool loggedIn = pop3.Login(m_server.Host(), "alice", secret, m_server.Port());
    EXPECT_EQ(loggedIn, c.error.empty());
    EXPECT_TRUE(pop3.Capabilities().Has("SASL"));
    if (loggedIn) {
        std::int32_t count = -1, size = -1;
        EXPECT_TRUE(pop3.QueryStat(count, size));
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(pop3.Quit());
        EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(pop3.LastError(), c.error);
        EXPECT_FALSE(pop3.IsSessionOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mechanisms, SaslDovecotTest,
    ::testing::Values(
        SLoginCase{"plain", SignIn::Plain, true, ""},
        SLoginCase{"plain_wrong_password", SignIn::Plain, false,
                   "User name or Password not recognized by the POP3 server (the server said: "
                   "-ERR [AUTH] Authentication failed.)"},
        SLoginCase{"xoauth2", SignIn::XOAuth2, true, ""},
        SLoginCase{"xoauth2_refused", SignIn::XOAuth2, false, kTokenRefused},
        SLoginCase{"oauthbearer", SignIn::OAuthBearer, true, ""},
        // Dovecot names the OAUTHBEARER error by the RFC 7628 word.
        SLoginCase{"oauthbearer_refused", SignIn::OAuthBearer, false,
                   "The POP3 server did not accept the access token (the server said: status "
                   "invalid_token, -ERR [AUTH] Authentication failed.)"},
        SLoginCase{"bearer_prefers_xoauth2", SignIn::Bearer, true, ""}),
    CTestNames::ByLabel());

TEST_F(SignInCheckTest, ATokenCommandMailboxIsCheckedUntilItsTokenEnds) {
    CMail mail;
    mail.subject = "Signed in";
    const std::string token = m_auth.IssueToken("alice");
    ASSERT_FALSE(token.empty());
    CPopAccounts& account = TokenMailbox("Gmail", "alice", token, {mail});

    m_pWatcher->CheckAll();
    ASSERT_EQ(account.MessageCount(), 1) << account.GetError();
    EXPECT_EQ(account.MessageAt(0)->GetSubject(), "Signed in");
    EXPECT_EQ(account.m_bError, 0);

    // The provider ends the token: the next check says so in the server's
    // words and keeps the records.
    ASSERT_TRUE(m_auth.ExpireAccessTokens());
    m_pWatcher->CheckAll();
    EXPECT_EQ(account.m_bError, 1);
    EXPECT_EQ(account.GetError(), kTokenRefused);
    EXPECT_EQ(account.MessageCount(), 1);

    // A new token from the helper signs in again.
    WriteToken(m_auth.IssueToken("alice"));
    m_pWatcher->CheckAll();
    EXPECT_EQ(account.m_bError, 0) << account.GetError();

    // The token is nowhere but in the helper's own file.
    const std::string secrets[] = {token};
    for (const std::string& secret : secrets) {
        EXPECT_EQ(DataFileBytes().find(secret), std::string::npos);
        EXPECT_EQ(LogText().find(secret), std::string::npos);
        EXPECT_EQ(ProfileText(m_profile).find(secret), std::string::npos);
        EXPECT_EQ(CTestFiles::Read("/proc/self/environ").find(secret), std::string::npos);
        EXPECT_EQ(CTestFiles::Read("/proc/self/cmdline").find(secret), std::string::npos);
        EXPECT_EQ(account.GetError().find(secret), std::string::npos);
    }
}

// The login try of account test and the dialogs' Test buttons signs in as
// the mailbox does: AUTH PLAIN, or the token its command prints.
TEST_F(SignInCheckTest, TheLoginTrySignsInWithTheMailboxsMethod) {
    const std::string good = m_auth.IssueToken("alice");
    ASSERT_FALSE(good.empty());
    struct SRow {
        const char* label;
        CMailboxSignIn::Method method;
        std::string secret;  // the password, or the token the command prints
        const char* command; // "" for the token file's cat
        std::string error;   // "" for a login
    };
    const SRow rows[] = {
        {"plain", CMailboxSignIn::Method::Plain, m_strPassword, "", ""},
        {"plain_wrong", CMailboxSignIn::Method::Plain, "wrong", "",
         "User name or Password not recognized by the POP3 server (the server said: -ERR [AUTH] "
         "Authentication failed.)"},
        {"token_command", CMailboxSignIn::Method::TokenCommand, good, "", ""},
        {"token_refused", CMailboxSignIn::Method::TokenCommand, "at-unknown", "", kTokenRefused},
        {"token_command_fails", CMailboxSignIn::Method::TokenCommand, "", "sh -c 'exit 3'",
         "The token command failed with exit status 3"},
    };
    for (const SRow& row : rows) {
        CPopAccounts& account = TokenMailbox(row.label, "alice", row.secret, {});
        CMailboxSignIn signIn = CMailboxSignIn::Load(m_profile, row.label);
        signIn.m_method = row.method;
        if (*row.command)
            signIn.m_strTokenCommand = row.command;
        ASSERT_TRUE(signIn.Save(m_profile, row.label));
        if (row.method == CMailboxSignIn::Method::Plain) {
            ASSERT_TRUE(account.SetPassword(row.secret));
        }
        const CLoginTry::CResult result =
            CLoginTry::Run(m_pWatcher->CertificateTrust(), account, m_pWatcher->LoginSecret());
        EXPECT_EQ(result.bLoggedIn, row.error.empty()) << row.label << ": " << result.strError;
        EXPECT_EQ(result.strError, row.error) << row.label;
    }
    // A mailbox of a provider with no token source cannot be tried.
    CPopAccounts& provider = AddMailbox("Provider", "alice", {});
    CMailboxSignIn signIn;
    signIn.m_method = CMailboxSignIn::Method::OAuth2;
    signIn.m_strProvider = "google";
    ASSERT_TRUE(signIn.Save(m_profile, "Provider"));
    const CLoginTry::CResult result =
        CLoginTry::Run(m_pWatcher->CertificateTrust(), provider, m_pWatcher->LoginSecret());
    EXPECT_FALSE(result.bLoggedIn);
    EXPECT_EQ(result.strError.rfind("Sign in again", 0), 0u) << result.strError;
}

TEST_F(SignInCheckTest, AFailingTokenCommandFailsTheMailboxWithoutALogin) {
    CPopAccounts& account = TokenMailbox("Work", "bob", "unused", {});
    CMailboxSignIn signIn = CMailboxSignIn::Load(m_profile, "Work");
    signIn.m_strTokenCommand = "sh -c 'echo \"helper: no account bob\" >&2; exit 4'";
    ASSERT_TRUE(signIn.Save(m_profile, "Work"));

    m_pWatcher->CheckAll();
    EXPECT_EQ(account.m_bError, 1);
    EXPECT_EQ(account.GetError(), "The token command failed with exit status 4: helper: no "
                                  "account bob");
    EXPECT_EQ(m_pWatcher->State().m_nErrorTotal, 1);
}

} // namespace

namespace {

// The authorisation server the sign-in tests rely on refuses a code whose
// PKCE verifier does not match its challenge, and takes each code once.
TEST(AuthorisationServerTest, AWrongPkceVerifierIsRefused) {
    CAuthorisationServer auth;
    std::string error;
    ASSERT_TRUE(auth.Start(error)) << error;
    const std::string verifier = "right-verifier-right-verifier-right-verifier-42";
    // base64url(SHA-256(verifier)), unpadded.
    const std::string challenge = "2PuSF7UiQM0ZFiBNWhYa6ZeJJO1JX4HL3m8GZyx5JtA";
    const std::string redirect = "http%3A%2F%2F127.0.0.1%3A9%2Fcb";
    const auto authorise = [&] {
        std::string body, headers;
        EXPECT_EQ(auth.Request("GET",
                               "/authorize?response_type=code&client_id=c&state=s1"
                               "&code_challenge_method=S256&code_challenge=" +
                                   challenge + "&redirect_uri=" + redirect,
                               "", body, &headers),
                  302);
        const std::size_t at = headers.find("code=");
        EXPECT_NE(headers.find("Location: http://127.0.0.1:9/cb?"), std::string::npos) << headers;
        EXPECT_NE(headers.find("state=s1"), std::string::npos) << headers;
        return at == std::string::npos
                   ? std::string()
                   : headers.substr(at + 5, headers.find_first_of("&\r", at) - at - 5);
    };
    const auto exchange = [&](const std::string& code, const std::string& proof,
                              std::string& body) {
        return auth.Request("POST", "/token",
                            "grant_type=authorization_code&client_id=c&code=" + code +
                                "&code_verifier=" + proof + "&redirect_uri=" + redirect,
                            body);
    };
    std::string body;
    const std::string code = authorise();
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(exchange(code, "wrong-verifier-wrong-verifier-wrong-verifier-0", body), 400);
    EXPECT_EQ(CAuthorisationServer::JsonValue(body, "error_description"),
              "code_verifier does not match the challenge");
    // The refused code is spent.
    EXPECT_EQ(exchange(code, verifier, body), 400);
    EXPECT_EQ(CAuthorisationServer::JsonValue(body, "error_description"), "unknown code");
    // A new code with the right verifier gives the tokens.
    EXPECT_EQ(exchange(authorise(), verifier, body), 200) << body;
    EXPECT_FALSE(CAuthorisationServer::JsonValue(body, "refresh_token").empty());
    // Without a challenge there is no code at all.
    EXPECT_EQ(
        auth.Request("GET",
                     "/authorize?response_type=code&client_id=c&state=s1&redirect_uri=" + redirect,
                     "", body),
        400);
}

} // namespace
