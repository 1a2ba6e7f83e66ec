#pragma once

#include <cstddef>
#include <string>

// The byte stream under the POP3 client. The plain TCP socket implements it
// today; a TLS layer can implement it later without touching the protocol.
//
// Call order: Create, ConnectTo, then any number of Send, WaitReadable and
// Receive, then Close. Close may be called at any time and more than once;
// the destructor of an implementation closes too. No call throws.
class CMailTransport {
public:
    virtual ~CMailTransport() = default;

    // Makes the transport ready for a connection, dropping an old one. False
    // when the system cannot give it a socket.
    virtual bool Create() = 0;
    // Connects to `host` (a name, a dotted IPv4 address or an IPv6 literal)
    // at `port`, trying each address the name resolves to in turn, waiting at
    // most `timeoutMs` milliseconds for each. False when none can be reached
    // or the name does not resolve.
    virtual bool ConnectTo(const std::string& host, int port, unsigned timeoutMs) = 0;
    // Sends all `length` bytes. False on an error, on a closed connection, or
    // when the peer takes nothing for the connect timeout.
    virtual bool Send(const char* data, std::size_t length) = 0;
    // Reads at most `size` bytes into `buffer`: the count received, 0 when the
    // peer closed, negative on an error. Call it after WaitReadable said
    // readable, or it may report an error for "nothing yet".
    virtual long Receive(char* buffer, std::size_t size) = 0;
    // Waits at most `timeoutMs` milliseconds (0: just looks) until data or a
    // close is waiting. False when the wait itself fails; else true, with
    // `readable` telling whether something is waiting.
    virtual bool WaitReadable(int timeoutMs, bool& readable) = 0;
    // Looks without waiting.
    bool IsReadable(bool& readable) { return WaitReadable(0, readable); }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};
