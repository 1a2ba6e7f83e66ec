/*
 * Runs a Python authorisation server as a child process for tests and talks to it over plain HTTP
 * on the loopback address. Start makes a temporary folder, launches the script and waits for a
 * port number in a file there; Request uses that port, and the token and statistics methods are
 * built on Request. The user, lifetime and client id are read in Start, so they must be set before
 * it. Stop ends the child and removes the folder; Start calls it first, and so does the
 * destructor.
 */
#include "CAuthorisationServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#ifndef TARNWICK_AUTH_SERVER_SCRIPT
#error "TARNWICK_AUTH_SERVER_SCRIPT names authorisation_server.py"
#endif

CAuthorisationServer::~CAuthorisationServer() {
    Stop();
}

bool CAuthorisationServer::Start(std::string& error) {
    Stop();
    char folder[] = "/tmp/tarnwick-auth-XXXXXX";
    if (!::mkdtemp(folder)) {
        error = "cannot make a temporary folder";
        return false;
    }
    m_strFolder = folder;
    const std::string portFile = m_strFolder + "/port";
    int input[2];
    // Close-on-exec keeps the child from holding the write end, so closing it in the parent gives
    // the child end of input. The copy made by dup2 does not carry the flag and stays open as
    // standard input.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        return false;
    }
    std::vector<std::string> words = {
        "python3",    TARNWICK_AUTH_SERVER_SCRIPT, "--port-file", portFile, "--user", m_strUser,
        "--lifetime", std::to_string(m_nLifetime)};
    if (!m_strClientId.empty()) {
        words.push_back("--client-id");
        words.push_back(m_strClientId);
    }
    // The pointers lead into words, which must not be changed between here and the exec.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::execvp("python3", argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    if (pid < 0) {
        ::close(input[1]);
        error = "cannot start python3";
        return false;
    }
    m_nPid = pid;
    m_nStdin = input[1];
    // 200 rounds of 50 ms make up the 10 s named in the error. A port file that is missing or
    // still empty fails the read and leads to another round.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(portFile);
        if (in >> m_nPort && m_nPort > 0)
            return true;
        int status = 0;
        // The child has been reaped at this point, so its number is dropped; otherwise Stop would
        // signal a process id that may since belong to another process.
        if (::waitpid(m_nPid, &status, WNOHANG) == m_nPid) {
            m_nPid = -1;
            error = "the authorisation server ended at once";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "the authorisation server did not start within 10 s";
    Stop();
    return false;
}

// Can be called repeatedly, as the fields are reset after use. The folder goes last, when waitpid
// has returned and the child can no longer write there.
void CAuthorisationServer::Stop() {
    if (m_nStdin >= 0)
        ::close(m_nStdin);
    m_nStdin = -1;
    if (m_nPid > 0) {
        ::kill(m_nPid, SIGTERM);
        ::waitpid(m_nPid, nullptr, 0);
    }
    m_nPid = -1;
    if (!m_strFolder.empty()) {
        // With an error code remove_all does not throw on a file system error, which matters
        // because the destructor comes through here.
        std::error_code ignored;
        std::filesystem::remove_all(m_strFolder, ignored);
    }
    m_strFolder.clear();
}

std::string CAuthorisationServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

// Returns the HTTP status, or 0 when no usable reply came; body is then empty and headers
// untouched. The end of the connection marks the end of the reply, so the code reads no length
// from it.
int CAuthorisationServer::Request(const std::string& method, const std::string& path,
                                  const std::string& form, std::string& body,
                                  std::string* headers) const {
    body.clear();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_nPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return 0;
    }
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(form.size()) + "\r\n";
    request += "\r\n" + form;
    // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE could end the
    // test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return 0;
    }
    std::string reply;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    const std::size_t headerEnd = reply.find("\r\n\r\n");
    if (reply.compare(0, 5, "HTTP/") != 0 || headerEnd == std::string::npos)
        return 0;
    body = reply.substr(headerEnd + 4);
    if (headers)
        *headers = reply.substr(0, headerEnd + 2);
    // In "HTTP/1.0 200 OK" the first blank is at 8, so the number is read from 9 and gives 200.
    return std::atoi(reply.c_str() + reply.find(' ') + 1);
}

// A plain text search that takes the first quoted occurrence of the key. From {"a": "x", "n": 3}
// it gives x for a, without the quotes, and 3 for n, cut at the comma or brace. An absent key and
// an empty string both give an empty result.
std::string CAuthorisationServer::JsonValue(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\"");
    if (at == std::string::npos)
        return {};
    std::size_t pos = json.find(':', at);
    if (pos == std::string::npos)
        return {};
    pos = json.find_first_not_of(" ", pos + 1);
    if (pos == std::string::npos)
        return {};
    if (json[pos] == '"') {
        const std::size_t end = json.find('"', pos + 1);
        return end == std::string::npos ? std::string() : json.substr(pos + 1, end - pos - 1);
    }
    const std::size_t end = json.find_first_of(",}", pos);
    return json.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string CAuthorisationServer::IssueToken(const std::string& user) const {
    std::string body;
    if (Request("POST", "/control/issue", "user=" + user, body) != 200)
        return {};
    return JsonValue(body, "access_token");
}

bool CAuthorisationServer::ExpireAccessTokens() const {
    std::string body;
    return Request("POST", "/control/expire", "", body) == 200;
}

bool CAuthorisationServer::RevokeRefreshTokens() const {
    std::string body;
    return Request("POST", "/control/revoke", "", body) == 200;
}

int CAuthorisationServer::Stat(const std::string& name) const {
    std::string body;
    if (Request("GET", "/control/stats", "", body) != 200)
        return -1;
    const std::string value = JsonValue(body, name);
    // The -1 marks a failed request or an absent name, which keeps 0 free as a real count.
    return value.empty() ? -1 : std::atoi(value.c_str());
}
