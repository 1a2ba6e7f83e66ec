/*
 * Plays a dial-up connection from fields the test sets: Dial and HangUp change the up state that
 * ActiveConnections reports, and no real network is touched.
 */
#include "CScriptedDialer.h"

#include <chrono>
#include <thread>

CScriptedDialer CScriptedDialer::WithoutNetworkManager() {
    CScriptedDialer dialer;
    dialer.m_bAvailable = false;
    dialer.m_arrEntries.clear();
    dialer.m_bDialSucceeds = false;
    dialer.m_strDialError = "no dial-up here";
    return dialer;
}

bool CScriptedDialer::Dial(const std::string& entry, std::string& error) {
    m_arrCalls.push_back("Dial " + entry);
    for (int i = 0; i < m_nDialSlices; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nSliceMs));
        if (const WaitHook& hook = GetWaitHook())
            hook();
        if (m_afterSlice)
            m_afterSlice();
    }
    // The outcome is read only after the slices, so m_afterSlice can still change it during the
    // dial.
    if (!m_bDialSucceeds) {
        error = m_strDialError;
        return false;
    }
    if (m_bDialBringsUp) {
        m_bUp = true;
        m_strUpEntry = entry;
    }
    return true;
}

// Takes the connection down whatever `entry` names; the name is only recorded.
void CScriptedDialer::HangUp(const std::string& entry) {
    m_arrCalls.push_back("HangUp " + entry);
    m_bUp = false;
}

std::vector<std::string> CScriptedDialer::ActiveConnections() {
    return m_bUp ? std::vector<std::string>{m_strUpEntry} : std::vector<std::string>{};
}
