#pragma once

#include "CWatcherHost.h"

// A host that does nothing and shows nothing: no window is visible, nothing
// is ever cancelled. Hosts without a window (tarnwick-cli, the benchmarks,
// the tests' recording host) start from it and override what they need, so a
// new host operation needs one default here.
class CNoOpHost : public CWatcherHost {
public:
    void ShowMessage(const std::string&, Icon) override {}
    void ShowFileError(const std::string&, const std::string&) override {}
    void ShowStatusTip(const std::string&) override {}
    void ShowStatusLine(const std::string&) override {}
    void BeginProgress() override {}
    void ShowProgress() override {}
    void EndProgress() override {}
    void SetProgressRange(int, int) override {}
    void SetProgressStep(int) override {}
    void AdvanceProgress() override {}
    void LetUserAct() override {}
    bool UserCancelled() const override { return false; }
    void MailboxesChanged() override {}
    void RedrawNow() override {}
    void ApplySpamSettings() override {}
    void ShowTrayState(const CTrayState&) override {}
    void PlayNotificationSound(const std::string&) override {}
    void StartProgram(const std::string&, const std::vector<std::string>&) override {}
    void ShowMainWindow() override {}
    void MinimizeMainWindow() override {}
    bool IsMainWindowVisible() const override { return false; }
    void ShowCheckReport(const std::string&, bool) override {}
    void HideCheckReport() override {}
    bool IsCheckReportShown() const override { return false; }
};
