/*
 * Passes TCP bytes between clients and a target server, holding each read back for a fixed delay.
 * Start opens the listening socket and a stop pipe and runs AcceptLoop on its own thread, which
 * gives each connection it can pass on a Relay thread. Relay reads from either side, stamps each
 * chunk with the time it falls due, and writes it to the other side from then on. Stop writes one
 * byte to the pipe, waits for the threads and only then closes the shared descriptors.
 */
#include "CDelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 64 * 1024;

// Bytes read from one side, due to go out on the other at `due`. An empty
// chunk stands for the close of the side it was read from.
struct SChunk {
    // Reading time plus a constant delay, so due times never go down within a queue and checking
    // the front chunk is enough.
    Clock::time_point due;
    std::string bytes;
};

// One direction of one connection.
struct SDirection {
    int from = -1;
    int to = -1;
    std::deque<SChunk> queue;
    std::size_t sentOfFirst = 0;
    bool readClosed = false;
    bool done = false;
};

// Nagle's algorithm could hold small writes back and add to the chosen delay.
void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Takes a dotted IPv4 address only: inet_pton does not resolve names, so "localhost" gives -1. The
// caller owns the returned socket.
int ConnectTo(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    NoDelay(fd);
    return fd;
}

int MillisecondsUntil(Clock::time_point when) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    // The cast drops fractions: 24.6 ms left becomes 24, and the added 1 makes it 25. Without it
    // poll could wake just before the chunk is due.
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

// Relays one connection until both directions have passed on their close, or
// `stopFd` becomes readable.
void Relay(int client, int server, int delayMs, int stopFd) {
    SDirection up{client, server, {}, 0, false, false};
    SDirection down{server, client, {}, 0, false, false};
    SDirection* directions[2] = {&up, &down};
    std::vector<char> buffer(kChunk);
    while (!(up.done && down.done)) {
        pollfd fds[5];
        nfds_t count = 0;
        fds[count++] = {stopFd, POLLIN, 0};
        int timeout = -1;
        for (SDirection* d : directions) {
            if (d->done)
                continue;
            if (!d->readClosed)
                fds[count++] = {d->from, POLLIN, 0};
            if (!d->queue.empty()) {
                const SChunk& first = d->queue.front();
                // POLLOUT is asked for only once a chunk is due; a socket with room is writable at
                // once, so asking earlier would turn the wait into a busy loop.
                if (first.due <= Clock::now() && !first.bytes.empty())
                    fds[count++] = {d->to, POLLOUT, 0};
                else if (first.due > Clock::now()) {
                    const int wait = MillisecondsUntil(first.due);
                    timeout = timeout < 0 ? wait : std::min(timeout, wait);
                } else
                    timeout = 0;
            }
        }
        if (::poll(fds, count, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        for (SDirection* d : directions) {
            if (d->done)
                continue;
            // Reading.
            if (!d->readClosed) {
                // Entries in fds shift from pass to pass, so the socket is asked again with a zero
                // timeout instead of being matched to its entry.
                pollfd probe{d->from, POLLIN, 0};
                if (::poll(&probe, 1, 0) > 0) {
                    const ssize_t got = ::recv(d->from, buffer.data(), buffer.size(), 0);
                    const auto due = Clock::now() + std::chrono::milliseconds(delayMs);
                    if (got > 0)
                        d->queue.push_back({due, std::string(buffer.data(), got)});
                    else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                        d->readClosed = true;
                        d->queue.push_back({due, std::string()});
                    }
                }
            }
            // Writing what is due, in order.
            while (!d->queue.empty() && d->queue.front().due <= Clock::now()) {
                SChunk& first = d->queue.front();
                // The close chunk is the last one, as nothing is read after it. Shutting down only
                // the write side lets the other direction finish.
                if (first.bytes.empty()) {
                    ::shutdown(d->to, SHUT_WR);
                    d->queue.clear();
                    d->done = true;
                    break;
                }
                // MSG_DONTWAIT keeps a slow receiver from blocking the other direction and the
                // stop check; MSG_NOSIGNAL gives an error instead of SIGPIPE.
                const ssize_t sent =
                    ::send(d->to, first.bytes.data() + d->sentOfFirst,
                           first.bytes.size() - d->sentOfFirst, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent < 0) {
                    if (errno == EAGAIN || errno == EINTR)
                        break;
                    d->queue.clear();
                    d->done = true;
                    break;
                }
                d->sentOfFirst += static_cast<std::size_t>(sent);
                // After 600 of 1000 bytes the chunk stays at the front, and a later pass goes on
                // from offset 600 with the last 400.
                if (d->sentOfFirst < first.bytes.size())
                    break;
                d->sentOfFirst = 0;
                d->queue.pop_front();
            }
        }
    }
    ::close(client);
    ::close(server);
}

} // namespace

CDelayProxy::~CDelayProxy() {
    Stop();
}

bool CDelayProxy::Start(const std::string& targetHost, int targetPort, int delayMsEachWay,
                        std::string& error) {
    Stop();
    m_strTargetHost = targetHost;
    m_nTargetPort = targetPort;
    m_nDelayMs = delayMsEachWay;
    if (::pipe(m_arrStopPipe) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_nListen = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, which lets the system pick a free port; getsockname then reads it back
    // into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_nListen < 0 || ::bind(m_nListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_nListen, 16) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::string("cannot listen: ") + std::strerror(errno);
        Stop();
        return false;
    }
    m_nPort = ntohs(address.sin_port);
    m_thread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CDelayProxy::Stop() {
    // Nobody reads this byte, so the pipe stays readable and wakes the accept thread and every
    // relay.
    if (m_arrStopPipe[1] >= 0) [[maybe_unused]]
        ssize_t ignored = ::write(m_arrStopPipe[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    // The threads poll these descriptors, so they may be closed only after the join; -1 makes a
    // repeated Stop skip them.
    for (int* fd : {&m_nListen, &m_arrStopPipe[0], &m_arrStopPipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void CDelayProxy::AcceptLoop() {
    std::vector<std::thread> relays;
    for (;;) {
        pollfd fds[2] = {{m_arrStopPipe[0], POLLIN, 0}, {m_nListen, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (!fds[1].revents)
            continue;
        const int client = ::accept(m_nListen, nullptr, nullptr);
        if (client < 0)
            continue;
        NoDelay(client);
        const int server = ConnectTo(m_strTargetHost, m_nTargetPort);
        if (server < 0) {
            ::close(client);
            continue;
        }
        // From here the relay owns both sockets and closes them when it ends.
        relays.emplace_back(Relay, client, server, m_nDelayMs, m_arrStopPipe[0]);
    }
    for (std::thread& relay : relays)
        relay.join();
}
