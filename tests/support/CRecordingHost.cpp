/*
 * Turns each host call into one line of text in a shared list and, for calls that change something
 * the user would see, also stores the new state in a public member. Tests can thus check the order
 * of events through the lines and the outcome through the members. LetUserAct hands control back
 * to the test in the middle of a run.
 */
#include "CRecordingHost.h"

void CRecordingHost::ShowMessage(const std::string& text, Icon icon) {
    Record(std::string("ShowMessage [") + CMessageSink::IconName(icon) + "] " + text);
}
void CRecordingHost::ShowFileError(const std::string& path, const std::string& reason) {
    Record("ShowFileError " + path + ": " + reason);
}
void CRecordingHost::ShowStatusTip(const std::string& text) {
    m_strTrayTip = text;
    Record("ShowStatusTip " + text);
}
void CRecordingHost::ShowStatusLine(const std::string& text) {
    m_strProgressStatus = text;
    Record("ShowStatusLine " + text);
}
// Clears an earlier cancel and starts from the lower bound in force now; a later SetProgressRange
// does not move the position.
void CRecordingHost::BeginProgress() {
    m_bCancelled = false;
    m_nProgressPos = m_nProgressLower;
    m_strProgressStatus.clear();
    Record("BeginProgress");
}
void CRecordingHost::ShowProgress() {
    m_bProgressVisible = true;
    Record("ShowProgress");
}
void CRecordingHost::EndProgress() {
    m_bProgressVisible = false;
    Record("EndProgress");
}
void CRecordingHost::SetProgressRange(int lower, int upper) {
    m_nProgressLower = lower;
    m_nProgressUpper = upper;
    Record("SetProgressRange " + std::to_string(lower) + " " + std::to_string(upper));
}
void CRecordingHost::SetProgressStep(int step) {
    m_nProgressStep = step;
    Record("SetProgressStep " + std::to_string(step));
}
// The position is not held to the upper bound: with range 0 to 3 and step 2, two calls after
// BeginProgress leave it at 4.
void CRecordingHost::AdvanceProgress() {
    m_nProgressPos += m_nProgressStep;
    Record("AdvanceProgress");
}
// Recorded before the hook runs, so the lines the hook causes come after this one.
void CRecordingHost::LetUserAct() {
    Record("LetUserAct");
    if (m_onPump)
        m_onPump();
}
void CRecordingHost::MailboxesChanged() {
    Record("MailboxesChanged");
}
void CRecordingHost::RedrawNow() {
    Record("RedrawNow");
}
void CRecordingHost::ApplySpamSettings() {
    Record("ApplySpamSettings");
}
// Optional parts appear only when their flag is set: image 159 flashing with 160 and kept visible
// gives "ShowTrayState 159 flash 160 visible".
void CRecordingHost::ShowTrayState(const CTrayState& state) {
    m_trayState = state;
    std::string line = "ShowTrayState " + std::to_string(static_cast<int>(state.eImage));
    if (state.bFlash)
        line += " flash " + std::to_string(static_cast<int>(state.eFlashImage));
    if (state.bEnsureVisible)
        line += " visible";
    Record(line);
}
void CRecordingHost::PlayNotificationSound(const std::string& file) {
    Record("PlayNotificationSound " + file);
}
// Starts nothing. Brackets keep the argument boundaries readable: "play" with "a b" and "c" gives
// "StartProgram play [a b] [c]".
void CRecordingHost::StartProgram(const std::string& program,
                                  const std::vector<std::string>& args) {
    std::string line = "StartProgram " + program;
    for (const std::string& arg : args)
        line += " [" + arg + "]";
    Record(line);
}
void CRecordingHost::ShowMainWindow() {
    m_bMainVisible = true;
    Record("ShowMainWindow");
}
void CRecordingHost::MinimizeMainWindow() {
    m_bMainVisible = false;
    Record("MinimizeMainWindow");
}
// The report text goes only to m_strReportText; the line shows just whether it was topmost.
void CRecordingHost::ShowCheckReport(const std::string& text, bool topmost) {
    m_bReportVisible = true;
    m_strReportText = text;
    m_bReportTopmost = topmost;
    Record(std::string("ShowCheckReport") + (topmost ? " topmost" : ""));
}
// The text and topmost flag of the last report stay readable after hiding.
void CRecordingHost::HideCheckReport() {
    m_bReportVisible = false;
    Record("HideCheckReport");
}
void CRecordingHost::ShowDesktopNotice(const CDesktopNotice& notice) {
    m_arrNotices.push_back(notice);
    Record("ShowDesktopNotice " + std::to_string(notice.TotalNew()) + " new " +
           std::to_string(notice.m_arrFailures.size()) + " failed");
}

// An empty prefix matches every line, and a short one can span several methods: "ShowStatus" finds
// both tips and status lines.
std::vector<std::string> CRecordingHost::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : m_arrCalls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

int CRecordingHost::CountOf(const std::string& prefix) const {
    return static_cast<int>(CallsStartingWith(prefix).size());
}
