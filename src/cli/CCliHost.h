#pragma once

#include <functional>
#include <string>

#include "services/CNoOpHost.h"

class CCliProgress;
struct CWatcherState;

// The user interface of the command line, as the core sees it.
//
// Status texts go to the progress display while one is set (during a
// check); message boxes and file errors go to standard error as
// "tarnwick-cli: " lines and are counted, so a command can end with a failure status after them.
// There is no window: the progress, tray, tree and report calls do nothing, the sound is not played
// and the e-mail client is not started (a terminal program must not start desktop programs behind
// the user's back).
class CCliHost : public CNoOpHost {
public:
    void ShowMessage(const std::string& text, Icon icon) override;
    void ShowFileError(const std::string& path, const std::string& reason) override;
    void ShowStatusTip(const std::string& text) override;
    void LetUserAct() override;
    bool UserCancelled() const override;

    // Status texts go to `progress` while it is set, with the message being
    // read and the count from `state` (during a check); nullptr: not shown.
    void SetProgress(CCliProgress* progress, const CWatcherState* state) {
        m_pProgress = progress;
        m_pState = state;
    }
    // Run at every status text and progress checkpoint: the moments at which
    // the tray program's timers (its connection monitor) get their turn.
    std::function<void()> m_onCheckpoint;
    int FileErrors() const { return m_nFileErrors; }
    // From now on the first Ctrl-C (SIGINT) counts as the progress window's
    // Cancel, so a check stops at its next checkpoint; a second one ends the
    // program at once (every file is replaced whole, so none is left half
    // written).
    static void CatchInterrupt();
    int Messages() const { return m_nMessages; }

private:
    CCliProgress* m_pProgress = nullptr;
    const CWatcherState* m_pState = nullptr;
    int m_nFileErrors = 0;
    int m_nMessages = 0;
};
