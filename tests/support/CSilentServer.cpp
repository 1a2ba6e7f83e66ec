/*
 * Binds a loopback TCP socket and listens on it without ever accepting, so clients can connect but
 * get no answer.
 */
#include "CSilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CSilentServer::CSilentServer() {
    m_nSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed sin_port makes bind pick a free port, so getsockname must come after it to learn
    // the number.
    if (::bind(m_nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_nSocket, 4) != 0 ||
        ::getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_nPort = ntohs(address.sin_port);
}

CSilentServer::~CSilentServer() {
    if (m_nSocket >= 0)
        ::close(m_nSocket);
}
