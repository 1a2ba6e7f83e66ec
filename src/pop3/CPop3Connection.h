#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CMailTransport.h"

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

    // Talks plain TCP (CMailSocket).
    CPop3Connection();
    // Talks over the given transport (e.g. a TLS layer).
    explicit CPop3Connection(std::unique_ptr<CMailTransport> transport);
    virtual ~CPop3Connection();
    CPop3Connection(const CPop3Connection&) = delete;
    CPop3Connection& operator=(const CPop3Connection&) = delete;

    void SetErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }
    // Milliseconds a reply may stay silent; also bounds the connect.
    void SetReplyTimeout(std::uint32_t milliseconds) { m_dwTimeout = milliseconds; }
    std::uint32_t ReplyTimeout() const { return m_dwTimeout; }

    // Connects, reads the greeting, sends USER and PASS. A user name or
    // password holding CR or LF is never sent (it would smuggle in further
    // commands): the login fails as if that command could not be sent.
    // Texts: "Failed to create client socket", "Could not connect to the POP3
    // mailbox" (name not resolved, no address reachable within the reply
    // timeout), "Tarnwick timed out while waiting for a command response from
    // the POP3 server" (any failed greeting), "Failed to send the USER
    // command to the POP3 server", "User Name not recognized by the POP3
    // server", "Failed to send the PASS command to the POP3 server", "User
    // name or Password not recognized by the POP3 server". After a failed
    // greeting, USER or PASS it sends QUIT and closes.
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

    bool IsSessionOpen() const { return m_bSessionOpen; }
    std::int32_t MessageCount() const { return m_nMessages; }
    const std::vector<std::uint32_t>& Sizes() const { return m_arrSizes; }
    // The last reply read, without its terminator (for diagnostics); empty
    // after a reply of more than a megabyte.
    const std::string& LastReply() const { return m_strReply; }

protected:
    // The reply readers; each reads one whole reply from the server.
    virtual bool ReadStatReply(std::int32_t& count, std::int32_t& size);
    virtual bool ReadStatusLine();
    virtual bool ReadSizeList(std::int32_t count);
    // The text of a TOP (`wholeMessage` false) or RETR reply into `message`.
    virtual bool ReadMessageText(CRawMessage& message, std::uint32_t size, bool wholeMessage);
    // Reads into `buffer` until the received text ends with `terminator`,
    // which is then cut off. The buffer starts at `initialSize` bytes and
    // grows by `growthStep` whenever a read fills it. A reply with a longer
    // terminator than CR LF is multi-line: when its first line is not +OK, it
    // ends at that line. True when the reply starts with +OK (any case). On
    // failure `buffer` holds what arrived.
    virtual bool ReadUntil(std::string& buffer, std::size_t initialSize,
                           const std::string& terminator, std::size_t growthStep);

private:
    // Sends commands ahead of their replies and reads them with the readers
    // above, on this connection's transport.
    friend class CPop3Pipeline;
    friend bool QueryPipelineCapabilities(CPop3Connection& pop3, bool& pipelining, bool& uidl);

    bool SendCommand(const std::string& command);
    bool SendCommand(const char* verb, int number, const char* tail);
    bool SendLogin(const char* verb, const std::string& value);
    void Report(const char* text) const;
    bool FetchText(const char* verb, const char* tail, const char* sendFailure, int number,
                   CRawMessage& message, bool wholeMessage);

    std::unique_ptr<CMailTransport> m_Socket;
    std::int32_t m_nMessages = 0;
    bool m_bListRetrieved = false;
    bool m_bStatRetrieved = false;
    std::vector<std::uint32_t> m_arrSizes;
    bool m_bSessionOpen = false;
    std::uint32_t m_dwTimeout = 2000;
    ErrorSink m_errorSink;
    std::string m_strReply;
};
