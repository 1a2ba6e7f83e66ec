// The AUTH exchanges of CPop3Connection on a scripted server: the exact bytes
// of PLAIN, XOAUTH2 and OAUTHBEARER, the initial response on the AUTH line and
// after the "+" continuation, the error continuation of a refused token, and
// a mechanism the server does not offer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CScriptedTransport.h"
#include "CTestNames.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CSaslLogin.h"

namespace {

using SignIn = CPop3Connection::SignIn;

// base64 of "\0alice\0pw".
const char* const kPlainAlice = "AGFsaWNlAHB3";
// base64 of "user=alice\x01auth=Bearer tok123\x01\x01".
const char* const kXOAuth2Alice = "dXNlcj1hbGljZQFhdXRoPUJlYXJlciB0b2sxMjMBAQ==";
// base64 of "n,a=alice,\x01host=mail.example\x01port=995\x01auth=Bearer tok123\x01\x01".
const char* const kBearerAlice =
    "bixhPWFsaWNlLAFob3N0PW1haWwuZXhhbXBsZQFwb3J0PTk5NQFhdXRoPUJlYXJlciB0b2sxMjMBAQ==";
// base64 of {"status":"401","schemes":"bearer","scope":"mail"}, as Dovecot sends it.
const char* const kJsonError =
    "eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJtYWlsIn0=";
// An access token too long for the AUTH line, as real ones are.
const std::string kLongToken(300, 'T');

// The whole text as LastError() gives it, shared by the three rows where the server refuses
// through an error continuation. The bracket joins two replies: "status 401" comes from the JSON
// in kJsonError, the rest is the -ERR line that follows once the client has answered the
// continuation.
const char* const kTokenRefused =
    "The POP3 server did not accept the access token (the server said: status 401, -ERR [AUTH] "
    "Authentication failed.)";

// Builds a multi-line CAPA reply, closed by the line with a lone dot. The mechanism list goes in
// as written, so the row passing "oauthbearer" in lower case checks that the match ignores case.
std::string Capa(const std::string& sasl) {
    return "+OK\r\nUSER\r\nSASL " + sasl + "\r\n.\r\n";
}

// One scripted login and what must come of it. The rows fill the fields by position, so a new
// field belongs at the end with a default, as tokenRefused has, or every row shifts.
struct SAuthCase {
    const char* label;
    SignIn signIn;
    // The password for SignIn::Plain, the access token for SignIn::Bearer; both go to Login()
    // through the same argument.
    std::string secret;
    std::string capa; // the server's CAPA reply
    // After CAPA: alternating client line and server reply; a reply of ""
    // sends nothing.
    std::vector<std::pair<std::string, std::string>> exchange;
    // Also decides who scripts the QUIT. For a successful row the test adds it, since it calls
    // Quit() itself; a failing row must list QUIT as its last exchange, because Login() sends it
    // before returning false.
    bool loggedIn;
    // The full texts, with the server's words in brackets where there are any. The test cuts the
    // bracket off for the error sink and compares the last text uncut with LastError(). Empty when
    // the login succeeds.
    std::vector<std::string> errors;
    // Whether the connection takes the failure for a refused access token.
    bool tokenRefused = false;
};

std::vector<SAuthCase> AuthCases() {
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the "a" of "auth" is one. With the 300-byte token the response is 10 + 1 + 12 + 300 + 2
    // = 325 bytes, 436 characters in base64, against 44 for tok123.
    const std::string longXOAuth2 = CSaslLogin::Base64("user=alice\x01"
                                                       "auth=Bearer " +
                                                       kLongToken + "\x01\x01");
    // After an error continuation the client still owes the server a line before the -ERR comes:
    // an empty one for XOAUTH2, and "AQ==", the base64 of a single \x01, for OAUTHBEARER. Where
    // the mechanism is not offered the exchange goes from CAPA straight to QUIT, so no secret is
    // written. When both token mechanisms are offered, XOAUTH2 is expected.
    return {
        {"plain_inline",
         SignIn::Plain,
         "pw",
         Capa("PLAIN"),
         {{std::string("AUTH PLAIN ") + kPlainAlice + "\r\n", "+OK Logged in.\r\n"}},
         true,
         {}},
        {"plain_refused",
         SignIn::Plain,
         "pw",
         Capa("PLAIN"),
         {{std::string("AUTH PLAIN ") + kPlainAlice + "\r\n",
           "-ERR [AUTH] Authentication failed.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {"User name or Password not recognized by the POP3 server (the server said: -ERR "
          "[AUTH] Authentication failed.)"}},
        {"xoauth2_inline",
         SignIn::Bearer,
         "tok123",
         Capa("PLAIN XOAUTH2 OAUTHBEARER"),
         {{std::string("AUTH XOAUTH2 ") + kXOAuth2Alice + "\r\n", "+OK Logged in.\r\n"}},
         true,
         {}},
        {"oauthbearer_when_only_it_is_offered",
         SignIn::Bearer,
         "tok123",
         Capa("oauthbearer"),
         {{std::string("AUTH OAUTHBEARER ") + kBearerAlice + "\r\n", "+OK\r\n"}},
         true,
         {}},
        {"xoauth2_long_token_after_continuation",
         SignIn::Bearer,
         kLongToken,
         Capa("XOAUTH2"),
         {{"AUTH XOAUTH2\r\n", "+ \r\n"}, {longXOAuth2 + "\r\n", "+OK Logged in.\r\n"}},
         true,
         {}},
        {"continuation_without_blank",
         SignIn::Bearer,
         kLongToken,
         Capa("XOAUTH2"),
         {{"AUTH XOAUTH2\r\n", "+\r\n"}, {longXOAuth2 + "\r\n", "+OK\r\n"}},
         true,
         {}},
        {"xoauth2_error_continuation",
         SignIn::Bearer,
         "tok123",
         Capa("XOAUTH2"),
         {{std::string("AUTH XOAUTH2 ") + kXOAuth2Alice + "\r\n",
           std::string("+ ") + kJsonError + "\r\n"},
          {"\r\n", "-ERR [AUTH] Authentication failed.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {kTokenRefused},
         true},
        {"oauthbearer_error_continuation",
         SignIn::Bearer,
         "tok123",
         Capa("OAUTHBEARER"),
         {{std::string("AUTH OAUTHBEARER ") + kBearerAlice + "\r\n",
           std::string("+ ") + kJsonError + "\r\n"},
          {"AQ==\r\n", "-ERR [AUTH] Authentication failed.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {kTokenRefused},
         true},
        {"error_continuation_after_long_token",
         SignIn::Bearer,
         kLongToken,
         Capa("XOAUTH2"),
         {{"AUTH XOAUTH2\r\n", "+ \r\n"},
          {longXOAuth2 + "\r\n", std::string("+ ") + kJsonError + "\r\n"},
          {"\r\n", "-ERR [AUTH] Authentication failed.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {kTokenRefused},
         true},
        {"bare_auth_refused",
         SignIn::Bearer,
         kLongToken,
         Capa("XOAUTH2"),
         {{"AUTH XOAUTH2\r\n", "-ERR Unsupported authentication mechanism.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server did not accept the access token (the server said: -ERR Unsupported "
          "authentication mechanism.)"},
         true},
        // A login delay or a mailbox in use reads as after PASS, on every
        // step of the exchange, and says nothing against the secret.
        {"plain_login_delay",
         SignIn::Plain,
         "pw",
         Capa("PLAIN"),
         {{std::string("AUTH PLAIN ") + kPlainAlice + "\r\n",
           "-ERR [LOGIN-DELAY] Wait 15 minutes.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server refused the login because the last login to this mailbox was too "
          "recent (the server said: -ERR [LOGIN-DELAY] Wait 15 minutes.)"}},
        {"xoauth2_in_use_inline",
         SignIn::Bearer,
         "tok123",
         Capa("XOAUTH2"),
         {{std::string("AUTH XOAUTH2 ") + kXOAuth2Alice + "\r\n",
           "-ERR [IN-USE] Mailbox locked.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server refused the login because another session has the mailbox open (the "
          "server said: -ERR [IN-USE] Mailbox locked.)"}},
        {"oauthbearer_in_use_after_error_continuation",
         SignIn::Bearer,
         "tok123",
         Capa("OAUTHBEARER"),
         {{std::string("AUTH OAUTHBEARER ") + kBearerAlice + "\r\n",
           std::string("+ ") + kJsonError + "\r\n"},
          {"AQ==\r\n", "-ERR [in-use/x] Mailbox locked.\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server refused the login because another session has the mailbox open (the "
          "server said: status 401, -ERR [in-use/x] Mailbox locked.)"}},
        {"bare_auth_login_delay",
         SignIn::Bearer,
         kLongToken,
         Capa("XOAUTH2"),
         {{"AUTH XOAUTH2\r\n", "-ERR [LOGIN-DELAY] Too soon.\r\n"}, {"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server refused the login because the last login to this mailbox was too "
          "recent (the server said: -ERR [LOGIN-DELAY] Too soon.)"}},
        {"token_not_offered",
         SignIn::Bearer,
         "tok123",
         Capa("PLAIN"),
         {{"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server does not offer the sign-in method XOAUTH2; the access token was not "
          "sent"}},
        {"plain_not_offered",
         SignIn::Plain,
         "pw",
         Capa("XOAUTH2"),
         {{"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server does not offer the sign-in method PLAIN; the password was not sent"}},
        {"no_capa_at_all",
         SignIn::Plain,
         "pw",
         "-ERR unknown command\r\n",
         {{"QUIT\r\n", "+OK\r\n"}},
         false,
         {"The POP3 server does not offer the sign-in method PLAIN; the password was not sent "
          "(the server said: -ERR unknown command)"}},
    };
}

class AuthExchangeTest : public ::testing::TestWithParam<SAuthCase> {};

// Plays one row: the loop over the exchange builds the server's script and the expected client
// bytes together, Login() runs against it, and then the result, the error texts and the written
// bytes are compared.
TEST_P(AuthExchangeTest, WritesExactBytesAndReports) {
    const SAuthCase& c = GetParam();
    // Each row runs three times on a new transport and connection with another split of the
    // replies, and must end the same way. The split is printed with a failure to tell the runs
    // apart.
    for (std::size_t split : {0, 1, 3}) {
        auto transport = std::make_unique<CScriptedTransport>();
        // Taken before the pointer is moved into the connection, since the test still scripts the
        // transport and questions it after the login.
        CScriptedTransport& server = *transport;
        server.Send("+OK ready\r\n").Reply("CAPA\r\n", c.capa);
        std::string expected = "CAPA\r\n";
        for (const auto& [line, reply] : c.exchange) {
            server.Expect(line);
            if (!reply.empty())
                server.Send(reply);
            expected += line;
        }
        if (c.loggedIn) {
            server.Reply("QUIT\r\n", "+OK\r\n");
            expected += "QUIT\r\n";
        }
        server.SplitRepliesAt(split);
        // Declared before the connection so that it outlives it: the sink below holds it by
        // reference.
        std::vector<std::string> errors;
        CPop3Connection pop3(std::move(transport));
        pop3.SetErrorSink([&](const std::string& text) { errors.push_back(text); });
        pop3.SetReplyTimeout(2000);
        pop3.SetSignIn(c.signIn);
        // Host, user and port are part of the OAUTHBEARER response, so they must agree with the
        // text encoded in kBearerAlice.
        EXPECT_EQ(pop3.Login("mail.example", "alice", c.secret, 995), c.loggedIn) << split;
        if (c.loggedIn) {
            EXPECT_TRUE(pop3.IsSessionOpen());
            EXPECT_TRUE(pop3.Quit());
        } else {
            // A failed login must leave nothing open, neither the session nor the transport under
            // it.
            EXPECT_FALSE(pop3.IsSessionOpen());
            EXPECT_FALSE(server.IsOpen());
        }
        // The sink gets the texts; the connection's last error adds what the
        // server said.
        std::vector<std::string> texts;
        // A text without a bracket stays whole: find() then gives npos and substr() takes
        // everything, as in the token_not_offered row.
        for (const std::string& e : c.errors)
            texts.push_back(e.substr(0, e.find(" (the server said: ")));
        EXPECT_EQ(errors, texts) << split;
        EXPECT_EQ(pop3.LastError(), c.errors.empty() ? std::string() : c.errors.back()) << split;
        EXPECT_EQ(pop3.TokenRefused(), c.tokenRefused) << split;
        // Compares the whole stream at once, so a line too many, out of order or carrying a secret
        // it should not also fails here.
        EXPECT_EQ(server.Written(), expected) << split;
        EXPECT_TRUE(server.Finished()) << server.Failure();
    }
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores;
// keep new labels to that.
INSTANTIATE_TEST_SUITE_P(Sasl, AuthExchangeTest, ::testing::ValuesIn(AuthCases()),
                         CTestNames::ByLabel());

// Checks the raw responses before base64. Host "h" and port 1 show up only in the OAUTHBEARER one,
// where the user "a=b,c" has to be written as "a=3Db=2Cc".
TEST(SaslLoginTest, InitialResponsesAndTheGs2NameEscape) {
    using M = CSaslLogin::Mechanism;
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    EXPECT_EQ(CSaslLogin::InitialResponse(M::Plain, "u", "p", "h", 1), std::string("\0u\0p", 4));
    EXPECT_EQ(CSaslLogin::InitialResponse(M::XOAuth2, "u", "t", "h", 1), "user=u\x01"
                                                                         "auth=Bearer t\x01\x01");
    // ',' and '=' in the user name would end the GS2 header's field early.
    EXPECT_EQ(CSaslLogin::Base64(CSaslLogin::InitialResponse(M::OAuthBearer, "a=b,c", "x", "h", 1)),
              "bixhPWE9M0RiPTJDYywBaG9zdD1oAXBvcnQ9MQFhdXRoPUJlYXJlciB4AQE=");
}

TEST(SaslLoginTest, Base64BothWays) {
    struct SRow {
        std::string bytes, text;
    };
    // One, two and three bytes give two, one and no padding characters. The last row holds a NUL
    // and 0xff, so neither direction may treat the data as text.
    for (const SRow& row : std::vector<SRow>{{"", ""},
                                             {"f", "Zg=="},
                                             {"fo", "Zm8="},
                                             {"foo", "Zm9v"},
                                             {std::string("\0\xff\x01", 3), "AP8B"}}) {
        EXPECT_EQ(CSaslLogin::Base64(row.bytes), row.text);
        std::string back;
        EXPECT_TRUE(CSaslLogin::FromBase64(row.text, back)) << row.text;
        EXPECT_EQ(back, row.bytes);
    }
    std::string out;
    // In turn: a length that is no multiple of four, a blank inside, a line end after valid text,
    // and characters outside the alphabet. A caller therefore has to strip the line end before
    // decoding.
    for (const char* bad : {"Zg=", "Z g=", "Zg==\r\n", "@@@@"})
        EXPECT_FALSE(CSaslLogin::FromBase64(bad, out)) << bad;
}

} // namespace
