#pragma once

#include <string>
#include <vector>

#include "../records/CMessageSink.h"
#include "CDesktopNotice.h"
#include "CTrayState.h"

// Everything the core asks of the user interface. The Qt main window
// implements it; tests use a host that records every call. Calls come on the
// thread that runs the core, never from inside a POP3 reply wait.
//
// Add methods here when a behaviour needs one; do not change existing ones
// without changing every implementation.
class CWatcherHost : public CMessageSink {
public:
    ~CWatcherHost() override = default;

    // The status: the text shown where the program sits in the desktop's
    // notification area (already prefixed "Tarnwick: "), and the status line
    // of a progress that is shown.
    virtual void ShowStatusTip(const std::string& text) = 0;
    virtual void ShowStatusLine(const std::string& text) = 0;

    // The progress of a check. It begins (no text, at its start, not
    // cancelled), is shown to the user (who can then act on it) or not,
    // learns its range and step, advances one step at a time and ends.
    virtual void BeginProgress() = 0;
    virtual void ShowProgress() = 0;
    virtual void EndProgress() = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressStep(int step) = 0;
    virtual void AdvanceProgress() = 0;
    // The check lets the user act for a moment: pending input is handled
    // (commands, a Cancel of the progress) before it goes on.
    virtual void LetUserAct() = 0;
    // The user cancelled the progress since it began.
    virtual bool UserCancelled() const = 0;

    // What the user sees of the mailboxes and their messages changed.
    virtual void MailboxesChanged() = 0;
    // What changed must be on screen now, before the check goes on.
    virtual void RedrawNow() = 0;
    // Takes over pending edits of the spam settings form into the core.
    virtual void ApplySpamSettings() = 0;

    // The state the tray icon shows.
    virtual void ShowTrayState(const CTrayState& state) = 0;

    // New-mail notification.
    virtual void PlayNotificationSound(const std::string& file) = 0; // "" plays the bundled sound
    // Starts a program detached, without a shell; failures are not reported.
    virtual void StartProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    virtual void ShowMainWindow() = 0;     // back from the tray and to the front
    virtual void MinimizeMainWindow() = 0; // minimising hides it into the tray
    virtual bool IsMainWindowVisible() const = 0;

    // The report of a check: the host only shows the text the core hands it
    // (centred, above other windows when `topmost`).
    virtual void ShowCheckReport(const std::string& text, bool topmost) = 0;
    virtual void HideCheckReport() = 0;
    virtual bool IsCheckReportShown() const = 0;

    // The desktop notification after a check; a host without one ignores it.
    virtual void ShowDesktopNotice(const CDesktopNotice& notice) { (void)notice; }
};
