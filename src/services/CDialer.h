#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One active connection as the connection monitor sees it: activating
// connections are present but not yet connected.
struct CActiveConnection {
    std::string strName;
    bool bConnected = true;

    bool operator==(const CActiveConnection&) const = default;
};

// The system's network connections, as the dial rules use them. The program
// uses NetworkManager (CNmcliDialer); tests put a fake nmcli first on PATH or
// use a double of this interface.
class CDialer {
public:
    // Called between short slices while Dial or HangUp waits for the system,
    // so that the caller can keep a window alive; false from it cancels a
    // dial (a hang-up always runs to its end).
    using WaitHook = std::function<bool()>;

    virtual ~CDialer() = default;

    void SetWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }
    const WaitHook& GetWaitHook() const { return m_waitHook; }

    // False when the dial-up library is missing (no nmcli on PATH).
    virtual bool Available() const = 0;
    // The connection names the user can choose from.
    virtual std::vector<std::string> Entries() = 0;
    // Brings the named connection up and returns when it is up or has failed;
    // on failure `error` holds the system's text (at most 256 bytes).
    virtual bool Dial(const std::string& entry, std::string& error) = 0;
    // Takes the named connection down.
    virtual void HangUp(const std::string& entry) = 0;
    // Names of the connections that are active now.
    virtual std::vector<std::string> ActiveConnections() = 0;
    // The active connections with their state; by default every active
    // connection counts as connected.
    virtual std::vector<CActiveConnection> ActiveConnectionStates() {
        std::vector<CActiveConnection> states;
        for (std::string& name : ActiveConnections())
            states.push_back({std::move(name), true});
        return states;
    }

private:
    WaitHook m_waitHook;
};
