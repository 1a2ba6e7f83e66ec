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
    void SetTrayTip(const std::string&) override {}
    void SetProgressStatus(const std::string&) override {}
    void ProgressReset() override {}
    void ProgressShow() override {}
    void ProgressHide() override {}
    void ProgressSetRange(int, int) override {}
    void ProgressSetStep(int) override {}
    void ProgressStepIt() override {}
    void ProgressPump() override {}
    bool ProgressCancelled() const override { return false; }
    void RefreshTreeAndList() override {}
    void Repaint() override {}
    void ApplySpamSettings() override {}
    void ApplyTrayState(const CTrayState&) override {}
    void PlaySoundFile(const std::string&) override {}
    void StartDetached(const std::string&, const std::vector<std::string>&) override {}
    void ShowMainWindow() override {}
    void MinimizeMainWindow() override {}
    bool IsMainWindowVisible() const override { return false; }
    void ShowReportWindow(const std::string&, bool) override {}
    void HideReportWindow() override {}
    bool IsReportWindowVisible() const override { return false; }
};
