// The main window as the core's host: message boxes, status, the progress
// window, refreshes, the tray state, sound, programs and the report window.
#include <QApplication>
#include <QProcess>

#include "CLauncherEntry.h"
#include "CMainFrame.h"
#include "CSystemTray.h"
#include "check/CMailWatcher.h"
#include "dialogs/CMessageReportDlg.h"
#include "guikit/CMessageBox.h"
#include "guikit/CSoundPlayer.h"
#include "guikit/CText.h"
#include "views/CCheckProgressWindow.h"
#include "views/CFilterListModel.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"

namespace {
constexpr int kFlashStepMs = 300;
} // namespace

// --- CWatcherHost --------------------------------------------------------------

void CMainFrame::ShowMessage(const std::string& text, Icon icon) {
    CMessageBox::Show(isVisible() ? this : nullptr, Text::FromBytes(text), icon);
}

void CMainFrame::ShowFileError(const std::string& path, const std::string& reason) {
    CMessageBox::Show(isVisible() ? this : nullptr,
                      QString("Tarnwick could not use the file %1.\n%2")
                          .arg(Text::FromBytes(path), Text::FromBytes(reason)),
                      Icon::Warning);
}

void CMainFrame::ShowStatusTip(const std::string& text) {
    m_pTray->SetTipText(Text::FromBytes(text));
}

void CMainFrame::ShowStatusLine(const std::string& text) {
    m_pProgress->SetProgressText(Text::FromBytes(text));
}

void CMainFrame::BeginProgress() {
    m_pProgress->ResetProgress();
}

void CMainFrame::ShowProgress() {
    // A check that starts on its own never takes the keyboard from the
    // program the user is typing in: the window is shown without being
    // activated. Only while the main window is the active one does the
    // progress window take the focus, so that Escape reaches it.
    const bool mainActive = QApplication::activeWindow() == this;
    m_pProgress->ShowProgress();
    if (mainActive) {
        m_pProgress->activateWindow();
        m_pProgress->setFocus();
    }
}

void CMainFrame::EndProgress() {
    m_pProgress->HideProgress();
}

void CMainFrame::SetProgressRange(int lower, int upper) {
    m_pProgress->SetProgressRange(lower, upper, m_nProgressStep);
}

void CMainFrame::SetProgressStep(int step) {
    m_nProgressStep = step;
    m_pProgress->SetProgressStep(step);
}

void CMainFrame::AdvanceProgress() {
    m_pProgress->StepProgress();
}

void CMainFrame::LetUserAct() {
    UpdateCommandUI();
    m_pProgress->PumpProgressMessages(true);
}

bool CMainFrame::UserCancelled() const {
    return m_pProgress->IsCancelled();
}

void CMainFrame::MailboxesChanged() {
    // A check has new hit counts for the rules on screen.
    if (m_pFilterView)
        m_pFilterView->Model()->Refresh();
    RefreshMailboxCounts();
    ShowSelectedMailbox();
    UpdatePanes();
    UpdateCommandUI();
}

void CMainFrame::RedrawNow() {
    UpdatePanes();
    update();
}

void CMainFrame::ApplySpamSettings() {
    // Only the form on screen can hold edits the core has not seen.
    if (!m_pSpamForm || m_pActiveView != m_pSpamForm)
        return;
    m_pSpamForm->ApplySettings();
    m_pWatcher->SaveSettings();
}

void CMainFrame::ShowTrayState(const CTrayState& state) {
    m_pTray->EndAnimation();
    if (state.bFlash) {
        m_pTray->SetAnimationIcons({state.eImage, state.eFlashImage});
        m_pTray->RunAnimation(kFlashStepMs, -1);
    } else {
        m_pTray->SetIconImage(state.eImage);
    }
    if (state.bEnsureVisible)
        m_pTray->ShowIcon();
    // Every change of the new-mail count comes with a tray update.
    if (m_pLauncher)
        m_pLauncher->SetNewMail(m_pWatcher->State().m_nNewMail);
    UpdateCommandUI();
}

void CMainFrame::PlayNotificationSound(const std::string& file) {
    m_pSound->Play(Text::FromBytes(file));
}

void CMainFrame::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << Text::FromBytes(arg);
    QProcess::startDetached(Text::FromBytes(program), arguments);
}

void CMainFrame::ShowMainWindow() {
    m_pTray->RestoreFromTray(this);
}

void CMainFrame::MinimizeMainWindow() {
    if (HasTray())
        m_pTray->HideToTray(this);
    else
        showMinimized();
}

bool CMainFrame::IsMainWindowVisible() const {
    return isVisible() && !isMinimized();
}

void CMainFrame::ShowCheckReport(const std::string& text, bool topmost) {
    QString shown = Text::FromBytes(text);
    shown.replace("\r\n", "\n");
    m_pReport->ShowReport(shown, topmost);
}

void CMainFrame::HideCheckReport() {
    m_pReport->hide();
}

bool CMainFrame::IsCheckReportShown() const {
    return m_pReport && m_pReport->isVisible();
}
