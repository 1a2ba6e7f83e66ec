#pragma once

#include <mutex>
#include <string>
#include <thread>

// A TCP relay between the client under test and a real server, recording the
// bytes of both directions exactly as they cross the wire, so that a test can
// look for what must never be sent in the clear.
//
// It listens on 127.0.0.1 at a port the system picks, takes one connection,
// connects it to the target port on 127.0.0.1 and passes bytes both ways
// until either side closes or the relay stops. InjectAfter plays a man in
// the middle: the first time the server's bytes so far contain `marker`,
// `extra` goes to the client in the same write as the chunk that completed it.
class CWireRelay {
public:
    CWireRelay() = default;
    ~CWireRelay();
    CWireRelay(const CWireRelay&) = delete;
    CWireRelay& operator=(const CWireRelay&) = delete;

    void InjectAfter(std::string marker, std::string extra);
    bool Start(int targetPort, std::string& error);
    int Port() const { return m_nPort; }
    // Stops passing bytes on and closes every socket.
    void Stop();

    std::string FromClient() const;
    std::string FromServer() const;

private:
    void Run();
    // Passes what `from` has to `to`; false when `from` closed or failed.
    bool Pass(int from, int to, bool fromClient);

    int m_nListen = -1;
    int m_nPort = 0;
    int m_nTarget = 0;
    int m_arrStopPipe[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_strFromClient;
    std::string m_strFromServer;
    std::string m_strMarker;
    std::string m_strExtra;
    bool m_bInjected = false;
};
