#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CMailTransport.h"
#include "CPop3Capabilities.h"

class CRawMessage;

// A POP3 client for one server at a time: USER/PASS login, STAT, LIST,
// TOP n 0, RETR, DELE and QUIT, strictly one command at a time.
//
// Every call blocks until its reply is complete or the reply timeout has run
// out; the timeout counts from the last byte received, so a slow but living
// server keeps a read alive. Replies are taken the moment they arrive.
//
// Failures are values: calls return false, and where a failure has a text it
// goes to the error sink, one call per failure, in the order they occur. The
// texts are fixed and shown to the user. "+OK" is compared with ASCII letters
// folded everywhere except in the STAT reply, which must say "+OK".
//
// Call order: SetReplyTimeout, Login, then any of QueryStat, SizeOf,
// FetchHeader, FetchMessage, DeleteMessage, and Quit after every successful
// login. A failed Login has already closed the connection. The size list is
// fetched once per login (after a STAT of its own) by the first call that
// needs it. Destroying the object quits an open session.
class CPop3Connection {
public:
    using ErrorSink = std::function<void(const std::string&)>;

    // How Login protects the connection. The values are those the account
    // record stores.
    enum class Security : std::int32_t {
        None = 0,     // plain text from the first byte to the last
        StartTls = 1, // plain greeting, CAPA, STLS, then TLS before USER
        Tls = 2,      // TLS from the first byte
    };

    // Talks TCP, encrypted as SetSecurity asks (CTlsTransport).
    CPop3Connection();
    // Talks over the given transport (e.g. a TLS layer).
    explicit CPop3Connection(std::unique_ptr<CMailTransport> transport);
    virtual ~CPop3Connection();
    CPop3Connection(const CPop3Connection&) = delete;
    CPop3Connection& operator=(const CPop3Connection&) = delete;

    void SetErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }
    // Called between short slices of every wait for the server (connect,
    // send, reply), e.g. to let window messages through; false ends the
    // wait: the call fails, with the text "Tarnwick stopped waiting for the
    // POP3 server because the check was cancelled" where it would report one.
    // An empty hook waits without interruption.
    void SetWaitHook(CMailTransport::WaitHook hook) { m_Socket->SetWaitHook(std::move(hook)); }
    // Called by Login once the server has greeted (and, with STARTTLS, the
    // connection is encrypted), just before the user name goes out, so that
    // a progress line can say that the login has begun. Empty: nothing.
    void SetSignInHook(std::function<void()> hook) { m_signInHook = std::move(hook); }
    // Milliseconds a reply may stay silent; also bounds the connect.
    void SetReplyTimeout(std::uint32_t milliseconds) { m_dwTimeout = milliseconds; }
    std::uint32_t ReplyTimeout() const { return m_dwTimeout; }
    // The protection of the next logins and the certificate the user trusts
    // for their server and port (a fingerprint in the normal form of
    // CCertificateInfo, "" for none).
    void SetSecurity(Security security, std::string pinnedFingerprint = {}) {
        m_security = security;
        m_strPinned = std::move(pinnedFingerprint);
        m_bUnknownSecurity = false;
    }
    Security GetSecurity() const { return m_security; }
    // How the next logins prove who the user is: USER and PASS, AUTH PLAIN
    // with the password, or an OAuth2 access token through AUTH XOAUTH2 or
    // OAUTHBEARER (CSaslLogin), the secret of Login being the token then.
    // Bearer takes the mechanism of CSaslLogin::BearerMechanism.
    enum class SignIn : std::int32_t {
        Password = 0,
        Plain = 1,
        Bearer = 2,
        XOAuth2 = 3,
        OAuthBearer = 4,
    };
    void SetSignIn(SignIn signIn) { m_signIn = signIn; }
    SignIn GetSignIn() const { return m_signIn; }
    // Whether the last Login failed because the server refused the access
    // token it was given (not the connection, not a mechanism left out, not
    // a login delay): a token that ended before its time, which a new one
    // from the refresh token may replace.
    bool TokenRefused() const { return m_bTokenRefused; }
    // The same from the value an account record stores. Any value but 0, 1
    // and 2 makes the next logins fail before they connect, with "The
    // connection security of this mailbox is not known (VALUE); choose it
    // again in the mailbox settings": sending a password in the clear on a
    // guess is worse than not checking the mailbox.
    void SetSecurityValue(std::int32_t value, std::string pinnedFingerprint = {});
    // The most bytes a RETR may bring beyond what its listed size allows
    // anyway; 0 for no further limit. Stays until changed.
    void SetMessageTextLimit(std::uint64_t bytes) { m_nTextLimit = bytes; }

    // Connects, reads the greeting, sends USER and PASS. A user name or
    // password holding CR or LF is never sent (it would smuggle in further
    // commands): the login fails as if that command could not be sent.
    // Texts: "Failed to create client socket", "Could not connect to the POP3
    // mailbox" (name not resolved, no address reachable within the reply
    // timeout), "Tarnwick timed out while waiting for a command response from
    // the POP3 server" (any failed greeting), "Failed to send the USER
    // command to the POP3 server", "User Name not recognized by the POP3
    // server", "Failed to send the PASS command to the POP3 server", "User
    // name or Password not recognized by the POP3 server". A refusal with the
    // response code [LOGIN-DELAY] reads "The POP3 server refused the login
    // because the last login to this mailbox was too recent", one with
    // [IN-USE] "The POP3 server refused the login because another session has
    // the mailbox open". After a failed greeting, USER or PASS it sends QUIT
    // and closes.
    //
    // With Security::Tls the handshake comes before the greeting; with
    // Security::StartTls the greeting is followed by CAPA and, only when the
    // server lists STLS, by STLS, the handshake and CAPA again. USER and PASS
    // go out only over an encrypted connection then. Texts: "The POP3 server
    // does not offer STLS; the password was not sent", "The POP3 server
    // refused the STLS command", and those of TlsFailureText. A failed
    // handshake closes the connection without another byte sent; a server
    // without STLS, or refusing it, gets QUIT.
    //
    // With a SignIn other than Password the greeting is followed by CAPA
    // (unless STLS has just asked for it) and the AUTH exchange in place of
    // USER and PASS, with the texts of CSaslLogin::Run; a failure gets QUIT.
    // A refusal of AUTH with [LOGIN-DELAY] or [IN-USE] reads as that of PASS.
    bool Login(const std::string& host, const std::string& user, const std::string& password,
               int port);
    // STAT: the message count (also kept for the size list) and total size.
    // Texts: "Failed to send the STAT command to the POP3 server", "Error
    // retrieving the STAT response from the POP3 server" (no reply, or not
    // +OK in any case), "POP3 server did not respond correctly to the STAT
    // response" (+ok in lower or mixed case). A reply without both numbers
    // fails without a text.
    bool QueryStat(std::int32_t& count, std::int32_t& size);
    // STAT (once per login) and LIST into the size list. Texts: those of
    // QueryStat, "Failed to send the LIST command to the POP3 server", "Error
    // retrieving the LIST command from the POP3 server".
    bool FetchSizes();
    // The listed size of message `number` (from 1), fetching the list first
    // when this login has none (texts: those of FetchSizes). False, without a
    // text, outside 1 to the list's length.
    bool SizeOf(int number, std::uint32_t& size);
    // TOP number 0 into `message`: the header lines, each ended by CR LF,
    // without the status line. `message` keeps its old text on failure.
    // Texts: those of SizeOf, "Failed to send the TOP command to the POP3
    // server"; a refused or broken reply has none.
    bool FetchHeader(int number, CRawMessage& message);
    // RETR number into `message`: the message as the server holds it
    // (header, empty line, body, every line ended by CR LF), without the
    // status line and the dot line, dot-stuffing undone. Texts as FetchHeader,
    // with "Failed to send the RETR command to the POP3 server".
    bool FetchMessage(int number, CRawMessage& message);
    // DELE number (the size list is fetched first when missing). Texts: those
    // of FetchSizes, "Failed to send the DELE command to the POP3 server"; a
    // refusal has none. The server removes the message at QUIT.
    bool DeleteMessage(int number);
    // Sends QUIT when a session is open and reads its reply, then closes the
    // connection in any case. The result of the reply; false when there was
    // no session. No texts.
    bool Quit();
    // CAPA: the server's capability list into Capabilities(), replacing the
    // one before. False, without a text, when the command cannot be sent,
    // the server refuses it (older servers do not know it) or the reply
    // cannot be read; the list is then empty.
    bool QueryCapabilities();
    const CPop3Capabilities& Capabilities() const { return m_capabilities; }
    // UTF8: asks the server to send headers in UTF-8 as they are stored.
    // The result of the reply; false, without a text, when the command cannot
    // be sent, the server refuses it or the reply cannot be read.
    bool EnableUtf8();

    bool IsSessionOpen() const { return m_bSessionOpen; }
    // Whether the connection is encrypted now.
    bool IsEncrypted() const { return m_Socket->IsEncrypted(); }
    // What the last handshake came to (Result::Unsupported before the first,
    // and after a login without TLS), with the server's certificate.
    const CTlsOutcome& LastTlsOutcome() const { return m_lastTls; }
    // The one-line text for a failed handshake with `host`, as Login reports it.
    static std::string TlsFailureText(const CTlsOutcome& outcome, const std::string& host);
    // The size list of this login has been read.
    bool HasSizeList() const { return m_bListRetrieved; }
    // The last reply of this login ran past its bound: the client reported
    // "The POP3 server sent a reply longer than Tarnwick accepts; the session
    // was ended" and closed the connection. A status line may hold 8 KB, a
    // header (TOP) 4 MB, the size list 64 MB, a whole message (RETR) twice its
    // listed size plus 1 MB, and no more than the message text limit plus
    // 1 MB when one is set.
    bool ReplyWasTooLong() const { return m_bReplyTooLong; }
    std::int32_t MessageCount() const { return m_nMessages; }
    const std::vector<std::uint32_t>& Sizes() const { return m_arrSizes; }
    // The last reply read, without its terminator (for diagnostics); empty
    // after a reply of more than a megabyte.
    const std::string& LastReply() const { return m_strReply; }
    // The last text given to the error sink, followed by what the user needs
    // to know about it: the server's own words " (the server said: -ERR
    // mailbox locked)" after a refusal, or the server and the cause
    // " (pop.example.com:995: connection refused)" after a connect, a
    // silence past the timeout or a close. The text itself is never changed.
    const std::string& LastError() const { return m_strLastError; }
    // A server's words as they may be shown: the first line of `reply`,
    // control characters replaced by '?', at most kMaxServerWords bytes (cut
    // where a character begins).
    static std::string ServerWords(std::string_view reply);
    // "" while the connection of this login is up; once a read found the
    // server silent past the timeout or gone, "Tarnwick timed out while
    // waiting for a command response from the POP3 server" with the server,
    // port and cause. Quit does not wait for a reply then.
    std::string LostError() const;
    static constexpr std::size_t kMaxServerWords = 200;
    // The most a header (the text of a TOP reply) may hold: a header of a
    // few megabytes is beyond any real message.
    static constexpr std::size_t kMaxHeaderText = 4 * 1024 * 1024;

protected:
    // The reply readers; each reads one whole reply from the server.
    virtual bool ReadStatReply(std::int32_t& count, std::int32_t& size);
    virtual bool ReadStatusLine();
    virtual bool ReadSizeList(std::int32_t count);
    // The text of a TOP (`wholeMessage` false) or RETR reply into `message`.
    virtual bool ReadMessageText(CRawMessage& message, std::uint32_t size, bool wholeMessage);
    // Reads into `buffer` until the received text ends with `terminator`,
    // which is then cut off. More than `limit` bytes without the terminator
    // end the session (see ReplyWasTooLong) and leave `buffer` empty. The buffer starts at
    // `initialSize` bytes and grows by `growthStep` whenever a read fills it. A reply with a longer
    // terminator than CR LF is multi-line: when its first line is not +OK, it
    // ends at that line. True when the reply starts with +OK (any case). On
    // failure `buffer` holds what arrived.
    virtual bool ReadUntil(std::string& buffer, std::size_t initialSize,
                           const std::string& terminator, std::size_t growthStep,
                           std::size_t limit);

private:
    // Runs the sign-in hook; always true, so that Login's chain of steps
    // goes on.
    bool NoteSignIn();
    // Sends commands ahead of their replies and reads them with the readers
    // above, on this connection's transport.
    friend class CPop3Pipeline;
    // Runs AUTH on this connection with its sender, reader and error sink.
    friend class CSaslLogin;

    bool SendCommand(const std::string& command);
    bool SendCommand(const char* verb, int number, const char* tail);
    bool SendLogin(const char* verb, const std::string& value);
    // The text of a refused login command: what the server's response code
    // says (a login too soon after the last, a mailbox another session
    // holds), else `plain`. Neither code means the name or secret is wrong.
    static const char* LoginRefusal(const std::string& reply, const char* plain);
    // Gives the text to the error sink, with the detail of the failure just
    // met (m_strDetail) kept beside it in LastError.
    void Report(const char* text);
    void Report(const std::string& text) { Report(text.c_str()); }
    // "host:port" of this login, an IPv6 address in brackets.
    std::string Where() const;
    // " (host:port: cause)".
    std::string WhereDetail(const std::string& cause) const;
    // The detail of a command that could not be sent: why the connection went.
    void NoteSendFailure();
    // StartTls on the transport; on failure reports the text and leaves the
    // client idle.
    bool Encrypt(const std::string& host);
    // Greeting done: the AUTH exchange of the chosen SignIn; false (reported,
    // QUIT sent) when it failed.
    bool SignInWithSasl(const std::string& host, const std::string& user, const std::string& secret,
                        int port);
    // Greeting done: CAPA, STLS and the handshake; false (reported, closed)
    // when the connection could not be encrypted.
    bool StartTlsAfterGreeting(const std::string& host);
    // The bound of a RETR reply for a message listed at `listedSize` bytes.
    std::uint64_t MessageTextLimit(std::uint32_t listedSize) const;
    bool FetchText(const char* verb, const char* tail, const char* sendFailure, int number,
                   CRawMessage& message, bool wholeMessage);

    std::unique_ptr<CMailTransport> m_Socket;
    std::int32_t m_nMessages = 0;
    bool m_bListRetrieved = false;
    bool m_bStatRetrieved = false;
    std::vector<std::uint32_t> m_arrSizes;
    bool m_bSessionOpen = false;
    bool m_bReplyTooLong = false;
    std::uint64_t m_nTextLimit = 0;
    std::uint32_t m_dwTimeout = 2000;
    ErrorSink m_errorSink;
    std::function<void()> m_signInHook;
    std::string m_strReply;
    std::string m_strHost;
    int m_nPort = 0;
    // The detail of the last failed step, given with the next text reported;
    // why the connection of this login went down ("" while it is up).
    std::string m_strDetail;
    std::string m_strLost;
    std::string m_strLastError;
    CPop3Capabilities m_capabilities;
    Security m_security = Security::None;
    SignIn m_signIn = SignIn::Password;
    bool m_bTokenRefused = false;
    bool m_bUnknownSecurity = false;
    std::int32_t m_nSecurityValue = 0;
    std::string m_strPinned;
    CTlsOutcome m_lastTls;
};
