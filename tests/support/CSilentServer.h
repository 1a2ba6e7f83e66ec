#pragma once

// A server on 127.0.0.1 that takes connections (the kernel's backlog does)
// and never says a word: for waits that only a timeout or a cancel can end.
class CSilentServer {
public:
    CSilentServer();
    ~CSilentServer();
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;

    // The port it listens on; 0 when no socket could be set up.
    int Port() const { return m_nPort; }

private:
    int m_nSocket = -1;
    int m_nPort = 0;
};
