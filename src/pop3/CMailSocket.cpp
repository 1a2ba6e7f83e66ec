/*
 * Runs a TCP connection on a non-blocking descriptor, with poll() doing the waiting. ConnectTo
 * resolves the host and hands each address to ConnectOne until one connects; the timeout of that
 * success then limits the waits in Send. Connecting and Send wait through WaitFor, which can ask
 * the wait hook, while the two readiness checks poll directly. The descriptor, its family and the
 * fresh flag change together, in OpenSocket and Close, so that ConnectTo can tell whether the
 * present socket may still be used.
 */
#include "CMailSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative timeout would make poll() wait without end, so a deadline already past becomes 0,
    // a mere look.
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on `fd` until the deadline; the poll() result bits, 0
// on timeout, -1 on failure. Signals do not shorten the wait.
int PollUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd waiter{fd, events, 0};
        const int result = ::poll(&waiter, 1, MillisecondsLeft(deadline));
        // The next round works out the time left anew: a 300 ms wait interrupted after 100 ms goes
        // on for 200 ms, not another 300.
        if (result < 0 && errno == EINTR)
            continue;
        // The bits can include POLLERR, POLLHUP or POLLNVAL, which poll() reports without being
        // asked, so callers must test for more than the events they wanted.
        return result <= 0 ? result : waiter.revents;
    }
}

// The cause of a failed connect in a few words, as the user reads it after
// "Could not connect to the POP3 mailbox".
std::string ConnectErrorText(int error) {
    switch (error) {
    case ECONNREFUSED:
        return "connection refused";
    case ETIMEDOUT:
        return "timed out";
    case ENETUNREACH:
        return "network unreachable";
    case EHOSTUNREACH:
        return "host unreachable";
    default:
        break;
    }
    std::string text = std::strerror(error);
    // The words follow other text in a sentence, so a leading capital is lowered: "Permission
    // denied" becomes "permission denied".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string LookupErrorText(int code) {
    if (code == EAI_NONAME || code == EAI_NODATA)
        return "name not found";
    return std::string("name lookup failed: ") + ::gai_strerror(code);
}

} // namespace

int CMailSocket::WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline,
                         const CMailTransport* waiter) {
    if (!waiter || !waiter->HasWaitHook())
        return PollUntil(fd, events, deadline);
    for (;;) {
        // With 120 ms left and slices of 50 ms, the waits are about 50, 50 and 20 ms. The hook is
        // asked after the first two; the third ends at the deadline and returns 0 without asking.
        // A hook that says stop also yields 0, so callers cannot tell it from a timeout.
        const auto slice =
            std::min(deadline, Clock::now() + std::chrono::milliseconds(kHookSliceMs));
        const int result = PollUntil(fd, events, slice);
        if (result != 0 || Clock::now() >= deadline || !waiter->KeepWaiting())
            return result;
    }
}

CMailSocket::~CMailSocket() {
    Close();
}

bool CMailSocket::OpenSocket(int family) {
    Close();
    m_hSocket = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_hSocket < 0)
        return false;
    m_nFamily = family;
    m_bFresh = true;
    // Every command goes out in one write; waiting to merge it with a later
    // one only delays the reply.
    const int on = 1;
    ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

bool CMailSocket::Create() {
    return OpenSocket(AF_INET);
}

bool CMailSocket::ConnectTo(const std::string& host, int port, unsigned timeoutMs) {
    m_strConnectFailure.clear();
    if (port < 0 || port > 65535 || host.empty()) {
        m_strConnectFailure = "not a valid server and port";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
    if (resolved != 0) {
        // AI_ADDRCONFIG refuses loopback-only hosts on some systems.
        hints.ai_flags = 0;
        resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
    }
    if (resolved != 0) {
        m_strConnectFailure = LookupErrorText(resolved);
        return false;
    }
    bool connected = false;
    for (addrinfo* a = addresses; a && !connected; a = a->ai_next) {
        // The socket from Create serves the first address tried if that is IPv4. For an IPv6
        // address followed by an IPv4 one, it is replaced by an IPv6 socket, and then by a new
        // IPv4 one.
        if (!(m_bFresh && m_nFamily == a->ai_family && m_hSocket >= 0) && !OpenSocket(a->ai_family))
            continue;
        // Cleared before the attempt, so a socket whose connect failed is not used again for the
        // next address.
        m_bFresh = false;
        connected = ConnectOne(a->ai_addr, a->ai_addrlen, timeoutMs);
    }
    ::freeaddrinfo(addresses);
    if (!connected) {
        if (m_strConnectFailure.empty())
            m_strConnectFailure = ConnectErrorText(errno);
        Close();
        return false;
    }
    m_strConnectFailure.clear();
    m_dwSendTimeout = timeoutMs;
    return true;
}

bool CMailSocket::ConnectOne(const void* address, unsigned length, unsigned timeoutMs) {
    // The cause of the last address tried is the one the user is told.
    if (::connect(m_hSocket, static_cast<const sockaddr*>(address), length) == 0)
        return true;
    // An interrupted connect carries on in the background just like one in progress, so both go on
    // to the wait below.
    if (errno != EINPROGRESS && errno != EINTR) {
        m_strConnectFailure = ConnectErrorText(errno);
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int ready = WaitFor(m_hSocket, POLLOUT, deadline, this);
    if (ready <= 0) {
        m_strConnectFailure = ready == 0 ? "timed out" : ConnectErrorText(errno);
        return false;
    }
    // Being writable only means that the attempt has ended, since a refused connect wakes poll()
    // too. SO_ERROR holds the real result, 0 for success.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error == 0)
        return true;
    m_strConnectFailure = ConnectErrorText(error);
    return false;
}

bool CMailSocket::Send(const char* data, std::size_t length) {
    if (m_hSocket < 0)
        return false;
    // The deadline is set once for the whole call, and bytes taken on the way do not move it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_dwSendTimeout);
    while (length > 0) {
        const ssize_t sent = ::send(m_hSocket, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            // The kernel may take only part of the data; the loop continues with the rest, and an
            // empty send succeeds at once.
            data += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int events = WaitFor(m_hSocket, POLLOUT, deadline, this);
            if (events > 0 && !(events & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
        }
        return false;
    }
    return true;
}

long CMailSocket::Receive(char* buffer, std::size_t size) {
    if (m_hSocket < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::recv(m_hSocket, buffer, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // As the socket does not block, having nothing to read yet also comes back as -1.
        return static_cast<long>(got);
    }
}

bool CMailSocket::WaitReadable(int timeoutMs, bool& readable) {
    readable = false;
    if (m_hSocket < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const int events = PollUntil(m_hSocket, POLLIN, deadline);
    if (events < 0 || (events & POLLNVAL))
        return false;
    // An error or hang-up also counts: the next Receive reports it.
    readable = events > 0;
    return true;
}

long CMailSocket::SendSome(const char* data, std::size_t length) {
    if (m_hSocket < 0)
        return -1;
    for (;;) {
        // The count may be less than `length`, and the caller must offer the remainder again. A
        // full send buffer gives 0, not an error.
        const ssize_t sent = ::send(m_hSocket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return static_cast<long>(sent);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool CMailSocket::WaitReadableOrWritable(int timeoutMs, bool& readable, bool& writable) {
    readable = writable = false;
    if (m_hSocket < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const int events = PollUntil(m_hSocket, POLLIN | POLLOUT, deadline);
    if (events < 0 || (events & POLLNVAL))
        return false;
    // An error or hang-up counts as both: the next call reports it.
    readable = (events & (POLLIN | POLLERR | POLLHUP)) != 0;
    writable = (events & (POLLOUT | POLLERR | POLLHUP)) != 0;
    return true;
}

void CMailSocket::Close() {
    if (m_hSocket >= 0)
        ::close(m_hSocket);
    // Resetting the descriptor makes a second Close harmless and keeps the destructor from closing
    // a number the system has since given to something else. The failure text stays, because
    // ConnectTo closes the socket before its caller asks for the cause.
    m_hSocket = -1;
    m_nFamily = 0;
    m_bFresh = false;
}
