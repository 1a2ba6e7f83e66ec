// The mailbox list: fields stored as the mailbox dialogs store them, and the
// password taken from standard input only.
#include "CAuthorisationServer.h"
#include "CCliFixture.h"
#include "CPrivateSecretService.h"
#include "CTestCertificates.h"

#include <filesystem>
#include <fstream>

namespace {
using CliAccountTest = CCliFixture;

// Starts the binary anew on each call, so the rows show what was stored, not what a command
// claimed. The columns are index, name, server, port, user, timeout, filter, state, last error and
// security. It calls the runner directly because the fixture's helpers are protected and out of
// reach for a free function.
std::vector<std::vector<std::string>> Accounts() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line :
         CCliRunner::Lines(CCliRunner::Run({"account", "list", "--tsv"}).m_strOut))
        rows.push_back(CCliRunner::Fields(line));
    return rows;
}

TEST_F(CliAccountTest, FieldsAreStoredAsTheMailboxDialogsStoreThem) {
    Ok({"account", "add", "--name", "  Home  ", "--server", " pop.example.com ", "--user",
        " alice "},
       "pw\n");
    Ok({"account", "add", "--name", "home", "--server", "10.0.0.1", "--port", "995", "--timeout",
        "600", "--no-filter"},
       "\n");
    const std::vector<std::vector<std::string>> expected = {
        {"0", "Home", "pop.example.com", "995", "alice", "30", "on", "ok", "", "tls", "password"},
        {"1", "home", "10.0.0.1", "995", "", "600", "off", "ok", "", "tls", "password"},
    };
    EXPECT_EQ(Accounts(), expected);

    // A mailbox may keep its own name; another's is refused.
    Ok({"account", "set", "Home", "--name", "Home", "--timeout", "1", "--filter", "off"});
    EXPECT_EQ(Cli({"account", "set", "Home", "--name", "home"}).m_nExit, 2);
    // #INDEX names a mailbox when no mailbox has that name.
    Ok({"account", "set", "#1", "--name", " Work ", "--filter", "on", "--user", "bob"});
    const std::vector<std::vector<std::string>> changed = {
        {"0", "Home", "pop.example.com", "995", "alice", "1", "off", "ok", "", "tls", "password"},
        {"1", "Work", "10.0.0.1", "995", "bob", "600", "on", "ok", "", "tls", "password"},
    };
    EXPECT_EQ(Accounts(), changed);

    Ok({"account", "remove", "Home"});
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0][1], "Work");
    // The data file never holds the password as plain text.
    std::string bytes;
    for (const auto& [path, content] : Snapshot())
        bytes += content;
    EXPECT_EQ(bytes.find("pw"), std::string::npos);
}

TEST_F(CliAccountTest, TheReadablePasswordReachesTheServer) {
    StartServer();
    // A CR LF line end is not part of the password.
    Ok({"account", "add", "--name", "Home", "--server", m_server.Host(), "--security", "none",
        "--port", std::to_string(m_server.Port()), "--user", "alice"},
       "wrong\r\n");
    EXPECT_EQ(Cli({"check"}).m_nExit, 1);
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0][7], "failed");
    EXPECT_EQ(Accounts()[0][8], "User name or Password not recognized by the POP3 server (the "
                                "server said: -ERR [AUTH] Authentication failed.)");

    Ok({"account", "set", "Home", "--password-stdin"}, "secret\r\n");
    const CCliResult result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(Accounts()[0][7], "ok");
    // The last error text stays until another failure replaces it.
    EXPECT_EQ(Accounts()[0][8], "User name or Password not recognized by the POP3 server (the "
                                "server said: -ERR [AUTH] Authentication failed.)");
}

// The steps build on one mailbox, so their order matters. Going from none to TLS moves port 110 to
// 995, and starttls moves it back to 110. After 1995 is set by hand, a change to tls leaves it
// alone. In the last step the explicit 995 wins over the 110 that none would bring.
TEST_F(CliAccountTest, TheSecurityChoiceBringsItsUsualPort) {
    struct SStep {
        std::vector<std::string> args;
        std::string port;
        std::string security;
    } steps[] = {
        {{"account", "add", "--name", "A", "--server", "a", "--security", "none"}, "110", "none"},
        {{"account", "set", "A", "--security", "TLS"}, "995", "tls"},
        {{"account", "set", "A", "--security", "starttls"}, "110", "starttls"},
        // A port of the user's own stays whatever the choice.
        {{"account", "set", "A", "--port", "1995"}, "1995", "starttls"},
        {{"account", "set", "A", "--security", "tls"}, "1995", "tls"},
        {{"account", "set", "A", "--security", "none", "--port", "995"}, "995", "none"},
    };
    for (const SStep& step : steps) {
        // The set steps change no password and get an empty input.
        const std::string input = step.args[1] == "add" ? "pw\n" : "";
        const CCliResult result = Cli(step.args, input);
        // Later steps start from the state this one leaves, so a failure ends the test.
        ASSERT_EQ(result.m_nExit, 0) << step.args.back() << ": " << result.m_strErr;
        ASSERT_EQ(Accounts().size(), 1u);
        EXPECT_EQ(Accounts()[0][3], step.port) << step.args.back();
        EXPECT_EQ(Accounts()[0][9], step.security) << step.args.back();
    }
    const auto before = Snapshot();
    // An unknown word, a fingerprint of two bytes where SHA-256 has 32, and an empty choice. All
    // get a password line, so the add cannot be refused for lack of one.
    for (const std::vector<std::string>& refused : std::vector<std::vector<std::string>>{
             {"account", "set", "A", "--security", "ssl"},
             {"account", "set", "A", "--trust-fingerprint", "AB:CD"},
             {"account", "add", "--name", "B", "--server", "b", "--security", ""}}) {
        EXPECT_EQ(Cli(refused, "pw\n").m_nExit, 2) << refused.back();
    }
    // Compares the bytes of the files, so a refusal that had already stored part of its change
    // would show.
    EXPECT_EQ(Snapshot(), before);
}

// The warning names what the login sends: the password, or the access token
// of an OAuth2 or token-command sign-in.
TEST_F(CliAccountTest, TheListWarnsOfPasswordsSentUnencrypted) {
    Ok({"account", "add", "--name", "Plain", "--server", "a", "--security", "none"}, "pw\n");
    Ok({"account", "add", "--name", "Safe", "--server", "b", "--security", "starttls"}, "pw\n");
    Ok({"account", "add", "--name", "Helper", "--server", "c", "--security", "none",
        "--token-command", "oauth2-helper --user me"});
    Ok({"account", "add", "--name", "Browser", "--server", "d", "--security", "none", "--provider",
        "google"});
    Ok({"account", "add", "--name", "AuthPlain", "--server", "e", "--security", "none", "--auth",
        "plain"},
       "pw\n");
    for (const bool tsv : {false, true}) {
        std::vector<std::string> args = {"account", "list"};
        if (tsv)
            args.push_back("--tsv");
        const CCliResult result = Cli(args);
        EXPECT_EQ(result.m_nExit, 0);
        EXPECT_EQ(
            result.m_strErr,
            "tarnwick-cli: warning: Plain: The password of this mailbox is sent unencrypted\n"
            "tarnwick-cli: warning: Helper: The access token of this mailbox is sent unencrypted\n"
            "tarnwick-cli: warning: Browser: The access token of this mailbox is sent "
            "unencrypted\n"
            "tarnwick-cli: warning: AuthPlain: The password of this mailbox is sent "
            "unencrypted\n");
        EXPECT_NE(result.m_strOut.find("starttls"), std::string::npos);
    }
}

TEST_F(CliAccountTest, ACertificateThatDoesNotVerifyCanBeTrusted) {
    CTestCertificates certificates;
    std::string error;
    ASSERT_TRUE(certificates.Make(error)) << error;
    certificates.UseAsTrustStore();
    m_server.EnableTls(certificates.CertificateFile(CTestCertificates::Kind::SelfSigned),
                       certificates.KeyFile());
    StartServer();
    Ok({"account", "add", "--name", "Bob's Home", "--server", m_server.Host(), "--port",
        std::to_string(m_server.TlsPort()), "--user", "alice"},
       "secret\n");
    const CCliResult refused = Cli({"check"});
    EXPECT_EQ(refused.m_nExit, 1);
    const std::string fingerprint = certificates.Fingerprint(CTestCertificates::Kind::SelfSigned);
    EXPECT_NE(refused.m_strErr.find("trust it with: tarnwick-cli account set 'Bob'\\''s Home' "
                                    "--trust-fingerprint " +
                                    fingerprint),
              std::string::npos)
        << refused.m_strErr;
    EXPECT_EQ(Accounts()[0][8], "The POP3 server's certificate could not be verified: "
                                "self-signed certificate (SHA-256 fingerprint " +
                                    fingerprint + ")");

    // Pasted as the check showed it, or without colons in lower case.
    std::string plain;
    for (const char c : fingerprint) {
        if (c != ':')
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    Ok({"account", "set", "Bob's Home", "--trust-fingerprint", plain});
    CCliResult result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(Accounts()[0][7], "ok");

    // The trust was for that certificate only.
    Ok({"account", "set", "Bob's Home", "--trust-fingerprint",
        certificates.Fingerprint(CTestCertificates::Kind::Valid)});
    EXPECT_EQ(Cli({"check"}).m_nExit, 1);
    EXPECT_NE(Accounts()[0][8].find("has changed since it was trusted"), std::string::npos);
    Ok({"account", "set", "Bob's Home", "--trust-fingerprint", "none"});
    EXPECT_EQ(Cli({"check"}).m_nExit, 1);
    EXPECT_NE(Accounts()[0][8].find("self-signed certificate"), std::string::npos);
}

} // namespace

namespace {

TEST_F(CliAccountTest, TheSignInMethodIsChosenPerMailbox) {
    // A provider alone brings OAuth2, its server and port, and no password
    // is read for a mailbox that signs in with a token.
    Ok({"account", "add", "--name", "Gmail", "--provider", "Google", "--user", "me@gmail.com"});
    Ok({"account", "add", "--name", "Helper", "--server", "pop.example.com", "--token-command",
        "oauth-helper --account 'me at work'"});
    Ok({"account", "add", "--name", "Plain", "--server", "pop.example.com", "--auth", "plain"},
       "pw\n");
    Ok({"account", "add", "--name", "Mine", "--server", "outlook.office365.com", "--auth", "oauth2",
        "--provider", "microsoft", "--client-id", "my-app-id"});
    const auto rows = Accounts();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][2], "pop.gmail.com");
    EXPECT_EQ(rows[0][3], "995");
    EXPECT_EQ(rows[0][10], "oauth2 (google)");
    EXPECT_EQ(rows[1][10], "command");
    EXPECT_EQ(rows[2][10], "plain");
    EXPECT_EQ(rows[3][10], "oauth2 (microsoft)");
    const std::string profile = Snapshot()[ConfigFile()];
    EXPECT_NE(profile.find("my-app-id"), std::string::npos);
    EXPECT_NE(profile.find("oauth-helper --account 'me at work'"), std::string::npos);

    // A rename carries the method; a removed mailbox's method is gone, so a
    // new mailbox of that name signs in with its password.
    Ok({"account", "set", "Helper", "--name", "Work"});
    EXPECT_EQ(Accounts()[1][10], "command");
    Ok({"account", "remove", "Work"});
    Ok({"account", "add", "--name", "Work", "--server", "pop.example.com"}, "pw\n");
    EXPECT_EQ(Accounts().back()[10], "password");
    Ok({"account", "set", "Plain", "--auth", "password"});
    EXPECT_EQ(Accounts()[1][10], "password");

    const auto before = Snapshot();
    for (const std::vector<std::string>& refused : std::vector<std::vector<std::string>>{
             {"account", "set", "Work", "--auth", "kerberos"},
             {"account", "set", "Work", "--auth", "oauth2"},
             {"account", "set", "Work", "--auth", "command"},
             {"account", "set", "Work", "--token-command", "helper 'open"},
             {"account", "set", "Work", "--provider", "yahoo"},
             {"account", "add", "--name", "X", "--auth", "oauth2"},
             {"account", "add", "--name", "X", "--server", "x", "--auth", "command"}}) {
        const CCliResult result = Cli(refused, "pw\n");
        EXPECT_EQ(result.m_nExit, 2) << refused.back();
        EXPECT_FALSE(result.m_strErr.empty()) << refused.back();
    }
    EXPECT_EQ(Snapshot(), before);
}

} // namespace

namespace {

TEST_F(CliAccountTest, WithAKeyringThePasswordLivesThereAndGoesWithTheMailbox) {
    CPrivateSecretService service;
    std::string error;
    ASSERT_TRUE(service.StartBus(error)) << error;
    ASSERT_TRUE(service.StartKeyring(error)) << error;
    StartServer();
    Ok({"account", "add", "--name", "Home", "--server", m_server.Host(), "--security", "none",
        "--port", std::to_string(m_server.Port()), "--user", "alice"},
       "secret\n");
    const std::string entries = CPrivateSecretService::Output("secret-tool search --all server "
                                                              "Tarnwick 2>&1");
    EXPECT_NE(entries.find("attribute.server = Tarnwick"), std::string::npos) << entries;

    // Another run of the program, with the keyring started again, logs in
    // with the password from the keyring.
    service.StopKeyring();
    ASSERT_TRUE(service.StartKeyring(error)) << error;
    const CCliResult result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(Accounts()[0][7], "ok");
    std::string everything;
    for (const auto& [path, content] : Snapshot())
        everything += content;
    EXPECT_NE(everything.find("TWP1keyring:"), std::string::npos);
    EXPECT_EQ(everything.find("secret"), std::string::npos);

    Ok({"account", "remove", "Home"});
    EXPECT_EQ(CPrivateSecretService::Output("secret-tool search --all server Tarnwick 2>&1")
                  .find("attribute.server = Tarnwick"),
              std::string::npos);
}

// account test: one login with the stored settings against Dovecot, exit 0
// when it works and 1 with the reason when it does not; nothing is read.
TEST_F(CliAccountTest, TestLogsInOnceAndSaysWhyItFails) {
    StartServer();
    ASSERT_TRUE(m_server.Deliver("alice", Mail("Alice <alice@example.com>", "Lunch")));
    AddMailbox("Home");
    const auto before = Snapshot();

    const CCliResult good = Cli({"account", "test", "Home"});
    EXPECT_EQ(good.m_nExit, 0) << good.m_strErr;
    EXPECT_EQ(good.m_strOut, "Tarnwick logged in to " + m_server.Host() + " (port " +
                                 std::to_string(m_server.Port()) +
                                 ", None) and logged out again.\n");
    // Nothing was read, recorded or written.
    EXPECT_EQ(Ok({"messages", "--tsv"}), "");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(m_server.MessageCount("alice"), 1);

    Ok({"account", "set", "Home", "--password-stdin"}, "wrong\n");
    const CCliResult bad = Cli({"account", "test", "#0"});
    EXPECT_EQ(bad.m_nExit, 1);
    EXPECT_EQ(bad.m_strOut, "");
    const std::string expected = "tarnwick-cli: Tarnwick could not log in to " + m_server.Host() +
                                 " (port " + std::to_string(m_server.Port()) +
                                 ", None): User name or Password not recognized by the POP3 server"
                                 " (the server said: -ERR [AUTH] Authentication failed.)\n";
    EXPECT_EQ(bad.m_strErr, expected);

    // A mailbox that signs in with a token command is tried with its token.
    Ok({"account", "set", "Home", "--token-command", "sh -c 'echo helper down >&2; exit 3'"});
    const CCliResult command = Cli({"account", "test", "Home"});
    EXPECT_EQ(command.m_nExit, 1);
    EXPECT_EQ(command.m_strErr, "tarnwick-cli: Tarnwick could not log in to " + m_server.Host() +
                                    " (port " + std::to_string(m_server.Port()) +
                                    ", None): The token command failed with exit status 3: "
                                    "helper down\n");

    EXPECT_EQ(Cli({"account", "test", "Nowhere"}).m_nExit, 2);
}
} // namespace

namespace {

// A mailbox signed in to our own authorisation server through a real
// headless browser, then checked on a Dovecot that asks that server about
// every token: the refresh of an expired token, a revoked sign-in, and the
// tokens nowhere in the files.
TEST_F(CliAccountTest, SignInInTheBrowserThenChecksRefreshUntilTheSignInIsRevoked) {
    CAuthorisationServer auth;
    auth.SetClientId("tarnwick-test");
    // Tokens that live for less than the minute the client keeps in hand
    // are refreshed before every check.
    auth.SetLifetime(30);
    std::string error;
    ASSERT_TRUE(auth.Start(error)) << error;
    m_server.EnableOAuth2(auth.IntrospectionUrl());
    StartServer();
    ASSERT_TRUE(m_server.Deliver("alice", Mail("bob@example.com", "Via OAuth2")));
    // The provider is described in the profile, as a user may describe one.
    {
        std::filesystem::create_directories(std::filesystem::path(ConfigFile()).parent_path());
        std::ofstream conf(ConfigFile(), std::ios::app);
        conf << "\n[OAuth2Providers]\nNames=test\ntest.Server=" << m_server.Host()
             << "\ntest.Port=" << m_server.Port()
             << "\ntest.AuthorizationUrl=" << auth.Url("/authorize")
             << "\ntest.TokenUrl=" << auth.Url("/token")
             << "\ntest.Scopes=mail\ntest.ClientId=tarnwick-test\n";
    }
    Ok({"account", "add", "--name", "Test", "--provider", "test", "--security", "none", "--user",
        "alice"});
    // Before a sign-in a check says what to do.
    EXPECT_EQ(Cli({"check"}).m_nExit, 1);
    EXPECT_EQ(Accounts()[0][8].rfind("Sign in again: this mailbox has not been signed in", 0), 0u)
        << Accounts()[0][8];

    // The desktop's opener is a headless chromium that follows the address
    // through the redirect to the program's listener.
    const std::string bin = std::string(std::getenv("HOME")) + "/bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream opener(bin + "/xdg-open");
        opener << "#!/bin/sh\nexec chromium-headless-shell --no-sandbox --disable-gpu "
                  "--dump-dom \"$1\" >/dev/null 2>&1\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    ::setenv("DISPLAY", ":99", 1);
    const CCliResult signIn = Cli({"account", "signin", "Test"});
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("DISPLAY");
    ASSERT_EQ(signIn.m_nExit, 0) << signIn.m_strErr << signIn.m_strOut;
    EXPECT_NE(signIn.m_strOut.find(auth.Url("/authorize?")), std::string::npos);
    EXPECT_NE(signIn.m_strOut.find("code_challenge_method=S256"), std::string::npos);
    EXPECT_NE(signIn.m_strOut.find("redirect_uri=http"), std::string::npos) << signIn.m_strOut;
    EXPECT_NE(signIn.m_strOut.find("127.0.0.1"), std::string::npos) << signIn.m_strOut;
    EXPECT_NE(signIn.m_strOut.find("Signed in: Test"), std::string::npos);
    EXPECT_EQ(auth.Stat("authorised"), 1);

    CCliResult check = Cli({"check"});
    EXPECT_EQ(check.m_nExit, 0) << check.m_strErr;
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(auth.Stat("refreshes"), 1);

    // The token the server ended is refreshed before the login.
    ASSERT_TRUE(auth.ExpireAccessTokens());
    check = Cli({"check"});
    EXPECT_EQ(check.m_nExit, 0) << check.m_strErr;
    EXPECT_EQ(auth.Stat("refreshes"), 2);
    EXPECT_EQ(Accounts()[0][7], "ok");

    // account test signs in as a check does, refreshing the short-lived token.
    const CCliResult tried = Cli({"account", "test", "Test"});
    EXPECT_EQ(tried.m_nExit, 0) << tried.m_strErr;
    EXPECT_EQ(auth.Stat("refreshes"), 3);

    // The user revoked the sign-in at the provider.
    ASSERT_TRUE(auth.RevokeRefreshTokens());
    ASSERT_TRUE(auth.ExpireAccessTokens());
    check = Cli({"check"});
    EXPECT_EQ(check.m_nExit, 1);
    EXPECT_EQ(Accounts()[0][8],
              "Sign in again (the provider said: invalid_grant: Token has been revoked.)");

    // No token in the profile, the data folder or the log (our server's
    // tokens begin with "rt-" and "at-").
    for (const auto& [file, content] : Snapshot()) {
        EXPECT_EQ(content.find("rt-"), std::string::npos) << file;
        EXPECT_EQ(content.find("at-"), std::string::npos) << file;
    }
}

TEST_F(CliAccountTest, ASignInNeedsAClientIdAndSaysHowToGetOne) {
    {
        std::filesystem::create_directories(std::filesystem::path(ConfigFile()).parent_path());
        std::ofstream conf(ConfigFile(), std::ios::app);
        conf << "\n[OAuth2Providers]\nNames=Example\nExample.Server=pop.example.com\n"
                "Example.AuthorizationUrl=https://auth.example.com/authorize\n"
                "Example.TokenUrl=https://auth.example.com/token\n";
    }
    Ok({"account", "add", "--name", "Mail", "--provider", "example", "--user", "me"});
    const CCliResult result = Cli({"account", "signin", "Mail"});
    EXPECT_EQ(result.m_nExit, 2);
    EXPECT_EQ(result.m_strErr,
              "tarnwick-cli: This build of Tarnwick has no OAuth2 client id for Example. Register "
              "an application with Example (see \"Gmail and Outlook\" in the README) and give "
              "its client id to the mailbox (tarnwick-cli account set NAME --client-id ID, or in "
              "Amend Mailbox), or sign in with a token command of another OAuth2 helper\n");
    // A mailbox that signs in with its password has nothing to sign in to.
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    EXPECT_EQ(Cli({"account", "signin", "Home"}).m_nExit, 2);
}

} // namespace
