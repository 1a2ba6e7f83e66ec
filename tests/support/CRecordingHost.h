#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/CNoOpHost.h"

// A host for core tests: records every call as one line of text in Calls(),
// in order, and keeps the last state of each thing the UI would show.
//
// Lines look like "ShowStatusTip Tarnwick: Connecting to host", "AdvanceProgress",
// "ShowMessage [Warning] Cannot retrieve message", "ShowTrayState 159".
class CRecordingHost : public CNoOpHost {
public:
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
    bool UserCancelled() const override { return m_bCancelled; }
    void MailboxesChanged() override;
    void RedrawNow() override;
    void ApplySpamSettings() override;
    void ShowTrayState(const CTrayState& state) override;
    void PlayNotificationSound(const std::string& file) override;
    void StartProgram(const std::string& program, const std::vector<std::string>& args) override;
    void ShowMainWindow() override;
    void MinimizeMainWindow() override;
    bool IsMainWindowVisible() const override { return m_bMainVisible; }
    void ShowCheckReport(const std::string& text, bool topmost) override;
    void HideCheckReport() override;
    bool IsCheckReportShown() const override { return m_bReportVisible; }
    void ShowDesktopNotice(const CDesktopNotice& notice) override;

    const std::vector<std::string>& Calls() const { return m_arrCalls; }
    void ClearCalls() { m_arrCalls.clear(); }
    // Calls whose line starts with the prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    int CountOf(const std::string& prefix) const;

    // Run at every LetUserAct, as if the user acted while the check lets
    // messages through (set flags, start a second check, press Esc).
    std::function<void()> m_onPump;
    // Set by BeginProgress to false; tests set it (or m_onPump does) to cancel.
    bool m_bCancelled = false;
    bool m_bMainVisible = false;
    bool m_bReportVisible = false;
    bool m_bProgressVisible = false;
    std::string m_strTrayTip;
    std::string m_strProgressStatus;
    std::string m_strReportText;
    bool m_bReportTopmost = false;
    CTrayState m_trayState;
    std::vector<CDesktopNotice> m_arrNotices;
    int m_nProgressPos = 0, m_nProgressLower = 0, m_nProgressUpper = 0, m_nProgressStep = 1;

private:
    void Record(const std::string& line) { m_arrCalls.push_back(line); }
    std::vector<std::string> m_arrCalls;
};
