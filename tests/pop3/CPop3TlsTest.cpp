// Encrypted POP3: TLS from the first byte and STLS, against Dovecot with a
// test authority's certificates, openssl s_server for an outdated server,
// the scripted server for plain-text refusals, and a relay that sees the
// bytes on the wire.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CDovecotServer.h"
#include "CFakePop3Server.h"
#include "CTestCertificates.h"
#include "CTestMailGenerator.h"
#include "CWireRelay.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "pop3/CTlsAuthorities.h"

namespace {

using Security = CPop3Connection::Security;
using Kind = CTestCertificates::Kind;

// Long and unusual, so that finding it in recorded bytes could not be chance.
const char* const kPassword = "pw-Never-In-Clear-7";
// The login tests compare these two texts whole, so a change of wording in the connection has to
// be made here too.
const char* const kNoStls = "The POP3 server does not offer STLS; the password was not sent";
const char* const kStlsRefused = "The POP3 server refused the STLS command";

// Gives each test its own certificates, mail server and connection. Errors reported by the
// connection are gathered in m_arrErrors, which lets a test check both the wording and the number
// of them.
class Pop3TlsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_certificates.Make(error)) << error;
        // Has to precede the first login: the test authority is the one that vouches for
        // Kind::Valid, and without it in the trust store that certificate would be refused like
        // the others.
        m_certificates.UseAsTrustStore();
        m_pop3.SetErrorSink([this](const std::string& text) { m_arrErrors.push_back(text); });
        m_pop3.SetReplyTimeout(10000);
    }

    // Dovecot with the certificate of `kind`, alice's mailbox holding `mails`.
    void StartDovecot(Kind kind, int mails = 0) {
        m_server.EnableTls(m_certificates.CertificateFile(kind), m_certificates.KeyFile());
        ASSERT_TRUE(m_server.AddUser("alice", kPassword));
        // Kept for comparison with what is fetched. Message number n on the server is m_arrMails[n
        // - 1].
        m_arrMails = CTestMailGenerator(3).Make(mails);
        ASSERT_TRUE(m_server.DeliverAll("alice", CTestMailGenerator::Texts(m_arrMails)));
        std::string error;
        ASSERT_TRUE(m_server.Start(error)) << error;
    }

    // Dovecot listens on two ports: one speaks TLS from the first byte, the other starts in plain
    // text and is the one for STLS.
    int PortFor(Security security) const {
        return security == Security::Tls ? m_server.TlsPort() : m_server.Port();
    }

    // Clears the errors first, so m_arrErrors tells about this login and what follows it, not
    // about an earlier one. An empty pin asks for the usual check against the authorities; a
    // fingerprint replaces that check.
    bool LogIn(Security security, const std::string& host, int port, std::string pin = {}) {
        m_arrErrors.clear();
        m_pop3.SetSecurity(security, std::move(pin));
        return m_pop3.Login(host, "alice", kPassword, port);
    }

    CTestCertificates m_certificates;
    CDovecotServer m_server;
    std::vector<CTestMail> m_arrMails;
    CPop3Connection m_pop3;
    std::vector<std::string> m_arrErrors;
};

TEST_F(Pop3TlsTest, BothWaysOfEncryptingReadTheMailbox) {
    StartDovecot(Kind::Valid, 12);
    struct SCase {
        Security security;
        const char* host; // a name gets SNI and the name check, an address the IP check
    } cases[] = {{Security::Tls, "127.0.0.1"},
                 {Security::Tls, "localhost"},
                 {Security::StartTls, "127.0.0.1"},
                 {Security::StartTls, "localhost"}};
    // The same connection object serves all four cases, so each Quit must leave it ready for a
    // login with another kind of security.
    for (const SCase& c : cases) {
        const std::string label =
            std::string(c.host) + (c.security == Security::Tls ? " TLS" : " STLS");
        ASSERT_TRUE(LogIn(c.security, c.host, PortFor(c.security)))
            << label << ": " << testing::PrintToString(m_arrErrors);
        EXPECT_TRUE(m_pop3.IsEncrypted()) << label;
        EXPECT_TRUE(m_pop3.LastTlsOutcome().IsEncrypted()) << label;
        // Shows that the certificate reported is the one this server was given, not merely that
        // some handshake succeeded.
        EXPECT_EQ(m_pop3.LastTlsOutcome().m_certificate.m_strFingerprint,
                  m_certificates.Fingerprint(Kind::Valid))
            << label;
        std::int32_t count = 0, size = 0;
        ASSERT_TRUE(m_pop3.QueryStat(count, size)) << label;
        ASSERT_EQ(count, 12) << label;
        CRawMessage header;
        // POP3 numbers start at 1 and the vector at 0, hence the subtraction below; message 4 is
        // likewise m_arrMails[3].
        for (int number = 1; number <= count; ++number) {
            ASSERT_TRUE(m_pop3.FetchHeader(number, header)) << label << " " << number;
            EXPECT_EQ(header.Text(), m_arrMails[static_cast<std::size_t>(number) - 1].m_strHeader)
                << label << " " << number;
        }
        CRawMessage whole;
        ASSERT_TRUE(m_pop3.FetchMessage(4, whole)) << label;
        EXPECT_EQ(whole.Text(), m_arrMails[3].m_strText) << label;
        EXPECT_TRUE(m_pop3.Quit()) << label;
        EXPECT_FALSE(m_pop3.IsEncrypted()) << label;
        EXPECT_TRUE(m_arrErrors.empty()) << label << ": " << testing::PrintToString(m_arrErrors);
    }
}

TEST_F(Pop3TlsTest, StlsAsksForTheCapabilitiesAgainOverTls) {
    StartDovecot(Kind::Valid);
    ASSERT_TRUE(LogIn(Security::StartTls, "127.0.0.1", m_server.Port()));
    // Before the handshake Dovecot lists STLS; over TLS it does not offer it
    // again, and the list kept is that one.
    EXPECT_FALSE(m_pop3.Capabilities().Has("STLS"));
    // Guards the check above against passing on an empty list: STLS must be missing from a list
    // that was really received.
    EXPECT_TRUE(m_pop3.Capabilities().Has("USER"));
    EXPECT_TRUE(m_pop3.Quit());
}

TEST_F(Pop3TlsTest, ThePasswordNeverCrossesTheWireInTheClear) {
    StartDovecot(Kind::Valid, 2);
    for (const Security security : {Security::Tls, Security::StartTls}) {
        // A relay for each mode, so that the bytes recorded belong to a single session and the
        // start of the record is the start of that session.
        CWireRelay relay;
        std::string error;
        ASSERT_TRUE(relay.Start(PortFor(security), error)) << error;
        ASSERT_TRUE(LogIn(security, "127.0.0.1", relay.Port()))
            << testing::PrintToString(m_arrErrors);
        std::int32_t count = 0, size = 0;
        EXPECT_TRUE(m_pop3.QueryStat(count, size));
        EXPECT_TRUE(m_pop3.Quit());
        // The relay is stopped before its record is read, so the record no longer grows while it
        // is searched.
        relay.Stop();
        const std::string sent = relay.FromClient();
        EXPECT_EQ(sent.find(kPassword), std::string::npos);
        // The command words are searched for as well as the password: a USER or STAT in plain text
        // would mean that the dialogue went on before encryption began.
        EXPECT_EQ(sent.find("PASS"), std::string::npos);
        EXPECT_EQ(sent.find("USER"), std::string::npos);
        EXPECT_EQ(sent.find("STAT"), std::string::npos);
        // STLS is the last thing said in plain text; the handshake follows.
        if (security == Security::StartTls)
            EXPECT_EQ(sent.rfind("CAPA\r\nSTLS\r\n", 0), 0u) << sent.substr(0, 20);
        else
            EXPECT_EQ(sent.find("CAPA"), std::string::npos);
    }
}

TEST_F(Pop3TlsTest, PlainTextInjectedWithTheStlsAnswerIsDropped) {
    StartDovecot(Kind::Valid, 1);
    CWireRelay relay;
    // Someone on the way adds an answer of their own to the server's: were
    // it kept, it would be read as the reply to the first encrypted command.
    relay.InjectAfter("+OK Begin TLS", "+OK injected\r\nX-INJECTED\r\n.\r\n");
    std::string error;
    ASSERT_TRUE(relay.Start(m_server.Port(), error)) << error;
    ASSERT_TRUE(LogIn(Security::StartTls, "127.0.0.1", relay.Port()))
        << testing::PrintToString(m_arrErrors);
    EXPECT_TRUE(m_pop3.IsEncrypted());
    EXPECT_FALSE(m_pop3.Capabilities().Has("X-INJECTED"));
    EXPECT_TRUE(m_pop3.Capabilities().Has("USER"));
    std::int32_t count = 0, size = 0;
    EXPECT_TRUE(m_pop3.QueryStat(count, size));
    // One mail was delivered, so a count of 1 shows that STAT got its own answer and the replies
    // are still in step.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(m_pop3.Quit());
}

// Each bad certificate is tried with both kinds of security. The wrong-host one is tried by
// address and by name, since these are checked in different ways.
TEST_F(Pop3TlsTest, CertificatesThatDoNotVerifyAreRefusedWithTheirReason) {
    struct SCase {
        Kind kind;
        const char* host;
        std::string text; // the start of the error, before the fingerprint
    } cases[] = {
        {Kind::Expired, "127.0.0.1",
         "The POP3 server's certificate could not be verified: certificate has expired"},
        {Kind::SelfSigned, "localhost",
         "The POP3 server's certificate could not be verified: self-signed certificate"},
        {Kind::WrongHost, "127.0.0.1", "The POP3 server's certificate is not valid for 127.0.0.1"},
        {Kind::WrongHost, "localhost", "The POP3 server's certificate is not valid for localhost"},
    };
    for (const SCase& c : cases) {
        // Started anew for each case, with the certificate under test in place of the previous
        // one.
        StartDovecot(c.kind);
        for (const Security security : {Security::Tls, Security::StartTls}) {
            const std::string label = c.text + (security == Security::Tls ? " TLS" : " STLS");
            EXPECT_FALSE(LogIn(security, c.host, PortFor(security))) << label;
            EXPECT_FALSE(m_pop3.IsSessionOpen()) << label;
            const std::string fingerprint = m_certificates.Fingerprint(c.kind);
            ASSERT_FALSE(fingerprint.empty());
            // The whole list is compared, so a second error, such as a general login failure after
            // the certificate error, would fail the test.
            EXPECT_EQ(m_arrErrors, std::vector<std::string>{c.text + " (SHA-256 fingerprint " +
                                                            fingerprint + ")"})
                << label;
            // The details of the certificate stay available after a refusal, so the user can be
            // shown what was refused. They belong to the last login and are read before the next
            // one.
            const CCertificateInfo& shown = m_pop3.LastTlsOutcome().m_certificate;
            EXPECT_EQ(shown.m_strFingerprint, fingerprint) << label;
            // The wrong-host certificate carries this subject too and is still refused for
            // localhost, so a matching CN in the subject is not enough for the name check.
            EXPECT_NE(shown.m_strSubject.find("CN=localhost"), std::string::npos) << label;
            EXPECT_FALSE(shown.m_strIssuer.empty()) << label;
            EXPECT_FALSE(shown.m_strNotAfter.empty()) << label;
        }
        // No login was even tried: the server saw no USER, let alone a PASS.
        EXPECT_EQ(m_server.Log().find("alice"), std::string::npos) << m_server.Log();
    }
}

TEST_F(Pop3TlsTest, ATrustedCertificateIsAnExactPin) {
    // The server shows a certificate that no authority vouches for, so a login can succeed here by
    // the pin alone.
    StartDovecot(Kind::SelfSigned);
    const std::string selfSigned = m_certificates.Fingerprint(Kind::SelfSigned);
    // The fingerprint of a certificate that would verify, but which this server does not show.
    const std::string other = m_certificates.Fingerprint(Kind::Valid);
    for (const Security security : {Security::Tls, Security::StartTls}) {
        // The pin stands for the certificate, whatever name it was reached by.
        EXPECT_TRUE(LogIn(security, "127.0.0.1", PortFor(security), selfSigned))
            << testing::PrintToString(m_arrErrors);
        EXPECT_TRUE(m_pop3.IsEncrypted());
        EXPECT_TRUE(m_pop3.Quit());
        // Here the error is about the changed pin and not about the self-signed certificate: the
        // comparison with the pin decides.
        EXPECT_FALSE(LogIn(security, "127.0.0.1", PortFor(security), other));
        EXPECT_EQ(m_arrErrors,
                  std::vector<std::string>{"The POP3 server's certificate has changed since it "
                                           "was trusted: trusted SHA-256 fingerprint " +
                                           other + ", now " + selfSigned});
    }
    // A certificate that verifies is still refused when another one is pinned.
    StartDovecot(Kind::Valid);
    EXPECT_FALSE(LogIn(Security::Tls, "127.0.0.1", m_server.TlsPort(), selfSigned));
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_result, CTlsOutcome::Result::PinChanged);
}

// Runs `openssl s_server` with the given arguments on a free port until the
// object goes.
class CSslServer {
public:
    // Finds a free port, starts openssl on it in a child process and waits until it accepts
    // connections. False means that nothing listened in time; the child, if there is one, is then
    // left to the destructor.
    bool Start(const std::vector<std::string>& arguments, std::string& error) {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0 in this zeroed address, so bind lets the kernel choose one; getsockname
        // below reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        ::close(probe);
        std::vector<std::string> words = {"openssl", "s_server", "-quiet", "-accept",
                                          "127.0.0.1:" + std::to_string(m_nPort)};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // Read before the fork, for the child to compare with later.
        const pid_t parent = ::getpid();
        m_nPid = ::fork();
        if (m_nPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The death signal covers a parent that dies after prctl. If the parent was gone
            // before that, the child already has another parent and would never get the signal, so
            // it leaves by itself.
            if (::getppid() != parent)
                ::_exit(127);
            // The pointers refer to the strings in words, which must stay unchanged until execvp.
            // The null pointer at the end is what marks the end of the arguments.
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execvp("openssl", argv.data());
            ::_exit(127);
        }
        // At most 250 tries with 20 ms between them, about 5 seconds. A new socket is made for
        // each try, and the server sees the successful one as a client that leaves without a
        // handshake.
        for (int attempt = 0; attempt < 250; ++attempt) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            address.sin_port = htons(static_cast<uint16_t>(m_nPort));
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
            ::close(fd);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error = "openssl s_server does not listen";
        return false;
    }
    ~CSslServer() {
        // The pid is -1 if Start was not called or the fork failed, and kill with -1 would signal
        // every process it may reach. The wait reaps the child, so no zombie stays behind.
        if (m_nPid > 0) {
            ::kill(m_nPid, SIGTERM);
            ::waitpid(m_nPid, nullptr, 0);
        }
    }
    int Port() const { return m_nPort; }

private:
    pid_t m_nPid = -1;
    int m_nPort = 0;
};

TEST_F(Pop3TlsTest, AServerOfferingOnlyTls10IsRefused) {
    CSslServer server;
    std::string error;
    // The certificate is the valid one, so the protocol version is the only thing left to refuse.
    // Security level 0 is there because OpenSSL's stricter levels can keep a server from offering
    // TLS 1.0 at all.
    ASSERT_TRUE(server.Start({"-tls1", "-cipher", "DEFAULT@SECLEVEL=0", "-cert",
                              m_certificates.CertificateFile(Kind::Valid), "-key",
                              m_certificates.KeyFile()},
                             error))
        << error;
    EXPECT_FALSE(LogIn(Security::Tls, "127.0.0.1", server.Port()));
    ASSERT_EQ(m_arrErrors.size(), 1u);
    // Only the start of the message is compared; whatever detail follows is left open.
    EXPECT_EQ(m_arrErrors[0].rfind("The POP3 server offers only an outdated TLS version (TLS 1.2 "
                                   "or later is required)",
                                   0),
              0u)
        << m_arrErrors[0];
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_result, CTlsOutcome::Result::OldProtocol);
}

TEST_F(Pop3TlsTest, TheServerNameIsSentForANameAndNoneForAnAddress) {
    // The server answers the name "localhost" with a certificate for it, a
    // client that names nothing with one for another host, and any other
    // name with a fatal alert.
    CSslServer server;
    std::string error;
    ASSERT_TRUE(server.Start(
        {"-cert", m_certificates.CertificateFile(Kind::WrongHost), "-key", m_certificates.KeyFile(),
         "-servername", "localhost", "-servername_fatal", "-cert2",
         m_certificates.CertificateFile(Kind::Valid), "-key2", m_certificates.KeyFile()},
        error))
        << error;
    // Kept short because the greeting never comes, and the first login has to wait out this time
    // before it fails.
    m_pop3.SetReplyTimeout(300);
    // s_server sends no greeting: the login fails after the handshake.
    EXPECT_FALSE(LogIn(Security::Tls, "localhost", server.Port()));
    // The outcome describes the handshake, not the login, so it says encrypted although LogIn
    // returned false.
    EXPECT_TRUE(m_pop3.LastTlsOutcome().IsEncrypted()) << testing::PrintToString(m_arrErrors);
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_certificate.m_strFingerprint,
              m_certificates.Fingerprint(Kind::Valid));
    EXPECT_FALSE(LogIn(Security::Tls, "127.0.0.1", server.Port()));
    // With no name sent, the server falls back to its first certificate, which is for another
    // host. This result therefore shows that the address was not sent as a server name.
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_result, CTlsOutcome::Result::WrongHost);
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_certificate.m_strFingerprint,
              m_certificates.Fingerprint(Kind::WrongHost));
}

TEST_F(Pop3TlsTest, WithoutStlsNothingButQuitFollowsTheGreeting) {
    // In the second case STLS stands behind SASL on the same line. A capability is the first word
    // of its line, so a plain search for the letters STLS would wrongly go on to send the command.
    struct SCase {
        const char* label;
        std::vector<std::pair<std::string, std::string>> dialogue; // client line, server reply
        const char* text;
        std::string written;
    } cases[] = {
        {"CAPA without STLS",
         {{"CAPA\r\n", "+OK\r\nUSER\r\nTOP\r\n.\r\n"}, {"QUIT\r\n", "+OK\r\n"}},
         kNoStls,
         "CAPA\r\nQUIT\r\n"},
        {"STLS only as an argument",
         {{"CAPA\r\n", "+OK\r\nSASL STLS\r\n.\r\n"}, {"QUIT\r\n", "+OK\r\n"}},
         kNoStls,
         "CAPA\r\nQUIT\r\n"},
        {"CAPA unknown",
         {{"CAPA\r\n", "-ERR what?\r\n"}, {"QUIT\r\n", "+OK\r\n"}},
         kNoStls,
         "CAPA\r\nQUIT\r\n"},
        {"STLS refused",
         {{"CAPA\r\n", "+OK\r\nSTLS\r\n.\r\n"},
          {"STLS\r\n", "-ERR not now\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         kStlsRefused,
         "CAPA\r\nSTLS\r\nQUIT\r\n"},
    };
    for (const SCase& c : cases) {
        CFakePop3Server server;
        server.Send("+OK ready\r\n");
        // Each client line is scripted with its reply, in the order given; a line the case does
        // not list has no answer in the script.
        for (const auto& [line, reply] : c.dialogue)
            server.Reply(line, reply);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        EXPECT_FALSE(LogIn(Security::StartTls, "127.0.0.1", server.Port())) << c.label;
        EXPECT_EQ(m_arrErrors, std::vector<std::string>{c.text}) << c.label;
        EXPECT_FALSE(m_pop3.IsSessionOpen()) << c.label;
        EXPECT_TRUE(server.Finish()) << c.label << ": " << server.Failure();
        // The exact text shows that neither USER nor PASS was written, and that the client still
        // took its leave with QUIT.
        EXPECT_EQ(server.Written(), c.written) << c.label;
    }
}

TEST_F(Pop3TlsTest, HandshakeFailuresEndTheLoginWithTheirReason) {
    struct SCase {
        const char* label;
        const char* serverSends; // instead of a TLS answer
        int stallMs;
        std::string text;
    } cases[] = {
        {"a plain-text server", "+OK ready\r\n", 0, "TLS handshake with the POP3 server failed: "},
        {"a silent server", "", 1500,
         "TLS handshake with the POP3 server failed: the server did not answer in time"},
    };
    // The first server answers at once with something that is not TLS, the second does not answer
    // at all. They end in a protocol error and in a timeout.
    for (const SCase& c : cases) {
        CFakePop3Server server;
        if (c.stallMs > 0)
            server.Stall(c.stallMs);
        else
            server.Send(c.serverSends);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        // Well below the stall of 1500 ms, so the client's own limit ends the wait and not the
        // server.
        m_pop3.SetReplyTimeout(500);
        EXPECT_FALSE(LogIn(Security::Tls, "127.0.0.1", server.Port())) << c.label;
        ASSERT_EQ(m_arrErrors.size(), 1u) << c.label;
        EXPECT_EQ(m_arrErrors[0].rfind(c.text, 0), 0u) << c.label << ": " << m_arrErrors[0];
        // The message must be longer than the common start, so that some reason follows it. For
        // the plain-text server the wording of that reason is left open.
        EXPECT_GT(m_arrErrors[0].size(),
                  std::string("TLS handshake with the POP3 server failed: ").size())
            << c.label;
        EXPECT_FALSE(m_pop3.IsSessionOpen()) << c.label;
        // Its result is not checked, because the handshake bytes are no scripted line. The call
        // comes first so that the server is done before its record is read.
        server.Finish();
        // Only a ClientHello went out: no POP3 command.
        EXPECT_EQ(server.Written().find("USER"), std::string::npos) << c.label;
        EXPECT_EQ(server.Written().find("QUIT"), std::string::npos) << c.label;
    }
}

// The authorities are read once and shared while their files stay as they
// are; a change of the file's name or of its bytes is read at the next
// connection, and a pinned certificate needs no authorities at all.
TEST_F(Pop3TlsTest, TheAuthoritiesAreReadAgainOnlyWhenTheirFilesChange) {
    StartDovecot(Kind::Valid);
    // Quits after each success, so that every call makes a new connection and with it a new
    // decision whether to read the authorities again.
    auto logIn = [&](const std::string& pin = {}) {
        const bool in = LogIn(Security::Tls, "127.0.0.1", m_server.TlsPort(), pin);
        if (in) {
            EXPECT_TRUE(m_pop3.Quit());
        }
        return in;
    };
    ASSERT_TRUE(logIn()) << testing::PrintToString(m_arrErrors);
    // The counter is shared by the whole process and other tests may have raised it, so the checks
    // below compare with this value and not with fixed numbers.
    const std::uint64_t loads = CTlsAuthorities::Loads();
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(logIn());
    EXPECT_EQ(CTlsAuthorities::Loads(), loads) << "files unchanged: the store is shared";

    // A bundle of its own whose bytes change in place.
    const std::string bundle = m_certificates.AuthorityFile() + ".bundle";
    // Truncates and rewrites the same file. Both streams are temporaries that close at the end of
    // the statement, so the new bytes are in the file before the next login looks at it.
    auto writeBundle = [&](Kind kind) {
        std::ofstream(bundle, std::ios::binary | std::ios::trunc)
            << std::ifstream(kind == Kind::Valid ? m_certificates.AuthorityFile()
                                                 : m_certificates.CertificateFile(kind),
                             std::ios::binary)
                   .rdbuf();
    };
    // The bundle holds a certificate that did not sign the server's, so the login must fail. The
    // new file name alone must cause one more load.
    writeBundle(Kind::SelfSigned);
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    EXPECT_FALSE(logIn());
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_result, CTlsOutcome::Result::NotVerified);
    EXPECT_EQ(CTlsAuthorities::Loads(), loads + 1);
    writeBundle(Kind::Valid);
    EXPECT_TRUE(logIn()) << testing::PrintToString(m_arrErrors);
    // Same name, other bytes: the second load comes from the change of content, and the login
    // succeeds without a new connection object.
    EXPECT_EQ(CTlsAuthorities::Loads(), loads + 2);

    // No authorities to be found: the pinned certificate still connects,
    // without a look at them.
    ::setenv("SSL_CERT_FILE", (bundle + ".missing").c_str(), 1);
    EXPECT_TRUE(logIn(m_certificates.Fingerprint(Kind::Valid)))
        << testing::PrintToString(m_arrErrors);
    // Still two loads: the pinned login did not try the missing file. The login without a pin,
    // next, needs an authority and finds none.
    EXPECT_EQ(CTlsAuthorities::Loads(), loads + 2);
    EXPECT_FALSE(logIn());
    EXPECT_EQ(m_pop3.LastTlsOutcome().m_result, CTlsOutcome::Result::NotVerified);
    // The environment belongs to the process and outlives this test, so the trust store is set
    // back to the test authority.
    m_certificates.UseAsTrustStore();
}

} // namespace
