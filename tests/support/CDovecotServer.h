#pragma once

#include <ctime>
#include <string>
#include <vector>

// A real Dovecot POP3 server for tests, private to one test process.
//
// Everything lives in one new temporary folder: the configuration, base_dir,
// the log, a passwd-file of test users and one maildir per user. The server
// listens on 127.0.0.1 at a free high port (found by binding port 0; a clash
// with another process is retried with a new port) and greets with a token of
// its own, so Start knows it talks to this server and no other.
//
// The master runs in the foreground as a child of the test process, in a
// process group of its own, and is told to stop when the thread that started
// it ends (so a crashed test leaves no server behind): start it from a thread
// that outlives it, as the test's main thread does.
//
// It runs as root (CI) and as a normal user. As root, the login processes run
// as nobody and mail is accessed as nobody and its group, who own the mail
// tree. Failed logins are not delayed, and wrong passwords are still refused
// with "-ERR [AUTH] Authentication failed.". Plain-text login without TLS,
// unless EnableTls asks for TLS.
//
// Users and messages may be added while the server runs: Dovecot re-reads the
// passwd-file when it changes and scans the maildir at every login. Adding or
// changing a user while the server runs takes up to 2 s (the server notices a
// changed passwd-file only once a second); before Start it is immediate.
// Messages are numbered in the order they were delivered.
//
// Typical use:
//     CDovecotServer server;
//     std::string error;
//     ASSERT_TRUE(server.Start(error)) << error;   // fail, never skip
//     ASSERT_TRUE(server.AddUser("alice", "secret"));
//     ASSERT_TRUE(server.Deliver("alice", "From: a@b\r\nSubject: s\r\n\r\nbody\r\n"));
//     connection.Login(server.Host(), "alice", "secret", server.Port());
class CDovecotServer {
public:
    CDovecotServer();
    // Stops the server and removes the temporary folder.
    ~CDovecotServer();
    CDovecotServer(const CDovecotServer&) = delete;
    CDovecotServer& operator=(const CDovecotServer&) = delete;

    // Starts the server (stopping a running one first) and waits until it
    // greets. On failure `error` says why, with the end of Dovecot's log.
    bool Start(std::string& error);
    // Sends SIGTERM to the master and its processes and waits up to about
    // 3 s for the master to exit (then SIGKILL). Users and mail stay for a later Start.
    void Stop();
    bool IsRunning() const { return m_nMasterPid > 0; }

    // Before Start: TLS with this certificate and key (ssl = required):
    // STLS on Port(), TLS from the first byte on TlsPort(). Dovecot still
    // takes plain-text logins from 127.0.0.1, which it counts as secure.
    void EnableTls(const std::string& certificateFile, const std::string& keyFile);
    // Before Start: bearer tokens (XOAUTH2, OAUTHBEARER) besides PLAIN,
    // checked by posting them to `introspectionUrl` (CAuthorisationServer's
    // IntrospectionUrl); the user a token names must also be added with
    // AddUser, whose password then only serves PLAIN and USER/PASS.
    void EnableOAuth2(const std::string& introspectionUrl) {
        m_strIntrospection = introspectionUrl;
    }
    // The POP3S port; 0 without TLS.
    int TlsPort() const { return m_nTlsPort; }

    const std::string& Host() const { return m_strHost; }
    // The listening port; 0 before the first successful Start.
    int Port() const { return m_nPort; }

    // Adds a user with an empty maildir, or changes the password of one.
    // False when the name or password cannot be stored (empty name; ':', '/',
    // CR, LF or NUL in either; a name starting with a dot) or a file cannot
    // be written.
    bool AddUser(const std::string& user, const std::string& password);
    // Puts one message into the user's maildir, as a delivery agent would.
    // CR LF or LF line ends are accepted; the file keeps LF, as maildir
    // expects, and the server sends it with CR LF. False for an unknown user
    // or a write failure.
    bool Deliver(const std::string& user, const std::string& message);
    bool DeliverAll(const std::string& user, const std::vector<std::string>& messages);
    // Messages now in the user's maildir; -1 for an unknown user.
    int MessageCount(const std::string& user) const;

    // Dovecot's log so far, for failure messages.
    std::string Log() const;
    // Waits up to `timeoutMs` until the log holds `text` at least `count`
    // times (the server writes its log a moment after the event); true when
    // it does.
    bool WaitForLog(const std::string& text, int count, int timeoutMs = 5000) const;
    const std::string& Root() const { return m_strRoot; }

private:
    std::string ConfigPath() const { return m_strRoot + "/dovecot.conf"; }
    std::string BaseDir() const { return m_strRoot + "/run"; }
    std::string LogPath() const { return m_strRoot + "/dovecot.log"; }
    std::string PasswdPath() const { return m_strRoot + "/passwd"; }
    std::string OAuth2ConfigPath() const { return m_strRoot + "/oauth2.conf.ext"; }
    std::string MailDir(const std::string& user) const;

    bool StartOnce(int port, int tlsPort, bool& portTaken, std::string& error);
    bool WriteConfig(int port, int tlsPort, std::string& error) const;
    bool WritePasswd();
    bool WaitForGreeting(int port);
    // Whether the master (our child) has exited; reaps it when it has.
    bool HasExited(int pid);
    // As root, hands a created file or folder to the mail user.
    void GiveToMailUser(const std::string& path) const;
    std::string LogTail() const;

    std::string m_strRoot;
    std::string m_strHost = "127.0.0.1";
    std::string m_strToken;
    int m_nPort = 0;
    int m_nTlsPort = 0;
    std::string m_strCertificate;
    std::string m_strKey;
    std::string m_strIntrospection;
    int m_nMasterPid = 0;
    bool m_bExited = false;
    int m_nDelivered = 0;
    std::time_t m_tPasswdWritten = 0;
    bool m_bRoot = false;
    // The account the server's processes and the mail run as.
    std::string m_strRunUser;
    std::string m_strRunGroup;
    int m_nRunUid = -1;
    int m_nRunGid = -1;
    std::vector<std::pair<std::string, std::string>> m_arrUsers;
};
