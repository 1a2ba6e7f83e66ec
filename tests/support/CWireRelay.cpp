/*
 * Relays one connection on a background thread. Start opens the listening socket and the stop
 * pipe, then launches Run, which accepts the client, connects to the target and calls Pass for
 * whichever side has data. The mutex guards the two records, which tests may read while bytes
 * still flow. Stop wakes the thread through the pipe and joins it.
 */
#include "CWireRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        // send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The caller owns the returned descriptor; -1 means no connection.
int ConnectLocal(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

CWireRelay::~CWireRelay() {
    Stop();
}

// Call before Start: the relay thread reads both strings, and they are set here without the lock.
void CWireRelay::InjectAfter(std::string marker, std::string extra) {
    m_strMarker = std::move(marker);
    m_strExtra = std::move(extra);
}

bool CWireRelay::Start(int targetPort, std::string& error) {
    m_nTarget = targetPort;
    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_nListen < 0 || ::bind(m_nListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_nListen, 4) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_arrStopPipe, O_CLOEXEC) != 0) {
        error = "the relay cannot listen on 127.0.0.1";
        return false;
    }
    m_nPort = ntohs(address.sin_port);
    // Started last, once everything Run reads is in place.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CWireRelay::Stop() {
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_arrStopPipe[1], &stop, 1);
        // Join before closing, because the thread still polls these descriptors. Setting them to
        // -1 afterwards lets the destructor call Stop again without closing anything twice.
        m_thread.join();
    }
    for (int* fd : {&m_nListen, &m_arrStopPipe[0], &m_arrStopPipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void CWireRelay::Run() {
    pollfd waiting[2] = {{m_nListen, POLLIN, 0}, {m_arrStopPipe[0], POLLIN, 0}};
    // Gives up after 30 seconds without a client, or when only the stop pipe is ready.
    if (::poll(waiting, 2, 30000) <= 0 || !(waiting[0].revents & POLLIN))
        return;
    const int client = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = client >= 0 ? ConnectLocal(m_nTarget) : -1;
    for (bool open = server >= 0; open;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_arrStopPipe[0], POLLIN, 0}};
        if (::poll(fds, 3, 30000) <= 0 || fds[2].revents)
            break;
        // Any event counts, not just POLLIN: after a hangup or error, recv in Pass reports the
        // end. One side ending ends both directions.
        if (fds[0].revents)
            open = Pass(client, server, true);
        if (open && fds[1].revents)
            open = Pass(server, client, false);
    }
    if (client >= 0)
        ::close(client);
    if (server >= 0)
        ::close(server);
}

bool CWireRelay::Pass(int from, int to, bool fromClient) {
    char buffer[16384];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    std::string chunk(buffer, static_cast<std::size_t>(got));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string& record = fromClient ? m_strFromClient : m_strFromServer;
        record += chunk;
        // Searches the whole record, not the chunk, so a marker split over two reads is still
        // found. The extra bytes join the chunk after recording, so FromServer shows only what the
        // server sent.
        if (!fromClient && !m_bInjected && !m_strMarker.empty() &&
            record.find(m_strMarker) != std::string::npos) {
            m_bInjected = true;
            chunk += m_strExtra;
        }
    }
    // Sends after the lock is released, so a slow receiver does not block FromClient or
    // FromServer.
    return SendAll(to, chunk.data(), chunk.size());
}

std::string CWireRelay::FromClient() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strFromClient;
}

std::string CWireRelay::FromServer() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strFromServer;
}
