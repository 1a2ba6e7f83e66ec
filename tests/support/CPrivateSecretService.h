#pragma once

#include <string>

// A session bus of the test's own with a real gnome-keyring-daemon on it,
// unlocked, its keyrings in the test's temporary home: the desktop's Secret
// Service for a test. The bus has no service folders, so nothing is started
// on demand: without StartKeyring no Secret Service answers at all.
//
// Start sets DBUS_SESSION_BUS_ADDRESS for the test process, so it must run
// before anything in the process talks to the session bus.
class CPrivateSecretService {
public:
    CPrivateSecretService() = default;
    ~CPrivateSecretService();
    CPrivateSecretService(const CPrivateSecretService&) = delete;
    CPrivateSecretService& operator=(const CPrivateSecretService&) = delete;

    // Starts the bus; false with a reason.
    bool StartBus(std::string& error);
    // Starts gnome-keyring-daemon (unlocked with a fixed test password) and
    // waits until org.freedesktop.secrets is on the bus.
    bool StartKeyring(std::string& error);
    // Stops the daemon; its keyring files stay for the next StartKeyring.
    void StopKeyring();
    void Stop();

    // Runs a command with the bus in its environment; its standard output.
    static std::string Output(const std::string& command);

private:
    std::string m_strFolder;
    int m_nBusPid = -1;
    int m_nKeyringPid = -1;
};
