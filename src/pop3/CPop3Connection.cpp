#include "CPop3Connection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "CMailSocket.h"
#include "CRawMessage.h"
#include "CSaslLogin.h"
#include "CTlsTransport.h"
#include "records/CSecureWipe.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kLineEnd = "\r\n";
const std::string kMultiLineEnd = "\r\n.\r\n";
constexpr std::size_t kStatusLineSize = 1000;
constexpr std::size_t kStatReplySize = 100;
constexpr std::size_t kCapaReplySize = 512;
constexpr std::size_t kListGrowth = 4096;
constexpr std::size_t kTextGrowth = 32000;
constexpr std::size_t kBytesPerListing = 14;
constexpr std::size_t kReplySlack = 100;
// The longest wait on the socket before the timeout is looked at again.
constexpr int kWaitStepMs = 250;
// Caps the memory set aside ahead of the data: a listed size is the server's
// word, and a huge one must not reserve memory before any byte arrives.
constexpr std::size_t kMaxReadAhead = 1 << 20;
// The most a reply may hold before the session is given up. A status line may
// have 512 octets; a capability list a few dozen lines; a header of a few megabytes is beyond any
// real message; a size list has a line of at most 23 octets per message. A whole message may exceed
// its listed size (dot-stuffing, servers that count lines ending in LF alone), but not by more than
// twice that size plus a megabyte.
constexpr std::size_t kMaxStatusLine = 8 * 1024;
constexpr std::size_t kMaxSizeList = 64 * 1024 * 1024;
constexpr std::size_t kMaxCapaReply = 64 * 1024;
constexpr std::size_t kMessageSlack = 1024 * 1024;

const char* const kCreateFailed = "Failed to create client socket";
const char* const kConnectFailed = "Could not connect to the POP3 mailbox";
const char* const kGreetingFailed =
    "Tarnwick timed out while waiting for a command response from the POP3 server";
const char* const kUserNotSent = "Failed to send the USER command to the POP3 server";
const char* const kUserRefused = "User Name not recognized by the POP3 server";
const char* const kPassNotSent = "Failed to send the PASS command to the POP3 server";
const char* const kPassRefused = "User name or Password not recognized by the POP3 server";
const char* const kLoginDelayed =
    "The POP3 server refused the login because the last login to this mailbox was too recent";
const char* const kMailboxInUse =
    "The POP3 server refused the login because another session has the mailbox open";
const char* const kStatNotSent = "Failed to send the STAT command to the POP3 server";
const char* const kStatNotRead = "Error retrieving the STAT response from the POP3 server";
const char* const kStatNotUpper = "POP3 server did not respond correctly to the STAT response";
const char* const kListNotSent = "Failed to send the LIST command to the POP3 server";
const char* const kListNotRead = "Error retrieving the LIST command from the POP3 server";
const char* const kTopNotSent = "Failed to send the TOP command to the POP3 server";
const char* const kRetrNotSent = "Failed to send the RETR command to the POP3 server";
const char* const kDeleNotSent = "Failed to send the DELE command to the POP3 server";
const char* const kWaitStopped =
    "Tarnwick stopped waiting for the POP3 server because the check was cancelled";
const char* const kNoStls = "The POP3 server does not offer STLS; the password was not sent";
const char* const kStlsRefused = "The POP3 server refused the STLS command";
const char* const kReplyTooLong =
    "The POP3 server sent a reply longer than Tarnwick accepts; the session was ended";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether a refusal "-ERR [CODE] ..." or "-ERR [CODE/MORE] ..." carries the
// response code `code` (ASCII letters folded).
bool HasResponseCode(const std::string& reply, std::string_view code) {
    std::size_t pos = reply.find_first_of(" \t");
    if (pos == std::string::npos)
        return false;
    while (pos < reply.size() && (reply[pos] == ' ' || reply[pos] == '\t'))
        ++pos;
    if (pos >= reply.size() || reply[pos] != '[' || reply.size() - pos - 1 <= code.size())
        return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = reply[pos + 1 + i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != code[i])
            return false;
    }
    const char after = reply[pos + 1 + code.size()];
    return after == ']' || after == '/';
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithOk(const char* text, std::size_t length, bool foldCase) {
    if (length < 3)
        return false;
    if (!foldCase)
        return std::memcmp(text, "+OK", 3) == 0;
    return text[0] == '+' && AsciiUpper(text[1]) == 'O' && AsciiUpper(text[2]) == 'K';
}

// A decimal number from `pos` on: blanks skipped, an optional sign, the
// digits; no digits give 0. Saturates at the limits of 32 bits.
std::int32_t NumberAt(const std::string& text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = std::min(value * 10 + (text[pos] - '0'), kLimit);
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

// What a failed send or receive tells the user: a peer that closed or reset
// the connection is told as closed, whichever call met it first.
const char* LostCause(int error) {
    if (error == EPIPE || error == ECONNRESET || error == ENOTCONN)
        return "the server closed the connection";
    return "the connection failed";
}

// "30 seconds", "1 second", "1.5 seconds".
std::string Seconds(std::uint32_t milliseconds) {
    char text[32];
    if (milliseconds % 1000 == 0)
        std::snprintf(text, sizeof text, "%u second%s", milliseconds / 1000,
                      milliseconds == 1000 ? "" : "s");
    else
        std::snprintf(text, sizeof text, "%.1f seconds", milliseconds / 1000.0);
    return text;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The text after the status line, with the transfer's dot-stuffing undone: a
// line that begins with two dots keeps one.
std::string UnstuffedBody(const std::string& reply, std::size_t extra) {
    const std::size_t statusEnd = reply.find('\n');
    std::string text;
    if (statusEnd == std::string::npos)
        return text;
    std::size_t pos = statusEnd + 1;
    text.reserve(reply.size() - pos + extra);
    if (reply.compare(pos, 2, "..") == 0)
        ++pos;
    for (;;) {
        const std::size_t stuffed = reply.find("\r\n..", pos);
        if (stuffed == std::string::npos) {
            text.append(reply, pos, std::string::npos);
            return text;
        }
        text.append(reply, pos, stuffed + 2 - pos);
        pos = stuffed + 3;
    }
}

} // namespace

CPop3Connection::CPop3Connection() : m_Socket(std::make_unique<CTlsTransport>()) {}

CPop3Connection::CPop3Connection(std::unique_ptr<CMailTransport> transport)
    : m_Socket(std::move(transport)) {}

CPop3Connection::~CPop3Connection() {
    if (m_bSessionOpen)
        Quit();
    m_Socket->Close();
}

void CPop3Connection::Report(const char* text) {
    // A reply cut off at its bound is the failure that stands: the readers
    // that fail because of it add no text of their own.
    if (m_bReplyTooLong && text != kReplyTooLong)
        return;
    std::string detail;
    detail.swap(m_strDetail);
    // A wait ended by the hook fails like a timeout; the user is told why.
    if (m_Socket->HasWaitHook() && !m_Socket->KeepWaiting()) {
        text = kWaitStopped;
        detail.clear();
    }
    m_strLastError = text + detail;
    if (m_errorSink)
        m_errorSink(text);
}

std::string CPop3Connection::Where() const {
    const bool ipv6 = m_strHost.find(':') != std::string::npos;
    return (ipv6 ? "[" + m_strHost + "]" : m_strHost) + ":" + std::to_string(m_nPort);
}

std::string CPop3Connection::WhereDetail(const std::string& cause) const {
    return " (" + Where() + ": " + cause + ")";
}

std::string CPop3Connection::LostError() const {
    if (m_strLost.empty())
        return std::string();
    return kGreetingFailed + m_strLost;
}

void CPop3Connection::NoteSendFailure() {
    if (m_strLost.empty())
        m_strLost =
            WhereDetail(m_Socket->IsOpen() ? LostCause(errno) : "the connection was closed");
    m_strDetail = m_strLost;
}

std::string CPop3Connection::ServerWords(std::string_view reply) {
    const std::size_t lineEnd = reply.find_first_of("\r\n");
    std::string_view line = reply.substr(0, lineEnd);
    if (line.size() > kMaxServerWords) {
        std::size_t cut = kMaxServerWords;
        // Never half a UTF-8 sequence: back to the byte that begins one.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line = line.substr(0, cut);
    }
    std::string words(line);
    for (char& c : words) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return words;
}

bool CPop3Connection::SendCommand(const std::string& command) {
    if (m_Socket->Send(command.data(), command.size()))
        return true;
    NoteSendFailure();
    return false;
}

bool CPop3Connection::SendCommand(const char* verb, int number, const char* tail) {
    char command[64];
    std::snprintf(command, sizeof command, "%s %d%s\r\n", verb, number, tail);
    return SendCommand(std::string(command));
}

bool CPop3Connection::SendLogin(const char* verb, const std::string& value) {
    if (HasLineBreak(value)) {
        m_strDetail = " (it holds a line break)";
        return false;
    }
    // The line holds the password for PASS: it is wiped once sent.
    std::string line = std::string(verb) + " " + value + kLineEnd;
    const bool sent = SendCommand(line);
    CSecureWipe::Wipe(line);
    return sent;
}

const char* CPop3Connection::LoginRefusal(const std::string& reply, const char* plain) {
    if (HasResponseCode(reply, "LOGIN-DELAY"))
        return kLoginDelayed;
    if (HasResponseCode(reply, "IN-USE"))
        return kMailboxInUse;
    return plain;
}

bool CPop3Connection::Login(const std::string& host, const std::string& user,
                            const std::string& password, int port) {
    m_bListRetrieved = m_bStatRetrieved = m_bReplyTooLong = m_bTokenRefused = false;
    m_capabilities.Clear();
    m_strHost = host;
    m_nPort = port;
    m_strDetail.clear();
    m_strLost.clear();
    if (m_bUnknownSecurity) {
        Report("The connection security of this mailbox is not known (" +
               std::to_string(m_nSecurityValue) + "); choose it again in the mailbox settings");
        return false;
    }
    if (!m_Socket->Create()) {
        Report(kCreateFailed);
        return false;
    }
    if (!m_Socket->ConnectTo(host, port, m_dwTimeout)) {
        const std::string cause = m_Socket->ConnectFailure();
        m_Socket->Close();
        m_strDetail = WhereDetail(cause.empty() ? "no connection" : cause);
        Report(kConnectFailed);
        return false;
    }
    m_lastTls = CTlsOutcome{};
    if (m_security == Security::Tls && !Encrypt(host))
        return false;
    m_bSessionOpen = true;
    const char* failure = nullptr;
    if (!ReadStatusLine())
        failure = kGreetingFailed;
    else if (m_security == Security::StartTls && !StartTlsAfterGreeting(host))
        return false;
    else if (m_signIn != SignIn::Password)
        return NoteSignIn() && SignInWithSasl(host, user, password, port);
    else if (!NoteSignIn() || !SendLogin("USER", user))
        failure = kUserNotSent;
    else if (!ReadStatusLine())
        failure = LoginRefusal(m_strReply, kUserRefused);
    else if (!SendLogin("PASS", password))
        failure = kPassNotSent;
    else if (!ReadStatusLine())
        failure = LoginRefusal(m_strReply, kPassRefused);
    if (!failure)
        return true;
    Report(failure);
    Quit();
    return false;
}

bool CPop3Connection::SignInWithSasl(const std::string& host, const std::string& user,
                                     const std::string& secret, int port) {
    // After STLS the listing is the encrypted one already.
    if (m_capabilities.IsEmpty())
        QueryCapabilities();
    CSaslLogin::Mechanism mechanism = CSaslLogin::BearerMechanism(*this);
    if (m_signIn == SignIn::Plain)
        mechanism = CSaslLogin::Mechanism::Plain;
    else if (m_signIn == SignIn::XOAuth2)
        mechanism = CSaslLogin::Mechanism::XOAuth2;
    else if (m_signIn == SignIn::OAuthBearer)
        mechanism = CSaslLogin::Mechanism::OAuthBearer;
    if (CSaslLogin::Run(*this, mechanism, user, secret, host, port))
        return true;
    Quit();
    return false;
}

bool CPop3Connection::NoteSignIn() {
    if (m_signInHook)
        m_signInHook();
    return true;
}

void CPop3Connection::SetSecurityValue(std::int32_t value, std::string pinnedFingerprint) {
    const bool known = value >= static_cast<std::int32_t>(Security::None) &&
                       value <= static_cast<std::int32_t>(Security::Tls);
    SetSecurity(known ? static_cast<Security>(value) : Security::Tls, std::move(pinnedFingerprint));
    m_bUnknownSecurity = !known;
    m_nSecurityValue = value;
}

bool CPop3Connection::Encrypt(const std::string& host) {
    m_lastTls = m_Socket->StartTls(host, m_strPinned);
    if (m_lastTls.IsEncrypted())
        return true;
    Report(TlsFailureText(m_lastTls, host));
    // The transport has closed the connection: no QUIT goes to a server
    // that is not the one it should be.
    m_bSessionOpen = m_bListRetrieved = m_bStatRetrieved = false;
    m_Socket->Close();
    return false;
}

bool CPop3Connection::StartTlsAfterGreeting(const std::string& host) {
    // Without STLS the password would go out in the clear: the login ends
    // here rather than fall back to plain text.
    if (!QueryCapabilities() || !m_capabilities.Has("STLS")) {
        Report(kNoStls);
        Quit();
        return false;
    }
    if (!SendCommand("STLS\r\n") || !ReadStatusLine()) {
        Report(kStlsRefused);
        Quit();
        return false;
    }
    if (!Encrypt(host))
        return false;
    // What the server said it could do before the handshake may have been
    // put there by someone on the way; only the encrypted answer counts.
    QueryCapabilities();
    return true;
}

std::string CPop3Connection::TlsFailureText(const CTlsOutcome& outcome, const std::string& host) {
    const std::string fingerprint =
        " (SHA-256 fingerprint " + outcome.m_certificate.m_strFingerprint + ")";
    switch (outcome.m_result) {
    case CTlsOutcome::Result::Encrypted:
        return "";
    case CTlsOutcome::Result::Unsupported:
        return "This connection to the POP3 server cannot be encrypted";
    case CTlsOutcome::Result::HandshakeFailed:
        return "TLS handshake with the POP3 server failed: " + outcome.m_strReason;
    case CTlsOutcome::Result::OldProtocol:
        return "The POP3 server offers only an outdated TLS version (TLS 1.2 or later is "
               "required): " +
               outcome.m_strReason;
    case CTlsOutcome::Result::NotVerified:
        if (outcome.m_certificate.IsEmpty())
            return "The POP3 server's certificate could not be verified: " + outcome.m_strReason;
        return "The POP3 server's certificate could not be verified: " + outcome.m_strReason +
               fingerprint;
    case CTlsOutcome::Result::WrongHost:
        return "The POP3 server's certificate is not valid for " + host + fingerprint;
    case CTlsOutcome::Result::PinChanged:
        return "The POP3 server's certificate has changed since it was trusted: trusted "
               "SHA-256 fingerprint " +
               outcome.m_strPinned + ", now " + outcome.m_certificate.m_strFingerprint;
    }
    return "";
}

bool CPop3Connection::QueryStat(std::int32_t& count, std::int32_t& size) {
    if (!SendCommand("STAT\r\n")) {
        Report(kStatNotSent);
        return false;
    }
    return ReadStatReply(count, size);
}

bool CPop3Connection::FetchSizes() {
    std::int32_t count = m_nMessages;
    if (!m_bStatRetrieved) {
        std::int32_t total = 0;
        if (!QueryStat(count, total))
            return false;
        m_bStatRetrieved = true;
    }
    if (!SendCommand("LIST\r\n")) {
        Report(kListNotSent);
        return false;
    }
    m_bListRetrieved = ReadSizeList(count);
    return m_bListRetrieved;
}

bool CPop3Connection::SizeOf(int number, std::uint32_t& size) {
    if (!m_bListRetrieved && !FetchSizes())
        return false;
    if (number < 1 || static_cast<std::size_t>(number) > m_arrSizes.size())
        return false;
    size = m_arrSizes[static_cast<std::size_t>(number) - 1];
    return true;
}

bool CPop3Connection::FetchText(const char* verb, const char* tail, const char* sendFailure,
                                int number, CRawMessage& message, bool wholeMessage) {
    std::uint32_t size = 0;
    if (!SizeOf(number, size))
        return false;
    if (!SendCommand(verb, number, tail)) {
        Report(sendFailure);
        return false;
    }
    return ReadMessageText(message, size, wholeMessage);
}

bool CPop3Connection::FetchHeader(int number, CRawMessage& message) {
    return FetchText("TOP", " 0", kTopNotSent, number, message, false);
}

bool CPop3Connection::FetchMessage(int number, CRawMessage& message) {
    return FetchText("RETR", "", kRetrNotSent, number, message, true);
}

bool CPop3Connection::DeleteMessage(int number) {
    if (!m_bListRetrieved && !FetchSizes())
        return false;
    if (!SendCommand("DELE", number, "")) {
        Report(kDeleNotSent);
        return false;
    }
    return ReadStatusLine();
}

bool CPop3Connection::Quit() {
    bool result = false;
    if (m_bSessionOpen) {
        // A server that is gone still gets its connection closed below; one
        // that fell silent or closed is not waited for again.
        SendCommand("QUIT\r\n");
        if (m_strLost.empty())
            result = ReadStatusLine();
        m_bSessionOpen = m_bListRetrieved = m_bStatRetrieved = false;
    }
    m_Socket->Close();
    return result;
}

std::uint64_t CPop3Connection::MessageTextLimit(std::uint32_t listedSize) const {
    std::uint64_t limit = std::uint64_t{listedSize} * 2 + kMessageSlack;
    if (m_nTextLimit > 0)
        limit = std::min(limit, m_nTextLimit + kMessageSlack);
    return limit;
}

bool CPop3Connection::QueryCapabilities() {
    m_capabilities.Clear();
    if (!SendCommand("CAPA\r\n"))
        return false;
    if (!ReadUntil(m_strReply, kCapaReplySize, kMultiLineEnd, kListGrowth, kMaxCapaReply))
        return false;
    const std::size_t statusEnd = m_strReply.find('\n');
    if (statusEnd != std::string::npos)
        m_capabilities.Parse(std::string_view(m_strReply).substr(statusEnd + 1));
    return true;
}

bool CPop3Connection::EnableUtf8() {
    return SendCommand("UTF8\r\n") && ReadStatusLine();
}

bool CPop3Connection::ReadStatusLine() {
    return ReadUntil(m_strReply, kStatusLineSize, kLineEnd, kListGrowth, kMaxStatusLine);
}

bool CPop3Connection::ReadStatReply(std::int32_t& count, std::int32_t& size) {
    if (!ReadUntil(m_strReply, kStatReplySize, kLineEnd, kListGrowth, kMaxStatusLine)) {
        Report(kStatNotRead);
        return false;
    }
    if (!StartsWithOk(m_strReply.data(), m_strReply.size(), false)) {
        m_strDetail = " (the server said: " + ServerWords(m_strReply) + ")";
        Report(kStatNotUpper);
        return false;
    }
    const std::size_t first = m_strReply.find_first_of(" \t");
    if (first == std::string::npos)
        return false;
    count = NumberAt(m_strReply, first);
    m_nMessages = count;
    const std::size_t second = m_strReply.find_first_of(" \t", first + 1);
    if (second == std::string::npos)
        return false;
    size = NumberAt(m_strReply, second);
    return true;
}

bool CPop3Connection::ReadSizeList(std::int32_t count) {
    const std::int64_t expected = std::int64_t{count} * kBytesPerListing + kReplySlack;
    if (!ReadUntil(m_strReply, static_cast<std::size_t>(std::max<std::int64_t>(expected, 100)),
                   kMultiLineEnd, kListGrowth, kMaxSizeList)) {
        Report(kListNotRead);
        return false;
    }
    m_arrSizes.clear();
    const std::size_t statusEnd = m_strReply.find('\n');
    if (statusEnd == std::string::npos)
        return true;
    // One pass over the listing: each line "number size" gives one size,
    // read from the blank after the number; the rest of the line, and a line
    // that does not start so, add nothing.
    const std::string_view listing(m_strReply);
    for (std::size_t line = statusEnd + 1; line < listing.size();) {
        std::size_t end = listing.find('\n', line);
        if (end == std::string_view::npos)
            end = listing.size();
        std::size_t pos = line;
        while (pos < end && listing[pos] >= '0' && listing[pos] <= '9')
            ++pos;
        if (pos > line && pos < end && IsBlank(listing[pos]))
            m_arrSizes.push_back(static_cast<std::uint32_t>(NumberAt(m_strReply, pos)));
        line = end + 1;
    }
    return true;
}

bool CPop3Connection::ReadMessageText(CRawMessage& message, std::uint32_t size, bool wholeMessage) {
    const std::uint64_t limit = wholeMessage ? MessageTextLimit(size) : kMaxHeaderText;
    if (!ReadUntil(m_strReply, std::size_t{size} + kReplySlack, kMultiLineEnd, kTextGrowth,
                   static_cast<std::size_t>(
                       std::min<std::uint64_t>(limit, std::numeric_limits<std::size_t>::max()))))
        return false;
    std::string text = UnstuffedBody(m_strReply, kLineEnd.size());
    // The CR LF before the dot line ends the message's last line. A header
    // (TOP n 0) ends with an empty line, whose CR LF is left off so that the
    // text ends with the last header line; a whole message keeps it.
    if (wholeMessage && !text.empty())
        text += kLineEnd;
    message.SetText(std::move(text));
    // A large message now lives in `message`; its reply need not stay too.
    if (m_strReply.capacity() > kMaxReadAhead)
        std::string().swap(m_strReply);
    return true;
}

bool CPop3Connection::ReadUntil(std::string& buffer, std::size_t initialSize,
                                const std::string& terminator, std::size_t growthStep,
                                std::size_t limit) {
    // `size` is the reply buffer's size as the growth rule counts it; the
    // string's own storage only follows the data that actually arrives, and
    // grows geometrically, so a long reply is never copied over and over.
    std::size_t size = std::max<std::size_t>(initialSize, 2);
    std::size_t received = 0;
    buffer.assign(std::min(size, kMaxReadAhead), '\0');
    const bool multiLine = terminator != kLineEnd;
    bool statusSeen = false;
    // How the read ended, and how much of the buffer stays: the reply without
    // its terminator, a refused status line without its CR LF, or what
    // arrived before a silence, a failed wait or a close; nothing of a reply
    // that ran past `limit`.
    enum class End { Reading, Complete, Refused, Failed, TooLong };
    End end = End::Reading;
    // Why a read failed, for the user: "" when the wait hook ended it.
    std::string cause;
    std::size_t kept = 0;
    auto lastData = Clock::now();
    while (end == End::Reading) {
        const auto silent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastData).count();
        bool readable = false;
        if (silent > static_cast<long long>(m_dwTimeout)) {
            end = End::Failed;
            cause = "no reply within " + Seconds(m_dwTimeout);
        } else {
            const long long left = static_cast<long long>(m_dwTimeout) - silent + 1;
            const int step = m_Socket->HasWaitHook() ? CMailTransport::kHookSliceMs : kWaitStepMs;
            if (!m_Socket->WaitReadable(static_cast<int>(std::min<long long>(step, left)),
                                        readable)) {
                end = End::Failed;
                cause = "the connection failed";
            } else if (!readable && !m_Socket->KeepWaiting()) {
                end = End::Failed; // the wait hook ended the wait
            }
        }
        if (end == End::Failed) {
            kept = received;
            continue;
        }
        if (!readable)
            continue;
        // One byte stays free, as for a terminating zero, so that a read that
        // fills the rest tells the buffer is too small.
        const std::size_t room = size > received + 1 ? size - received - 1 : 0;
        const std::size_t chunk = std::min(room, kMaxReadAhead);
        // The capacity doubles, so the copies are few, but never past the
        // reply's bound and terminator; only what a read may fill is
        // written, so memory set aside and not yet used is never touched.
        if (buffer.size() < received + chunk) {
            if (buffer.capacity() < received + chunk)
                buffer.reserve(std::max(received + chunk, std::min(buffer.capacity() * 2,
                                                                   limit + terminator.size() + 1)));
            buffer.resize(received + chunk);
        }
        const long got = chunk ? m_Socket->Receive(buffer.data() + received, chunk) : 0;
        if (got <= 0) {
            end = End::Failed;
            cause = got == 0 ? "the server closed the connection" : LostCause(errno);
            kept = received;
            continue;
        }
        const std::size_t before = received;
        received += static_cast<std::size_t>(got);
        lastData = Clock::now();
        if (static_cast<std::size_t>(got) == room)
            size += growthStep;
        if (multiLine && !statusSeen) {
            const std::size_t from = before > 0 ? before - 1 : 0;
            const std::size_t lineEnd =
                std::string_view(buffer.data(), received).find(kLineEnd, from);
            if (lineEnd != std::string::npos) {
                statusSeen = true;
                // A refusal is one line: waiting for the dot line would only
                // end in the timeout.
                if (!StartsWithOk(buffer.data(), received, true)) {
                    end = End::Refused;
                    kept = lineEnd;
                    continue;
                }
            }
        }
        const bool complete = received >= terminator.size() &&
                              std::memcmp(buffer.data() + received - terminator.size(),
                                          terminator.data(), terminator.size()) == 0;
        // The bound holds however the reply was split: a last read that
        // brings the terminator does not make a reply past it acceptable.
        if (received - (complete ? terminator.size() : 0) > limit) {
            end = End::TooLong;
            continue;
        }
        if (complete) {
            end = End::Complete;
            kept = received - terminator.size();
        }
    }
    if (end == End::TooLong) {
        // The rest of the reply is never read, so the session cannot go on:
        // it ends here, without a QUIT that would be answered by the reply's
        // remaining bytes.
        std::string().swap(buffer);
        m_bReplyTooLong = true;
        m_strDetail.clear();
        Report(kReplyTooLong);
        m_bSessionOpen = m_bListRetrieved = m_bStatRetrieved = false;
        m_Socket->Close();
    } else {
        buffer.resize(kept);
    }
    const bool ok = end == End::Complete && StartsWithOk(buffer.data(), buffer.size(), true);
    m_strDetail.clear();
    if (end == End::Failed && !cause.empty()) {
        m_strDetail = WhereDetail(cause);
        m_strLost = m_strDetail;
    } else if ((end == End::Complete || end == End::Refused) && !ok) {
        m_strDetail = " (the server said: " + ServerWords(buffer) + ")";
    }
    return ok;
}
