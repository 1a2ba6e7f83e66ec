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
    void Close() override;
    bool IsOpen() const override { return m_hSocket >= 0; }

private:
    bool OpenSocket(int family);
    bool ConnectOne(const void* address, unsigned length, unsigned timeoutMs);
    // poll() for `events` until the deadline; with a wait hook in slices,
    // asking the hook between them (it may end the wait early, as a timeout).
    int PollSliced(short events, std::chrono::steady_clock::time_point deadline) const;

    int m_hSocket = -1;
    int m_nFamily = 0;
    // Whether m_hSocket has not been used for a connect yet.
    bool m_bFresh = false;
    unsigned m_dwSendTimeout = 0;
};
