#pragma once

#include <string>
#include <vector>

// The system's network connections, as the dial rules use them. The program
// uses NetworkManager (CNmcliDialer); tests put a fake nmcli first on PATH or
// use a double of this interface.
class CDialer {
public:
    virtual ~CDialer() = default;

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
};
