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
    // The progress window's line while a mailbox is checked: its name, as
    // the status texts give it, above the stage the check is at
    // ("Connecting to HOST", "Signing in", "Reading the message list",
    // "Reading headers N of M"). Only while the check shows the window; the
    // tooltip keeps the status text.
    void SetCheckStage(const std::string& mailbox, const std::string& stage);
    static std::string CheckStageText(const std::string& mailbox, const std::string& stage);
    // "Reading headers N of M".
    static std::string HeadersStage(int number, int count);
    // SetCheckStage with HeadersStage(number, count), the text made only
    // while the window shows it: the check sets it for every message.
    void SetHeadersStage(const std::string& mailbox, int number, int count);
    // "%d Message(s),Total size: %d KB, %d Server error(s)"
    std::string SummaryText(const CAccountList& accounts) const;

private:
    CWatcherState& m_state;
    CWatcherHost& m_host;
};
