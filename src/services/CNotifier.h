#pragma once

#include <string>
#include <vector>

#include "CTrayState.h"

class CSettings;
class CWatcherHost;
struct CWatcherState;

// New-mail notification: the tray image rules, the steps taken when a check
// found new mail, the e-mail client command and the report window's text.
class CNotifier {
public:
    CNotifier(CWatcherState& state, const CSettings& settings, CWatcherHost& host);

    // Computes the tray state from the program's state and hands it to the
    // host. Precedence: suspended, dialling, checking, error, new mail (sets
    // m_bNewMailShown; flashes NewMail and NewMailFlash with FlashIcon, else
    // shows NewMailFlash), mail waiting (and the icon made visible), idle.
    void UpdateTrayIcon();
    // Sound, e-mail client, main window, report window, as the settings ask,
    // in that order; each step runs when its own setting is on.
    void NotifyNewMail();
    // Starts EmailClient detached, split into program and arguments; an empty
    // setting does nothing. With ClientHideDisplay a visible main window is
    // minimised, whether or not the client could start.
    void StartEmailClient();
    // The state of the Start Email Client command.
    bool StartEmailClientEnabled() const;

    // Adds the text and a line of 21 underscores to the reports and shows
    // them all in the report window, centred.
    void AppendReport(const std::string& text);
    // 1: show the report window again if it holds text; 0: hide it while it holds text.
    void ShowPendingReport(int flag);
    // "OK", Esc or the close box of the report window: hides it and starts
    // the next report on a fresh text.
    void ReportDismissed();
    // "Main Display": the main window back from the tray, then as "OK".
    void ReportMainDisplay();
    // The e-mail list's half-second tick: once the user can see the main
    // window, the new mail counts as seen and the tray leaves its new-mail image.
    void AcknowledgeNewMail();
    const std::string& Reports() const { return m_strReports; }

    // Splits a command line by shell word rules (quotes, backslashes) into a
    // program and its arguments; nothing is ever run through a shell.
    static std::vector<std::string> SplitCommandLine(const std::string& line);
    // The word as a command line that SplitCommandLine reads back as that
    // one word: unchanged when it holds nothing the splitter treats
    // specially, else in single quotes.
    static std::string QuoteWord(const std::string& word);

private:
    CTrayState TrayStateNow();

    CWatcherState& m_state;
    const CSettings& m_settings;
    CWatcherHost& m_host;
    std::string m_strReports;
};
