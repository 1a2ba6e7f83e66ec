#pragma once

#include <string>

class CAccountList;
class CWatcherHost;
struct CWatcherState;

// The short status line: the tray tooltip "Tarnwick: " plus the text, and the
// progress window's line while the check shows it; and the summary text.
class CStatusText {
public:
    CStatusText(CWatcherState& state, CWatcherHost& host) : m_state(state), m_host(host) {}

    void SetStatusText(const std::string& text);
    // "%d Message(s),Total size: %d KB, %d Server error(s)"
    std::string SummaryText(const CAccountList& accounts) const;

private:
    CWatcherState& m_state;
    CWatcherHost& m_host;
};
