#include "CSaslLogin.h"

#include <cstring>

#include "CPop3Connection.h"
#include "records/CBase64.h"
#include "records/CSecureWipe.h"

namespace {

const char* const kAuthNotSent = "Failed to send the AUTH command to the POP3 server";
const char* const kPasswordRefused = "User name or Password not recognized by the POP3 server";
const char* const kTokenRefused = "The POP3 server did not accept the access token";

bool IsBearer(CSaslLogin::Mechanism mechanism) {
    return mechanism != CSaslLogin::Mechanism::Plain;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

// The user name as the GS2 header of OAUTHBEARER writes it: ',' and '='
// escaped.
std::string Gs2Name(const std::string& user) {
    std::string out;
    for (char c : user) {
        if (c == ',')
            out += "=2C";
        else if (c == '=')
            out += "=3D";
        else
            out += c;
    }
    return out;
}

// The value of "status" in a JSON error such as {"status":"401",...}: a
// string or a number; "" when there is none. The text is a server's, so the
// scan only looks and never trusts a length.
std::string JsonStatus(const std::string& json) {
    const std::size_t key = json.find("\"status\"");
    if (key == std::string::npos)
        return {};
    std::size_t pos = json.find_first_not_of(" \t\r\n", key + 8);
    if (pos == std::string::npos || json[pos] != ':')
        return {};
    pos = json.find_first_not_of(" \t\r\n", pos + 1);
    if (pos == std::string::npos)
        return {};
    std::string value;
    if (json[pos] == '"') {
        for (++pos; pos < json.size() && json[pos] != '"' && value.size() < 20; ++pos)
            value += json[pos];
    } else {
        for (; pos < json.size() && json[pos] >= '0' && json[pos] <= '9' && value.size() < 20;
             ++pos)
            value += json[pos];
    }
    return CPop3Connection::ServerWords(value);
}

bool IsContinuation(const std::string& reply) {
    return !reply.empty() && reply[0] == '+' && (reply.size() == 1 || reply[1] == ' ');
}

} // namespace

const char* CSaslLogin::Name(Mechanism mechanism) {
    switch (mechanism) {
    case Mechanism::Plain:
        return "PLAIN";
    case Mechanism::XOAuth2:
        return "XOAUTH2";
    case Mechanism::OAuthBearer:
        return "OAUTHBEARER";
    }
    return "PLAIN";
}

std::string CSaslLogin::InitialResponse(Mechanism mechanism, const std::string& user,
                                        const std::string& secret, const std::string& host,
                                        int port) {
    switch (mechanism) {
    case Mechanism::Plain:
        return std::string(1, '\0') + user + std::string(1, '\0') + secret;
    case Mechanism::XOAuth2:
        return "user=" + user + "\x01" + "auth=Bearer " + secret + "\x01\x01";
    case Mechanism::OAuthBearer:
        return "n,a=" + Gs2Name(user) + ",\x01" + "host=" + host + "\x01" +
               "port=" + std::to_string(port) + "\x01" + "auth=Bearer " + secret + "\x01\x01";
    }
    return {};
}

std::string CSaslLogin::Base64(std::string_view bytes) {
    return CBase64::Encode(bytes);
}

bool CSaslLogin::FromBase64(std::string_view text, std::string& bytes) {
    return CBase64::Decode(text, bytes);
}

bool CSaslLogin::Offers(const CPop3Connection& pop3, Mechanism mechanism) {
    for (const std::string& offered : pop3.Capabilities().Arguments("SASL"))
        if (SameWord(offered, Name(mechanism)))
            return true;
    return false;
}

CSaslLogin::Mechanism CSaslLogin::BearerMechanism(const CPop3Connection& pop3) {
    if (!Offers(pop3, Mechanism::XOAuth2) && Offers(pop3, Mechanism::OAuthBearer))
        return Mechanism::OAuthBearer;
    return Mechanism::XOAuth2;
}

bool CSaslLogin::Run(CPop3Connection& pop3, Mechanism mechanism, const std::string& user,
                     const std::string& secret, const std::string& host, int port) {
    const char* name = Name(mechanism);
    if (!Offers(pop3, mechanism)) {
        pop3.Report(std::string("The POP3 server does not offer the sign-in method ") + name +
                    (IsBearer(mechanism) ? "; the access token was not sent"
                                         : "; the password was not sent"));
        return false;
    }
    // Every line that holds the secret is wiped once sent.
    auto sendSecret = [&pop3](std::string& line) {
        const bool sent = pop3.SendCommand(line);
        CSecureWipe::Wipe(line);
        return sent;
    };
    std::string response = InitialResponse(mechanism, user, secret, host, port);
    std::string encoded = Base64(response);
    CSecureWipe::Wipe(response);
    const std::string verb = std::string("AUTH ") + name;
    std::string line;
    bool sent = false;
    if (verb.size() + 1 + encoded.size() + 2 <= kMaxInlineLine) {
        line = verb + " " + encoded + "\r\n";
        sent = sendSecret(line);
    } else if (!pop3.SendCommand(verb + "\r\n")) {
        sent = false;
    } else if (pop3.ReadStatusLine() || !IsContinuation(pop3.LastReply())) {
        // The server refused the mechanism, or answered the bare AUTH with
        // something other than a request for the response.
        CSecureWipe::Wipe(encoded);
        if (!pop3.LastReply().empty())
            pop3.m_strDetail =
                " (the server said: " + CPop3Connection::ServerWords(pop3.LastReply()) + ")";
        Refused(pop3, mechanism);
        return false;
    } else {
        line = encoded + "\r\n";
        sent = sendSecret(line);
    }
    CSecureWipe::Wipe(encoded);
    if (!sent) {
        pop3.Report(kAuthNotSent);
        return false;
    }
    if (pop3.ReadStatusLine())
        return true;
    std::string status;
    if (IsContinuation(pop3.LastReply())) {
        // A challenge after the whole response is the bearer mechanisms'
        // error report; the exchange must still be ended before the server
        // gives its final answer. PLAIN has no second step: "*" cancels.
        std::string json;
        const std::string_view payload =
            std::string_view(pop3.LastReply())
                .substr(pop3.LastReply().size() > 2 ? 2 : pop3.LastReply().size());
        if (FromBase64(payload, json))
            status = JsonStatus(json);
        const char* end = "*\r\n";
        if (mechanism == Mechanism::XOAuth2)
            end = "\r\n";
        else if (mechanism == Mechanism::OAuthBearer)
            end = "AQ==\r\n";
        if (!pop3.SendCommand(end)) {
            pop3.Report(kAuthNotSent);
            return false;
        }
        pop3.ReadStatusLine();
    }
    // The server's words, with the JSON error's status first; a read that
    // failed keeps the cause the connection noted.
    std::string words = CPop3Connection::ServerWords(pop3.LastReply());
    if (!status.empty())
        words = "status " + status + (words.empty() ? "" : ", " + words);
    if (!words.empty())
        pop3.m_strDetail = " (the server said: " + words + ")";
    Refused(pop3, mechanism);
    return false;
}

void CSaslLogin::Refused(CPop3Connection& pop3, Mechanism mechanism) {
    // A login delay or a mailbox in use says nothing about the secret.
    const char* plain = IsBearer(mechanism) ? kTokenRefused : kPasswordRefused;
    const char* text = CPop3Connection::LoginRefusal(pop3.LastReply(), plain);
    pop3.m_bTokenRefused = text == kTokenRefused;
    pop3.Report(text);
}
