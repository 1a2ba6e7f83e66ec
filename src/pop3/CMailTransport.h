#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "CTlsOutcome.h"

// The byte stream under the POP3 client: plain TCP (CMailSocket), or TCP that
// can be encrypted with TLS at any point after the connect (CTlsTransport).
//
// Call order: Create, ConnectTo, then any number of Send, WaitReadable and
// Receive, with at most one StartTls among them, then Close. Close may be called at any time and
// more than once; the destructor of an implementation closes too. No call throws.
class CMailTransport {
public:
    // Called between short slices of every wait (connect, send, receive)
    // while it is set, so that the caller can keep a window alive; false
    // stops the wait, which then fails as if its time had run out.
    using WaitHook = std::function<bool()>;
    // Slice of a wait while a hook is set.
    static constexpr int kHookSliceMs = 50;

    virtual ~CMailTransport() = default;

    virtual void SetWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }
    bool HasWaitHook() const { return static_cast<bool>(m_waitHook); }
    const WaitHook& GetWaitHook() const { return m_waitHook; }
    // True when a wait may go on: no hook, or the hook says so.
    bool KeepWaiting() const { return !m_waitHook || m_waitHook(); }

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
    // Sends what the connection takes now, without waiting: the count of
    // bytes taken (0 when none fit), negative on an error or a closed
    // connection. Between calls that took nothing the data must only grow at
    // its end. This default sends everything, waiting as Send does.
    virtual long SendSome(const char* data, std::size_t length) {
        return Send(data, length) ? static_cast<long>(length) : -1;
    }
    // WaitReadable, that also ends when SendSome can take bytes (`writable`).
    // This default calls the connection always writable.
    virtual bool WaitReadableOrWritable(int /*timeoutMs*/, bool& readable, bool& writable) {
        writable = true;
        return WaitReadable(0, readable);
    }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Encrypts the open connection: every later Send, WaitReadable and
    // Receive goes through TLS. Bytes the peer sent before the call and that
    // were not read yet are dropped unread. `host` is the name or address
    // given to ConnectTo: the certificate must be for it and verify against
    // the system's certificate authorities, unless `pinnedFingerprint` (the
    // normal form of CCertificateInfo) is given, in which case the server's
    // certificate must be exactly that one. Waits at most the connect's
    // timeout for the server. On any failure the connection must be closed
    // without another byte sent.
    virtual CTlsOutcome StartTls(const std::string& host, const std::string& pinnedFingerprint) {
        (void)host;
        (void)pinnedFingerprint;
        return CTlsOutcome{};
    }
    virtual bool IsEncrypted() const { return false; }
    // Why the last ConnectTo failed, in a few lower-case words ("connection
    // refused", "timed out", "name not found"); "" when it did not fail or
    // the transport cannot tell.
    virtual std::string ConnectFailure() const { return std::string(); }

private:
    WaitHook m_waitHook;
};
