#pragma once

// What the check benchmarks give a CMailWatcher from outside: a user
// interface that does nothing, as fast as one can be, and a dialer that is
// never asked to dial.
#include <cstdio>
#include <string>
#include <vector>

#include "services/CDialer.h"
#include "services/CWatcherHost.h"

// A user interface that does nothing, as fast as one can be.
class CSilentHost : public CWatcherHost {
public:
    void ShowMessage(const std::string& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void ShowFileError(const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "file error: %s: %s\n", path.c_str(), reason.c_str());
    }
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

class CNoDialer : public CDialer {
public:
    bool Available() const override { return true; }
    std::vector<std::string> Entries() override { return {}; }
    bool Dial(const std::string&, std::string&) override { return false; }
    void HangUp(const std::string&) override {}
    std::vector<std::string> ActiveConnections() override { return {}; }
};
