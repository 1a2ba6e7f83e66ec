#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/CDialer.h"

// The system's network connections as a test scripts them: whether a
// dial-up library is there, which connections exist, whether a dial succeeds
// (and with which error), and how long it takes. Every Dial and HangUp is
// recorded in m_arrCalls ("Dial Modem", "HangUp Modem").
//
// By default it is a machine with one connection, "Modem", that comes up
// at once when dialled and goes down when hung up.
class CScriptedDialer : public CDialer {
public:
    // A machine without NetworkManager: no dial-up library, no connections,
    // every dial fails.
    static CScriptedDialer WithoutNetworkManager();

    bool Available() const override { return m_bAvailable; }
    std::vector<std::string> Entries() override { return m_arrEntries; }
    // Waits m_nDialSlices slices of m_nSliceMs, calling the wait hook (as the
    // real dialer does) and then m_afterSlice after each; then fails with
    // m_strDialError or brings the connection up.
    bool Dial(const std::string& entry, std::string& error) override;
    void HangUp(const std::string& entry) override;
    // The dialled connection while it is up (m_bUp); none otherwise.
    std::vector<std::string> ActiveConnections() override;

    bool m_bAvailable = true;
    std::vector<std::string> m_arrEntries = {"Modem"};
    bool m_bDialSucceeds = true;
    std::string m_strDialError = "No carrier";
    // False: a dial succeeds but the connection never shows among the
    // active ones (the system is slow to list it).
    bool m_bDialBringsUp = true;
    int m_nDialSlices = 0;
    int m_nSliceMs = 20;
    std::function<void()> m_afterSlice;

    bool m_bUp = false;
    std::string m_strUpEntry = "Modem";
    std::vector<std::string> m_arrCalls;
};
