#pragma once

#include <chrono>

#include "CMailTransport.h"

// A plain TCP connection over POSIX sockets.
//
// Create makes an IPv4 stream socket, so that a system out of sockets shows
// as a creation failure; ConnectTo replaces it with a socket of the family of
// each address it tries. The connect does not block: it waits with poll() for
// at most the given timeout, so an unreachable host cannot hold the caller
// for the system's own connect timeout. Writes never raise SIGPIPE.
class CMailSocket : public CMailTransport {
public:
    CMailSocket() = default;
    ~CMailSocket() override;
    CMailSocket(const CMailSocket&) = delete;
    CMailSocket& operator=(const CMailSocket&) = delete;

    bool Create() override;
    bool ConnectTo(const std::string& host, int port, unsigned timeoutMs) override;
    bool Send(const char* data, std::size_t length) override;
    long Receive(char* buffer, std::size_t size) override;
    bool WaitReadable(int timeoutMs, bool& readable) override;
    long SendSome(const char* data, std::size_t length) override;
    bool WaitReadableOrWritable(int timeoutMs, bool& readable, bool& writable) override;
    void Close() override;
    bool IsOpen() const override { return m_hSocket >= 0; }
    std::string ConnectFailure() const override { return m_strConnectFailure; }

    // The descriptor, for a layer on top (-1 when closed), and the timeout of
    // the last connect in milliseconds.
    int Handle() const { return m_hSocket; }
    unsigned ConnectTimeout() const { return m_dwSendTimeout; }
    // Waits for `events` on `fd` until the deadline: the poll() result bits,
    // 0 on timeout, -1 on failure. Signals do not shorten the wait. With a
    // `waiter` that has a wait hook, the wait goes in slices with the hook
    // asked between them; the hook may end it early, as a timeout.
    static int WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline,
                       const CMailTransport* waiter = nullptr);

private:
    bool OpenSocket(int family);
    bool ConnectOne(const void* address, unsigned length, unsigned timeoutMs);

    int m_hSocket = -1;
    int m_nFamily = 0;
    // Whether m_hSocket has not been used for a connect yet.
    bool m_bFresh = false;
    unsigned m_dwSendTimeout = 0;
    std::string m_strConnectFailure;
};
