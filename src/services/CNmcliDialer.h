#pragma once

#include <string>
#include <vector>

#include "CDialer.h"

// The dialer on NetworkManager: every operation runs nmcli with an argument
// vector (never a shell), found on PATH at the time of the call, with its
// output captured and a bounded wait; a call that takes too long is killed
// with everything it started. Connection names are NetworkManager connection
// names.
class CNmcliDialer : public CDialer {
public:
    // nmcli waits up to 90 s for a connection to come up and 10 s for one to
    // go down; the bounds lie above that. Queries run every second from the
    // monitor and must not hold the program for long.
    static constexpr int kDefaultDialTimeoutMs = 120000;
    static constexpr int kDefaultHangUpTimeoutMs = 30000;
    static constexpr int kDefaultQueryTimeoutMs = 5000;
    // The longest failure text handed on.
    static constexpr std::size_t kMaxErrorText = 256;

    bool Available() const override;
    // `nmcli -t -f NAME connection show`; empty when nmcli fails.
    std::vector<std::string> Entries() override;
    // `nmcli connection up id NAME`; on failure `error` is the first line of
    // nmcli's own message, or a local text when nmcli could not run.
    bool Dial(const std::string& entry, std::string& error) override;
    // `nmcli connection down id NAME`; failures are ignored.
    void HangUp(const std::string& entry) override;
    std::vector<std::string> ActiveConnections() override;
    // `nmcli -t -f NAME,TYPE,STATE connection show --active`, without the
    // loopback connection (it is no way out of the machine); only "activated"
    // counts as connected.
    std::vector<CActiveConnection> ActiveConnectionStates() override;

    // Bounds for the dial, the hang-up and every other call, in milliseconds.
    void SetTimeouts(int dialMs, int hangUpMs, int queryMs);

    // One line of nmcli's terse output split into its fields at unescaped
    // ':', with nmcli's escaping ("\:" and "\\") undone.
    static std::vector<std::string> SplitTerseLine(const std::string& line);
    // nmcli's terse escaping undone in a one-field line.
    static std::string UnescapeTerse(const std::string& text);

private:
    int m_nDialTimeoutMs = kDefaultDialTimeoutMs;
    int m_nHangUpTimeoutMs = kDefaultHangUpTimeoutMs;
    int m_nQueryTimeoutMs = kDefaultQueryTimeoutMs;
};
