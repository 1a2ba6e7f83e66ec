#pragma once

#include <atomic>
#include <string>
#include <thread>

// A loopback TCP relay that holds every byte for a fixed time in each
// direction, keeping order: a stand-in for a slow network link between a
// client and a local server. With a delay of d milliseconds each way, every
// command/reply exchange costs at least 2d.
//
// It listens on 127.0.0.1 at a port the system picks and relays any number of
// connections, one after another or at once, each to `targetHost`:`targetPort`.
// A close on either side is passed on after the delay too.
//
//     CDelayProxy proxy;
//     ASSERT_TRUE(proxy.Start(server.Host(), server.Port(), 25, error)) << error;
//     pop3.Login("127.0.0.1", user, password, proxy.Port());
class CDelayProxy {
public:
    CDelayProxy() = default;
    // Stops relaying and closes every socket.
    ~CDelayProxy();
    CDelayProxy(const CDelayProxy&) = delete;
    CDelayProxy& operator=(const CDelayProxy&) = delete;

    bool Start(const std::string& targetHost, int targetPort, int delayMsEachWay,
               std::string& error);
    void Stop();
    int Port() const { return m_nPort; }

private:
    void AcceptLoop();

    std::string m_strTargetHost;
    int m_nTargetPort = 0;
    int m_nDelayMs = 0;
    int m_nListen = -1;
    int m_nPort = 0;
    int m_arrStopPipe[2] = {-1, -1};
    std::atomic<int> m_nRunning{0};
    std::thread m_thread;
};
