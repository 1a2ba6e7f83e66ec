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

    // Status: the tray tooltip (already prefixed "Tarnwick: ") and, while the
    // progress window is shown, its status line.
    virtual void SetTrayTip(const std::string& text) = 0;
    virtual void SetProgressStatus(const std::string& text) = 0;

    // The progress window as the check drives it.
    virtual void ProgressReset() = 0; // empty text, position 0, not cancelled
    virtual void ProgressShow() = 0;  // show and give it the focus
    virtual void ProgressHide() = 0;
    virtual void ProgressSetRange(int lower, int upper) = 0;
    virtual void ProgressSetStep(int step) = 0;
    virtual void ProgressStepIt() = 0;
    // Lets pending window messages through; Esc or Cancel marks the window cancelled.
    virtual void ProgressPump() = 0;
    virtual bool ProgressCancelled() const = 0;

    // Views and frame.
    virtual void RefreshTreeAndList() = 0;
    virtual void Repaint() = 0;
    // Takes over pending edits of the spam settings form into the core.
    virtual void ApplySpamSettings() = 0;

    // Tray icon.
    virtual void ApplyTrayState(const CTrayState& state) = 0;

    // Notification actions.
    virtual void PlaySoundFile(const std::string& file) = 0; // "" plays the bundled sound
    // Starts a program detached, without a shell; failures are not reported.
    virtual void StartDetached(const std::string& program,
                               const std::vector<std::string>& args) = 0;
    virtual void ShowMainWindow() = 0;     // back from the tray and to the front
    virtual void MinimizeMainWindow() = 0; // minimising hides it into the tray
    virtual bool IsMainWindowVisible() const = 0;

    // The message report window: the host only shows what the core hands it.
    virtual void ShowReportWindow(const std::string& text, bool topmost) = 0; // centred
    virtual void HideReportWindow() = 0;
    virtual bool IsReportWindowVisible() const = 0;

    // The desktop notification after a check; a host without one ignores it.
    virtual void ShowDesktopNotice(const CDesktopNotice& notice) { (void)notice; }
};
