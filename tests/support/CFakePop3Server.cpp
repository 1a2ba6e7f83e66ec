/*
 * Plays a scripted POP3 server to one client on a background thread. The builder calls append
 * steps; Start opens the listening socket and launches the thread, which accepts a client, runs
 * the steps in order until one ends the script, and then reads on until the client closes. The
 * thread walks the step list without a lock, so the script must be complete before Start. Received
 * text and the failure message are shared with the test under m_mutex, and a stop pipe lets the
 * destructor interrupt the waits. Finish joins the thread before it reports the result.
 */
#include "CFakePop3Server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the client may keep the server waiting for a line, a connection or
// its close.
constexpr int kPatienceMs = 5000;

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Makes line ends visible in failure messages, so a missing CR or LF can be spotted; other bytes
// pass unchanged.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace

CFakePop3Server::~CFakePop3Server() {
    // The byte is never read back, so the pipe stays readable and every later poll wakes at once
    // too. The join must come before the closes, since the thread still uses these descriptors.
    if (m_arrStopPipe[1] >= 0) [[maybe_unused]]
        ssize_t ignored = ::write(m_arrStopPipe[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_nListen, m_nClient, m_arrStopPipe[0], m_arrStopPipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// The line is compared whole, so it must include its CR LF, as in "QUIT\r\n".
CFakePop3Server& CFakePop3Server::Expect(std::string line) {
    m_arrSteps.push_back({Kind::Expect, std::move(line), 0});
    return *this;
}

CFakePop3Server& CFakePop3Server::Send(std::string bytes) {
    m_arrSteps.push_back({Kind::Send, std::move(bytes), 0});
    return *this;
}

CFakePop3Server& CFakePop3Server::Reply(std::string line, std::string bytes) {
    return Expect(std::move(line)).Send(std::move(bytes));
}

CFakePop3Server& CFakePop3Server::Trickle(std::string bytes, int intervalMs) {
    m_arrSteps.push_back({Kind::Trickle, std::move(bytes), intervalMs});
    return *this;
}

// The piece is repeated end to end; a total of 0 means until the client closes or the server is
// stopped.
CFakePop3Server& CFakePop3Server::Flood(std::string piece, std::size_t totalBytes) {
    m_arrSteps.push_back({Kind::Flood, std::move(piece), 0, totalBytes});
    return *this;
}

CFakePop3Server& CFakePop3Server::Stall(int milliseconds) {
    m_arrSteps.push_back({Kind::Stall, std::string(), milliseconds});
    return *this;
}

// The action runs on the server's thread, between the steps around it, so whatever it shares with
// the test needs its own synchronisation.
CFakePop3Server& CFakePop3Server::Call(std::function<void()> action) {
    m_arrSteps.push_back({Kind::Call, std::string(), 0, 0, std::move(action)});
    return *this;
}

CFakePop3Server& CFakePop3Server::Close() {
    m_arrSteps.push_back({Kind::Close, std::string(), 0});
    return *this;
}

bool CFakePop3Server::Start(std::string& error, const std::string& host) {
    // Created before the thread starts, because its polls watch the read end. When a later step of
    // Start fails, the destructor closes what was opened.
    if (::pipe2(m_arrStopPipe, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        length = sizeof *v6;
    } else {
        error = "not a numeric address: " + host;
        return false;
    }
    m_nListen = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is still 0 from the zeroed address, so the kernel picks a free one and getsockname
    // reads it back.
    if (m_nListen < 0 || ::bind(m_nListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_nListen, 4) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot listen on " + host;
        return false;
    }
    m_nPort = ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    m_thread = std::thread([this] { Run(); });
    return true;
}

// A client that stays connected after the script holds this up until the final read in Run times
// out, so close the client first.
bool CFakePop3Server::Finish() {
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strFailure.empty();
}

std::string CFakePop3Server::Written() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strWritten;
}

void CFakePop3Server::Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the first failure is kept; later ones are usually its consequences.
    if (m_strFailure.empty())
        m_strFailure = why;
}

void CFakePop3Server::Run() {
    if (!AcceptClient()) {
        Fail("no client connected");
        return;
    }
    for (const SStep& step : m_arrSteps) {
        if (!RunStep(step))
            break;
    }
    // The rest of what the client says, up to its close.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    // Skipped after a Close step, which leaves m_nClient at -1. Reading to the end also matters
    // for the close below: closing a socket with unread input can reset the connection and lose
    // replies still on their way.
    while (m_nClient >= 0 && !m_bClientClosed && MillisecondsLeft(deadline) > 0 &&
           ReadSome(MillisecondsLeft(deadline))) {
    }
    if (m_nClient >= 0)
        ::close(m_nClient);
    m_nClient = -1;
}

bool CFakePop3Server::AcceptClient() {
    // A stop request also ends this wait, and then counts as no client.
    pollfd waiters[2] = {{m_nListen, POLLIN, 0}, {m_arrStopPipe[0], POLLIN, 0}};
    if (::poll(waiters, 2, kPatienceMs) <= 0 || !(waiters[0].revents & POLLIN))
        return false;
    m_nClient = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_nClient < 0)
        return false;
    // Each step's bytes leave at once, so that a script's splits and pauses
    // are what the client sees.
    const int on = 1;
    ::setsockopt(m_nClient, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// False ends the script, whether through a failure, a Close or a client that left during a flood.
bool CFakePop3Server::RunStep(const SStep& step) {
    switch (step.kind) {
    case Kind::Expect:
        return ExpectLine(step.text);
    case Kind::Send:
        return SendBytes(step.text.data(), step.text.size());
    case Kind::Trickle:
        for (char c : step.text) {
            // The pause follows each byte, the last one included: 3 bytes at 100 ms take about 300
            // ms.
            if (!SendBytes(&c, 1) || !Pause(step.ms))
                return false;
        }
        return true;
    case Kind::Stall:
        return Pause(step.ms);
    case Kind::Flood:
        return FloodBytes(step.text, step.bytes);
    case Kind::Close:
        ::close(m_nClient);
        m_nClient = -1;
        return false;
    case Kind::Call:
        step.action();
        return true;
    }
    return false;
}

bool CFakePop3Server::SendBytes(const char* data, std::size_t length) {
    while (length > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error instead of a SIGPIPE that would kill the test process.
        const ssize_t sent = ::send(m_nClient, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            Fail("send failed");
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool CFakePop3Server::FloodBytes(const std::string& piece, std::size_t totalBytes) {
    std::size_t sent = 0;
    std::size_t offset = 0;
    while (!piece.empty() && (totalBytes == 0 || sent < totalBytes)) {
        pollfd waiters[2] = {{m_nClient, POLLOUT, 0}, {m_arrStopPipe[0], POLLIN, 0}};
        // A stop, or a client that takes nothing for the whole wait, ends the script without
        // recording a failure.
        if (::poll(waiters, 2, kPatienceMs) <= 0 || (waiters[1].revents & POLLIN))
            return false;
        // What the client says meanwhile is recorded, and its close seen.
        while (ReadSome(0) && !m_bClientClosed) {
            // ReadSome(0) also returns true when nothing was waiting, so this check is what ends
            // the loop.
            pollfd readable{m_nClient, POLLIN, 0};
            if (::poll(&readable, 1, 0) <= 0)
                break;
        }
        if (m_bClientClosed)
            return false;
        // With a piece of 4 bytes and a total of 10, full sends are 4, 4 and 2 bytes. If a send
        // takes only 3, offset becomes 3 and the next one carries the remaining byte, so the
        // repetition stays seamless.
        std::size_t length = piece.size() - offset;
        if (totalBytes != 0)
            length = std::min(length, totalBytes - sent);
        const ssize_t n = ::send(m_nClient, piece.data() + offset, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The client hung up on the flood: that is its answer, not a fault.
            m_bClientClosed = true;
            return false;
        }
        sent += static_cast<std::size_t>(n);
        offset = (offset + static_cast<std::size_t>(n)) % piece.size();
    }
    return true;
}

bool CFakePop3Server::ExpectLine(const std::string& line) {
    // One deadline for the whole line, so a client sending it in small bits gains no extra time.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        std::string got;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Buffered text is searched before reading, as one read may bring several lines. From
            // "STAT\r\nLIST\r\n", end is 4, six bytes are taken and "LIST\r\n" stays for the next
            // Expect.
            const std::size_t end = m_strPending.find("\r\n");
            if (end != std::string::npos) {
                got = m_strPending.substr(0, end + 2);
                m_strPending.erase(0, end + 2);
            }
        }
        // The CR LF is kept in got, so even a blank line is not mistaken for no line.
        if (!got.empty()) {
            if (got == line)
                return true;
            Fail("expected \"" + Printable(line) + "\", got \"" + Printable(got) + "\"");
            return false;
        }
        if (MillisecondsLeft(deadline) == 0 || !ReadSome(MillisecondsLeft(deadline))) {
            std::string pending;
            {
                // Copied in a scope of its own because Fail locks the same mutex and would
                // deadlock if it were still held.
                std::lock_guard<std::mutex> lock(m_mutex);
                pending = m_strPending;
            }
            Fail("expected \"" + Printable(line) + "\", got only \"" + Printable(pending) + "\"");
            return false;
        }
    }
}

// Waits by reading, so that what the client sends meanwhile is recorded. It returns true even when
// cut short, leaving the next step to find out that the client has gone.
bool CFakePop3Server::Pause(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (MillisecondsLeft(deadline) > 0) {
        // A client that has gone has nothing more to wait for.
        if (!ReadSome(MillisecondsLeft(deadline)) && (m_bClientClosed || m_nClient < 0))
            break;
    }
    return true;
}

// True means the connection is still usable, not that data came: a timeout or an interrupted poll
// returns true as well. Callers therefore keep their own deadline.
bool CFakePop3Server::ReadSome(int ms) {
    if (m_nClient < 0 || m_bClientClosed)
        return false;
    pollfd waiters[2] = {{m_nClient, POLLIN, 0}, {m_arrStopPipe[0], POLLIN, 0}};
    const int ready = ::poll(waiters, 2, ms);
    if (ready < 0)
        return errno == EINTR;
    if (waiters[1].revents & POLLIN) {
        // A stop is treated as the client's close, which ends every loop that reads.
        m_bClientClosed = true;
        return false;
    }
    if (ready == 0)
        return true;
    char buffer[4096];
    const ssize_t got = ::recv(m_nClient, buffer, sizeof buffer, 0);
    if (got <= 0) {
        m_bClientClosed = true;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same bytes go to both: m_strWritten keeps the full record, while ExpectLine removes
    // lines from m_strPending.
    m_strWritten.append(buffer, static_cast<std::size_t>(got));
    m_strPending.append(buffer, static_cast<std::size_t>(got));
    return true;
}
