#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/CWatcherHost.h"

class CLauncherEntry;
class CMainFrame;

// The main window as the core sees it: every CWatcherHost call turned into
// what the window and its parts show (message boxes, the tray, the progress
// and report windows, the views, sound, programs, the dock's new-mail count).
// It holds no state of the window's own; the window owns it and outlives it.
class CMainFrameHost : public CWatcherHost {
public:
    explicit CMainFrameHost(CMainFrame& frame);
    ~CMainFrameHost() override;

    // The dock's entry (com.canonical.Unity.LauncherEntry) for the new-mail
    // count; none until the window's desktop parts are made.
    void CreateLauncherEntry();

    void ShowMessage(const std::string& text, Icon icon) override;
    void ShowFileError(const std::string& path, const std::string& reason) override;
    void ShowStatusTip(const std::string& text) override;
    void ShowStatusLine(const std::string& text) override;
    void BeginProgress() override;
    void ShowProgress() override;
    void EndProgress() override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressStep(int step) override;
    void AdvanceProgress() override;
    void LetUserAct() override;
    bool UserCancelled() const override;
    void MailboxesChanged() override;
    void RedrawNow() override;
    void ApplySpamSettings() override;
    void ShowTrayState(const CTrayState& state) override;
    void PlayNotificationSound(const std::string& file) override;
    void StartProgram(const std::string& program, const std::vector<std::string>& args) override;
    void ShowMainWindow() override;
    void MinimizeMainWindow() override;
    bool IsMainWindowVisible() const override;
    void ShowCheckReport(const std::string& text, bool topmost) override;
    void HideCheckReport() override;
    bool IsCheckReportShown() const override;
    void ShowDesktopNotice(const CDesktopNotice& notice) override;

    // The profile store could not write its file; the settings stay in
    // memory. The store says so once, not at every save.
    void ShowProfileWriteError(const std::string& file, const std::string& cause);

private:
    CMainFrame& m_frame;
    std::unique_ptr<CLauncherEntry> m_pLauncher;
    int m_nProgressStep = 1;
};
