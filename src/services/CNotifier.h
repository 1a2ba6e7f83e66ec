#pragma once

#include <string>
#include <vector>

class CSettings;
class CWatcherHost;
struct CWatcherState;

// New-mail notification: the tray image rules, the steps taken when a check
// found new mail, the e-mail client command and the report window's text.
class CNotifier {
public:
    CNotifier(CWatcherState& state, const CSettings& settings, CWatcherHost& host);

    // Computes the tray state from the program's state and hands it to the host.
    void UpdateTrayIcon();
    // Sound, e-mail client, main window, report window, as the settings ask.
    void NotifyNewMail();
    void StartEmailClient();

    void AppendReport(const std::string& text);
    // 1: show the report window again if it holds text; 0: hide it while it holds text.
    void ShowPendingReport(int flag);
    // "OK", Esc or the close box of the report window.
    void ReportDismissed();
    const std::string& Reports() const { return m_strReports; }

    // Splits a command line by shell word rules (quotes, backslashes) into a
    // program and its arguments; nothing is ever run through a shell.
    static std::vector<std::string> SplitCommandLine(const std::string& line);

private:
    CWatcherState& m_state;
    const CSettings& m_settings;
    CWatcherHost& m_host;
    std::string m_strReports;
};
