#include "CDovecotServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CTestFiles.h"
#include "CTestHome.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kDovecot = "/usr/sbin/dovecot";
constexpr int kStartAttempts = 8;

// A port nobody listens on right now, from the kernel's ephemeral range.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Storable(const std::string& field) {
    return field.find_first_of(std::string(":/\r\n\0", 5)) == std::string::npos;
}

// Maildir files use LF line ends; the server adds the CR when it sends.
std::string ToLf(const std::string& message) {
    std::string text;
    text.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
            continue;
        text += message[i];
    }
    return text;
}

// Reads the first line the server sends on a new connection, or "".
std::string Greeting(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    std::string line;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        char buffer[256];
        pollfd waiter{fd, POLLIN, 0};
        while (line.find('\n') == std::string::npos && Clock::now() < deadline &&
               ::poll(&waiter, 1, 100) >= 0) {
            if (!(waiter.revents & POLLIN))
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return line;
}

// Waits until the wall clock has left the given second.
void WaitForNextSecond(std::time_t second) {
    while (std::time(nullptr) <= second)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

CDovecotServer::CDovecotServer() {
    // As root the folder must be reachable by the unprivileged mail user, so
    // it goes under /tmp whatever TMPDIR says. Kept short: Dovecot's UNIX
    // sockets live under base_dir and their paths are limited to about 100
    // bytes.
    const char* base = ::geteuid() == 0 ? nullptr : std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/twdc-XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_strRoot = pattern;
    // The unprivileged processes must reach the mail tree and the passwd-file.
    ::chmod(m_strRoot.c_str(), 0755);
    fs::create_directories(m_strRoot + "/mail");
    m_bRoot = ::geteuid() == 0;
    const passwd* account = m_bRoot ? ::getpwnam("nobody") : ::getpwuid(::geteuid());
    if (account) {
        m_strRunUser = account->pw_name;
        m_nRunUid = static_cast<int>(account->pw_uid);
        m_nRunGid = static_cast<int>(m_bRoot ? account->pw_gid : ::getegid());
        if (const group* g = ::getgrgid(static_cast<gid_t>(m_nRunGid)))
            m_strRunGroup = g->gr_name;
    }
    GiveToMailUser(m_strRoot + "/mail");
    std::random_device random;
    m_strToken = "Tarnwick test server " + std::to_string(random()) + std::to_string(random());
}

CDovecotServer::~CDovecotServer() {
    Stop();
    if (!m_strRoot.empty() && !std::getenv("TARNWICK_KEEP_TEST_HOME"))
        CTestHome::RemoveTree(m_strRoot);
}

std::string CDovecotServer::MailDir(const std::string& user) const {
    return m_strRoot + "/mail/" + user + "/Maildir";
}

void CDovecotServer::GiveToMailUser(const std::string& path) const {
    if (m_bRoot && m_nRunUid >= 0) [[maybe_unused]]
        int ignored =
            ::chown(path.c_str(), static_cast<uid_t>(m_nRunUid), static_cast<gid_t>(m_nRunGid));
}

bool CDovecotServer::Start(std::string& error) {
    Stop();
    if (m_strRoot.empty() || m_strRunUser.empty() || m_strRunGroup.empty()) {
        error = "cannot prepare a folder and an account for Dovecot";
        return false;
    }
    if (::access(kDovecot, X_OK) != 0) {
        error = std::string(kDovecot) + " is not installed (dovecot-core, dovecot-pop3d)";
        return false;
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        bool portTaken = false;
        const int port = FreePort();
        int tlsPort = m_strCertificate.empty() ? 0 : FreePort();
        while (tlsPort == port && port != 0)
            tlsPort = FreePort();
        if (port == 0 || (!m_strCertificate.empty() && tlsPort == 0)) {
            error = "no free port on 127.0.0.1";
            return false;
        }
        if (StartOnce(port, tlsPort, portTaken, error))
            return true;
        if (!portTaken)
            return false;
    }
    error = "every port tried was taken: " + error;
    return false;
}

void CDovecotServer::EnableTls(const std::string& certificateFile, const std::string& keyFile) {
    m_strCertificate = certificateFile;
    m_strKey = keyFile;
}

bool CDovecotServer::StartOnce(int port, int tlsPort, bool& portTaken, std::string& error) {
    CTestHome::RemoveTree(BaseDir());
    if (!WriteConfig(port, tlsPort, error))
        return false;
    if (!WritePasswd()) {
        error = "cannot write " + PasswdPath();
        return false;
    }
    const std::string logStart = m_strRoot + "/start.log";
    const std::string config = ConfigPath();
    char* argv[] = {const_cast<char*>("dovecot"), const_cast<char*>("-F"), const_cast<char*>("-c"),
                    const_cast<char*>(config.c_str()), nullptr};
    const pid_t parent = ::getpid();
    // The master stays in the foreground as our child: it is reaped here, and
    // it goes when this process goes, even when a test crashes.
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot run dovecot: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        // A group of its own, so that Stop reaches every server process.
        ::setpgid(0, 0);
        const int out = ::open(logStart.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execv(kDovecot, argv);
        ::_exit(127);
    }
    // Also here, so that the group exists before Stop could signal it.
    ::setpgid(child, child);
    m_nMasterPid = child;
    m_nPort = port;
    m_nTlsPort = tlsPort;
    if (WaitForGreeting(port))
        return true;
    const bool exited = HasExited(child);
    Stop();
    const std::string output = CTestFiles::Read(logStart) + LogTail();
    portTaken = exited && output.find("Address already in use") != std::string::npos;
    error = (exited ? "dovecot did not start: "
                    : "dovecot does not greet on port " + std::to_string(port) + ": ") +
            output;
    return false;
}

bool CDovecotServer::WriteConfig(int port, int tlsPort, std::string& error) const {
    std::ostringstream c;
    c << "base_dir = " << BaseDir() << "\n"
      << "state_dir = " << m_strRoot << "/state\n"
      << "log_path = " << LogPath() << "\n"
      << "protocols = pop3\n"
      << "listen = " << m_strHost << "\n"
      << (m_strCertificate.empty() ? std::string("ssl = no\n")
                                   : "ssl = required\nssl_cert = <" + m_strCertificate +
                                         "\nssl_key = <" + m_strKey + "\n")
      << "disable_plaintext_auth = no\n"
      << (m_strIntrospection.empty() ? "auth_mechanisms = plain\n"
                                     : "auth_mechanisms = plain xoauth2 oauthbearer\n")
      << "login_greeting = " << m_strToken << "\n"
      << "default_login_user = " << m_strRunUser << "\n"
      << "default_internal_user = " << m_strRunUser << "\n"
      << "default_internal_group = " << m_strRunGroup << "\n"
      << "first_valid_uid = 1\n"
      << "first_valid_gid = 1\n"
      << "mail_location = maildir:~/Maildir\n";
    if (m_bRoot)
        c << "mail_uid = " << m_strRunUser << "\n"
          << "mail_gid = " << m_strRunGroup << "\n";
    // The first passdb only switches off the delay after a failed login; the
    // passwd-file still decides whether the password is right.
    c << "passdb {\n  driver = static\n  args = nopassword=y noauthenticate=y nodelay=yes\n}\n"
      << "passdb {\n  driver = passwd-file\n  args = " << PasswdPath()
      << (m_strIntrospection.empty() ? "" : "\n  mechanisms = plain") << "\n}\n";
    if (!m_strIntrospection.empty())
        c << "passdb {\n  driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = "
          << OAuth2ConfigPath() << "\n}\n";
    c << "userdb {\n  driver = passwd-file\n  args = " << PasswdPath() << "\n}\n"
      << "service pop3-login {\n  inet_listener pop3 {\n    address = " << m_strHost
      << "\n    port = " << port << "\n  }\n";
    if (tlsPort != 0)
        c << "  inet_listener pop3s {\n    address = " << m_strHost << "\n    port = " << tlsPort
          << "\n    ssl = yes\n  }\n";
    // Only root may chroot; as another user every process stays as it is.
    if (!m_bRoot)
        c << "  chroot =\n";
    c << "}\n";
    if (!m_bRoot)
        c << "service anvil {\n  chroot =\n}\n";
    if (!m_strIntrospection.empty() &&
        !CTestFiles::Write(OAuth2ConfigPath(),
                           "introspection_mode = post\nintrospection_url = " + m_strIntrospection +
                               "\nusername_attribute = username\n"
                               "active_attribute = active\nactive_value = true\n")) {
        error = "cannot write " + OAuth2ConfigPath();
        return false;
    }
    if (!CTestFiles::Write(ConfigPath(), c.str())) {
        error = "cannot write " + ConfigPath();
        return false;
    }
    return true;
}

bool CDovecotServer::WritePasswd() {
    // A running server looks at the file at most once a second, and knows a
    // change by its time stamp (in seconds) and size. So a change is written
    // in a second of its own, and the call returns only once that second is
    // over: from then on every login sees the change.
    if (IsRunning())
        WaitForNextSecond(m_tPasswdWritten);
    std::string text;
    // uid and gid stay empty: mail_uid and mail_gid (or the running user)
    // apply to every user.
    for (const auto& [user, password] : m_arrUsers)
        text += user + ":{PLAIN}" + password + "::::" + m_strRoot + "/mail/" + user + "::\n";
    // Replaced in one step, so the server never reads half a file.
    const std::string temp = PasswdPath() + ".new";
    if (!CTestFiles::Write(temp, text))
        return false;
    ::chmod(temp.c_str(), 0644);
    if (::rename(temp.c_str(), PasswdPath().c_str()) != 0)
        return false;
    m_tPasswdWritten = std::time(nullptr);
    if (IsRunning())
        WaitForNextSecond(m_tPasswdWritten);
    return true;
}

bool CDovecotServer::WaitForGreeting(int port) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && !HasExited(m_nMasterPid)) {
        if (Greeting(m_strHost, port).find(m_strToken) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void CDovecotServer::Stop() {
    if (m_nMasterPid <= 0)
        return;
    const pid_t pid = m_nMasterPid;
    m_nMasterPid = 0;
    m_bExited = false;
    // Stopping the master's whole group at once spares it a second of
    // waiting for its processes.
    ::kill(-pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool CDovecotServer::HasExited(int pid) {
    if (m_bExited)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    m_bExited = done == pid || (done < 0 && errno == ECHILD);
    return m_bExited;
}

bool CDovecotServer::AddUser(const std::string& user, const std::string& password) {
    if (m_strRoot.empty() || user.empty() || user[0] == '.' || !Storable(user) ||
        !Storable(password))
        return false;
    const std::string home = m_strRoot + "/mail/" + user;
    std::error_code failed;
    for (const char* sub : {"/new", "/cur", "/tmp"})
        fs::create_directories(MailDir(user) + sub, failed);
    if (failed)
        return false;
    for (const std::string& path : {home, MailDir(user), MailDir(user) + "/new",
                                    MailDir(user) + "/cur", MailDir(user) + "/tmp"})
        GiveToMailUser(path);
    bool known = false;
    for (auto& entry : m_arrUsers) {
        if (entry.first == user) {
            entry.second = password;
            known = true;
        }
    }
    if (!known)
        m_arrUsers.emplace_back(user, password);
    return WritePasswd();
}

bool CDovecotServer::Deliver(const std::string& user, const std::string& message) {
    bool known = false;
    for (const auto& entry : m_arrUsers)
        known = known || entry.first == user;
    if (!known)
        return false;
    // The leading number orders the files: the server numbers new messages
    // by the time stamp at the start of their names.
    char name[64];
    std::snprintf(name, sizeof name, "%010d.M%08dP%d.tarnwick", 1000000000 + m_nDelivered,
                  m_nDelivered, static_cast<int>(::getpid()));
    const std::string temp = MailDir(user) + "/tmp/" + name;
    if (!CTestFiles::Write(temp, ToLf(message)))
        return false;
    GiveToMailUser(temp);
    if (::rename(temp.c_str(), (MailDir(user) + "/new/" + name).c_str()) != 0)
        return false;
    ++m_nDelivered;
    return true;
}

bool CDovecotServer::DeliverAll(const std::string& user, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        if (!Deliver(user, message))
            return false;
    }
    return true;
}

int CDovecotServer::MessageCount(const std::string& user) const {
    if (user.empty() || user[0] == '.' || !Storable(user))
        return -1;
    int count = 0;
    std::error_code failed;
    for (const char* sub : {"/new", "/cur"}) {
        fs::directory_iterator it(MailDir(user) + sub, failed);
        if (failed)
            return -1;
        for (const fs::directory_entry& entry : it) {
            if (entry.path().filename().string()[0] != '.')
                ++count;
        }
    }
    return count;
}

std::string CDovecotServer::Log() const {
    return CTestFiles::Read(LogPath());
}

bool CDovecotServer::WaitForLog(const std::string& text, int count, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::string log = Log();
        int found = 0;
        for (std::size_t pos = log.find(text); pos != std::string::npos && found < count;
             pos = log.find(text, pos + text.size()))
            ++found;
        if (found >= count)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string CDovecotServer::LogTail() const {
    const std::string log = Log();
    return log.size() > 2000 ? log.substr(log.size() - 2000) : log;
}
