// The check of encrypted mailboxes against Dovecot with TLS required, and the
// trust the user gives a certificate that does not verify.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCheckFixture.h"
#include "CTestCertificates.h"
#include "check/CCertificateTrust.h"
#include "records/CPopAccounts.h"

namespace {

using Kind = CTestCertificates::Kind;

// The tests differ only in which certificate the server presents, so the kind is a constructor
// argument: a derived fixture passes its own kind up, and everything else in the setup stays
// shared.
class CheckTlsTest : public CCheckFixture {
protected:
    // The default argument lets the test framework create this fixture itself, since it builds
    // fixtures without arguments.
    explicit CheckTlsTest(Kind kind = Kind::Valid) : m_kind(kind) {}

    // The order matters: the certificate files must exist before their paths are handed to the
    // server, and TLS is configured before the base SetUp runs. A failed ASSERT returns at once,
    // so the base SetUp is then skipped and the test body does not run.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_certificates.Make(error)) << error;
        m_certificates.UseAsTrustStore();
        m_server.EnableTls(m_certificates.CertificateFile(m_kind), m_certificates.KeyFile());
        CCheckFixture::SetUp();
    }

    // Delivers mails with the subjects "tls 0", "tls 1" and so on for the name "tls", and returns
    // the account by reference so a test can read its state after the check. The count must not be
    // negative, because the cast to size_t would turn -1 into a huge size.
    CPopAccounts& AddSecured(const std::string& name, std::int32_t security, int mails) {
        std::vector<CMail> delivered(static_cast<std::size_t>(mails));
        for (int i = 0; i < mails; ++i)
            delivered[static_cast<std::size_t>(i)].subject = name + " " + std::to_string(i);
        CPopAccounts& account = AddMailbox(name, name, delivered);
        account.m_nSecurity = security;
        // With SECURITY_TLS the handshake comes first on a port of its own, while STARTTLS
        // upgrades a connection opened in plain text. Every other value, even an unknown one,
        // therefore keeps the port AddMailbox gave it.
        if (security == CPopAccounts::SECURITY_TLS)
            account.m_nPort = m_server.TlsPort();
        return account;
    }

    Kind m_kind;
    CTestCertificates m_certificates;
};

class CheckSelfSignedTest : public CheckTlsTest {
protected:
    CheckSelfSignedTest() : CheckTlsTest(Kind::SelfSigned) {}
};

TEST_F(CheckTlsTest, EachMailboxIsReachedAsItsSecuritySays) {
    CPopAccounts& tls = AddSecured("tls", CPopAccounts::SECURITY_TLS, 2);
    CPopAccounts& stls = AddSecured("stls", CPopAccounts::SECURITY_STARTTLS, 3);
    CPopAccounts& plain = AddSecured("plain", CPopAccounts::SECURITY_NONE, 1);
    // 7 stands for a value outside the known settings; the error text must quote it, so that the
    // user can see what was stored.
    CPopAccounts& unknown = AddSecured("unknown", 7, 1);
    m_pWatcher->CheckAll();

    EXPECT_EQ(tls.m_bError, 0) << tls.GetError();
    EXPECT_EQ(tls.MessageCount(), 2);
    EXPECT_EQ(stls.m_bError, 0) << stls.GetError();
    EXPECT_EQ(stls.MessageCount(), 3);
    // Plain text as ever (Dovecot counts a client on 127.0.0.1 as secure).
    EXPECT_EQ(plain.m_bError, 0) << plain.GetError();
    EXPECT_EQ(plain.MessageCount(), 1);
    EXPECT_EQ(unknown.m_bError, 1);
    EXPECT_EQ(unknown.GetError(), "The connection security of this mailbox is not known (7); "
                                  "choose it again in the mailbox settings");
    EXPECT_EQ(unknown.MessageCount(), 0);
    // One check covers all four mailboxes, so a total of 1 means the unknown one failed without
    // spoiling the other three.
    EXPECT_EQ(m_pWatcher->State().m_nErrorTotal, 1);
    // Not even a connection was made for it.
    EXPECT_EQ(m_server.Log().find("user=<unknown>"), std::string::npos);
    // Finding this login shows that the log does record names in this form; without it, the
    // absence of "unknown" above would prove nothing.
    EXPECT_NE(m_server.Log().find("user=<stls>"), std::string::npos) << m_server.Log();
}

TEST_F(CheckSelfSignedTest, ARefusedCertificateCanBeTrustedForItsServerAndPort) {
    CPopAccounts& tls = AddSecured("tls", CPopAccounts::SECURITY_TLS, 2);
    CPopAccounts& stls = AddSecured("stls", CPopAccounts::SECURITY_STARTTLS, 1);
    CCertificateTrust& trust = m_pWatcher->CertificateTrust();
    // Taken from the certificate itself and not from the check's result, so the comparisons below
    // have an independent value.
    const std::string fingerprint = m_certificates.Fingerprint(Kind::SelfSigned);
    m_pWatcher->CheckAll();

    const std::string refusal = "The POP3 server's certificate could not be verified: "
                                "self-signed certificate (SHA-256 fingerprint " +
                                fingerprint + ")";
    EXPECT_EQ(tls.GetError(), refusal);
    EXPECT_EQ(stls.GetError(), refusal);
    // The refusal is looked up by server and port, the same pair that Trust and Forget take. The
    // ASSERT that follows guards the dereferences after it.
    const CTlsOutcome* refused = trust.Refused(tls.GetServer(), tls.m_nPort);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->m_certificate.m_strFingerprint, fingerprint);
    // Equal subject and issuer are the mark of a self-signed certificate.
    EXPECT_EQ(refused->m_certificate.m_strSubject, refused->m_certificate.m_strIssuer);

    // Trusted for the POP3S port only: the STLS port is another service.
    ASSERT_TRUE(trust.Trust(tls.GetServer(), tls.m_nPort, refused->m_certificate.m_strFingerprint));
    // The decision is written to the profile, with the server and port as key and the fingerprint
    // as value.
    EXPECT_EQ(m_profile.GetString(CCertificateTrust::kSection,
                                  CCertificateTrust::Key(tls.GetServer(), tls.m_nPort), ""),
              fingerprint);
    // Trusting also withdraws the pending refusal, so the pointer obtained earlier is not used
    // from here on.
    EXPECT_EQ(trust.Refused(tls.GetServer(), tls.m_nPort), nullptr);
    m_pWatcher->CheckAll();
    EXPECT_EQ(tls.m_bError, 0) << tls.GetError();
    EXPECT_EQ(tls.MessageCount(), 2);
    EXPECT_EQ(stls.m_bError, 1);
    // Both mailboxes met the same certificate, yet this refusal stands, because trust is matched
    // by port as well as by fingerprint.
    EXPECT_NE(trust.Refused(stls.GetServer(), stls.m_nPort), nullptr);

    // Forgetting the trust brings the refusal back.
    ASSERT_TRUE(trust.Forget(tls.GetServer(), tls.m_nPort));
    // The two mails read earlier do not matter here: the certificate is judged again on each
    // check.
    m_pWatcher->CheckAll();
    EXPECT_EQ(tls.m_bError, 1);
    EXPECT_EQ(tls.GetError(), refusal);
}

TEST(CertificateTrustTest, KeysAndFingerprints) {
    // Host names are compared without regard to case, so the key is in lower case. An IPv6 address
    // gets brackets, which keep its own colons apart from the one before the port.
    EXPECT_EQ(CCertificateTrust::Key("Mail.Example.ORG", 995), "mail.example.org:995");
    EXPECT_EQ(CCertificateTrust::Key("::1", 995), "[::1]:995");
    const std::string normal = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:"
                               "67:89:AB:CD:EF:01:23:45:67:89";
    // An empty result means the input was rejected. The normal form is 32 upper-case pairs joined
    // by 31 colons, 95 characters in all. Case, missing colons and surrounding blanks are
    // forgiven; "ABC:D:EF..." is not, although it has the right length and the right 64 digits,
    // because its first colon splits a pair.
    struct SCase {
        std::string given;
        std::string normal;
    } cases[] = {
        {normal, normal},
        {"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789", normal},
        {"  ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:"
         "23:45:67:89\t",
         normal},
        {normal.substr(3), ""},           // too short
        {normal + ":00", ""},             // too long
        {"AB-" + normal.substr(3), ""},   // another separator
        {"GB" + normal.substr(2), ""},    // not hex
        {"ABC:D" + normal.substr(5), ""}, // pairs out of step
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CCertificateInfo::NormalFingerprint(c.given), c.normal) << c.given;
}

} // namespace
