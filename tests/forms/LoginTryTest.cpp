// The login try of the New Mailbox Wizard, Amend Mailbox's Test button and
// `tarnwick-cli account test`, against a real Dovecot: it logs in and out and
// reads nothing, says why a login fails, and notes a refused certificate.
#include <gtest/gtest.h>

#include <string>

#include "CDovecotServer.h"
#include "CSilentServer.h"
#include "CTestCertificates.h"
#include "check/CCertificateTrust.h"
#include "check/CLoginSecret.h"
#include "forms/CLoginTry.h"
#include "records/CPopAccounts.h"
#include "services/CMemoryProfileStore.h"

namespace {

using Kind = CTestCertificates::Kind;

// Runs CLoginTry::Run against a POP3 server that SetUp starts anew for each test, with a
// self-signed certificate, one user and one message. Fill turns the server's host and ports into a
// CLogin, and some tests then change the port or the timeout before the call. Within a test
// m_trust carries state from one run to the next: a refused certificate is looked up there,
// trusted, and the same login tried again.
class LoginTryTest : public testing::Test {
protected:
    // The order counts: the certificate files must exist before EnableTls is given their paths,
    // and TLS is set up before Start. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_certificates.Make(error)) << error;
        m_certificates.UseAsTrustStore();
        m_server.EnableTls(m_certificates.CertificateFile(Kind::SelfSigned),
                           m_certificates.KeyFile());
        ASSERT_TRUE(m_server.Start(error)) << error;
        ASSERT_TRUE(m_server.AddUser("alice", "secret"));
        ASSERT_TRUE(m_server.Deliver("alice", "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n"));
    }

    // STARTTLS begins on the plain port, so only SECURITY_TLS takes TlsPort(). A test that needs
    // another port overwrites nPort after this call.
    void Fill(CLoginTry::CLogin& login, const std::string& password, std::int32_t security) {
        login.strServer = m_server.Host();
        login.nSecurity = security;
        login.nPort = security == CPopAccounts::SECURITY_TLS ? m_server.TlsPort() : m_server.Port();
        login.strUser = "alice";
        login.strPassword = password;
        login.dwTimeout = 10000;
    }

    CTestCertificates m_certificates;
    CDovecotServer m_server;
    CMemoryProfileStore m_profile;
    // Built on m_profile, which must therefore stay declared above it: members are constructed in
    // the order of their declaration.
    CCertificateTrust m_trust{m_profile};
};

TEST_F(LoginTryTest, LogsInAndOutAndReadsNothing) {
    CLoginTry::CLogin login;
    Fill(login, "secret", CPopAccounts::SECURITY_NONE);
    const CLoginTry::CResult result = CLoginTry::Run(m_trust, login);
    EXPECT_TRUE(result.bLoggedIn) << result.strError;
    EXPECT_FALSE(result.bCancelled);
    EXPECT_EQ(result.strError, "");
    // QUIT ended the session; no header or message was fetched.
    ASSERT_TRUE(m_server.WaitForLog("Logged out", 1)) << m_server.Log();
    // Dovecot writes these counters in its logout line, hence the wait before the log is read.
    // del=0/1 means that none of the one message was deleted.
    EXPECT_NE(m_server.Log().find("top=0/0, retr=0/0, del=0/1"), std::string::npos)
        << m_server.Log();
    EXPECT_EQ(m_server.MessageCount("alice"), 1);
    EXPECT_EQ(CLoginTry::SuccessText("pop.example.com", 995, CPopAccounts::SECURITY_TLS),
              "Tarnwick logged in to pop.example.com (port 995, SSL/TLS) and logged out again.");
}

TEST_F(LoginTryTest, SaysWhyALoginFails) {
    struct Case {
        const char* label;
        std::string password;
        int port; // 0: the server's
        std::string error;
        std::string detail;
    };
    const Case cases[] = {
        {"wrong password", "wrong", 0, "User name or Password not recognized by the POP3 server",
         " (the server said: -ERR [AUTH] Authentication failed.)"},
        {"nothing listens", "secret", 1, "Could not connect to the POP3 mailbox",
         " (127.0.0.1:1: connection refused)"},
    };
    for (const Case& c : cases) {
        CLoginTry::CLogin login;
        Fill(login, c.password, CPopAccounts::SECURITY_NONE);
        // The port 1 row keeps the right password, so the refused connection is the only reason
        // left for its failure.
        if (c.port)
            login.nPort = c.port;
        const CLoginTry::CResult result = CLoginTry::Run(m_trust, login);
        EXPECT_FALSE(result.bLoggedIn) << c.label;
        EXPECT_FALSE(result.bCancelled) << c.label;
        // The client's text, then what it learnt: the server's own words, or
        // where it tried and why that failed.
        EXPECT_EQ(result.strError, c.error + c.detail) << c.label;
        // Host, port and security in the text come from the arguments, not from the run: "h" and
        // 110 were never tried.
        EXPECT_EQ(CLoginTry::FailureText("h", 110, CPopAccounts::SECURITY_NONE, result),
                  "Tarnwick could not log in to h (port 110, None): " + result.strError);
    }
}

TEST_F(LoginTryTest, ARefusedCertificateIsNotedAndCanBeTrusted) {
    CLoginTry::CLogin login;
    Fill(login, "secret", CPopAccounts::SECURITY_TLS);
    const CLoginTry::CResult refused = CLoginTry::Run(m_trust, login);
    EXPECT_FALSE(refused.bLoggedIn);
    EXPECT_NE(refused.strError.find(m_certificates.Fingerprint(Kind::SelfSigned)),
              std::string::npos)
        << refused.strError;
    // Refusals are looked up by server and port, and null means that none is noted. Trust then
    // takes the fingerprint from the note.
    const CTlsOutcome* noted = m_trust.Refused(login.strServer, login.nPort);
    ASSERT_NE(noted, nullptr);
    ASSERT_TRUE(m_trust.Trust(login.strServer, login.nPort, noted->m_certificate.m_strFingerprint));

    const CLoginTry::CResult trusted = CLoginTry::Run(m_trust, login);
    EXPECT_TRUE(trusted.bLoggedIn) << trusted.strError;
    // Once the trusted login has gone through, no refusal is left for this server and port.
    EXPECT_EQ(m_trust.Refused(login.strServer, login.nPort), nullptr);
}

TEST_F(LoginTryTest, AStoredMailboxIsTriedWithItsPassword) {
    CPopAccounts account;
    account.SetServer(m_server.Host());
    account.m_nPort = m_server.Port();
    account.m_nSecurity = CPopAccounts::SECURITY_STARTTLS;
    account.SetUserName("alice");
    ASSERT_TRUE(account.SetPassword("secret"));
    // STARTTLS to the self-signed server: refused until trusted.
    const CLoginSecret secrets(m_profile);
    EXPECT_FALSE(CLoginTry::Run(m_trust, account, secrets).bLoggedIn);
    // The note is kept under the plain port, because STARTTLS starts its TLS on that connection.
    const CTlsOutcome* noted = m_trust.Refused(account.GetServer(), account.m_nPort);
    ASSERT_NE(noted, nullptr);
    ASSERT_TRUE(
        m_trust.Trust(account.GetServer(), account.m_nPort, noted->m_certificate.m_strFingerprint));
    const CLoginTry::CResult result = CLoginTry::Run(m_trust, account, secrets);
    EXPECT_TRUE(result.bLoggedIn) << result.strError;
}

TEST_F(LoginTryTest, AWaitEndedByTheHookIsCancelled) {
    // A server that takes the connection and never greets.
    CSilentServer silent;
    ASSERT_NE(silent.Port(), 0);

    CLoginTry::CLogin login;
    Fill(login, "secret", CPopAccounts::SECURITY_NONE);
    login.nPort = silent.Port();
    // Six times Fill's timeout, so that the hook and not the timeout ends the wait.
    login.dwTimeout = 60000;
    int calls = 0;
    // The hook returns true to go on waiting. Calls 1 and 2 do so; at call 3 the test 3 < 3 is
    // false and the wait ends.
    const CLoginTry::CResult result = CLoginTry::Run(m_trust, login, [&calls] {
        // A few slices of waiting, then the user cancels.
        return ++calls < 3;
    });
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(result.bLoggedIn);
    // bLoggedIn is false for a failure too; bCancelled is what tells the two apart.
    EXPECT_TRUE(result.bCancelled);
}

} // namespace
