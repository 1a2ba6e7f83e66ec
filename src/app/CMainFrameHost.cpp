/*
 * Passes the core's requests on to the window's parts through the accessors of m_frame, turning
 * byte strings into QString on the way. Two things are kept between calls: the progress step,
 * which SetProgressRange sends along, and the launcher entry, which ShowTrayState feeds once
 * CreateLauncherEntry has run. During a long job LetUserAct pumps events, so that UserCancelled
 * can then report a cancel. MailboxesChanged and ShowTrayState finish by refreshing the command
 * state, after the data it depends on has been shown.
 */
#include "CMainFrameHost.h"

#include <QApplication>
#include <QProcess>

#include "CCommandRouter.h"
#include "CDesktopNotifier.h"
#include "CLauncherEntry.h"
#include "CMailViewsController.h"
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

CMainFrameHost::CMainFrameHost(CMainFrame& frame) : m_frame(frame) {}

// Defined here and not in the header, because deleting m_pLauncher needs the full CLauncherEntry
// type, which the header only declares.
CMainFrameHost::~CMainFrameHost() = default;

void CMainFrameHost::CreateLauncherEntry() {
    m_pLauncher = std::make_unique<CLauncherEntry>();
}

// A window hidden in the tray is no use as a parent, so the box then stands on its own.
void CMainFrameHost::ShowMessage(const std::string& text, Icon icon) {
    CMessageBox::Show(m_frame.isVisible() ? &m_frame : nullptr, Text::FromBytes(text), icon);
}

void CMainFrameHost::ShowFileError(const std::string& path, const std::string& reason) {
    // Both texts go into one arg() call, which fills %1 and %2 in a single pass. With chained
    // calls a path that contains "%2" would have the reason put into it.
    CMessageBox::Show(m_frame.isVisible() ? &m_frame : nullptr,
                      QString("Tarnwick could not use the file %1.\n%2")
                          .arg(Text::FromBytes(path), Text::FromBytes(reason)),
                      Icon::Warning);
}

void CMainFrameHost::ShowProfileWriteError(const std::string& file, const std::string& cause) {
    CMessageBox::Show(m_frame.isVisible() ? &m_frame : nullptr,
                      QString("Tarnwick could not save its settings to the file %1.\n%2\n"
                              "Your changes stay in effect while Tarnwick runs, and are saved "
                              "when the file can be written again.")
                          .arg(Text::FromBytes(file), Text::FromBytes(cause)),
                      Icon::Warning);
}

void CMainFrameHost::ShowStatusTip(const std::string& text) {
    m_frame.Tray().SetTipText(Text::FromBytes(text));
}

void CMainFrameHost::ShowStatusLine(const std::string& text) {
    m_frame.Progress().SetProgressText(Text::FromBytes(text));
}

void CMainFrameHost::BeginProgress() {
    m_frame.Progress().ResetProgress();
}

void CMainFrameHost::ShowProgress() {
    // A check that starts on its own never takes the keyboard from the
    // program the user is typing in: the window is shown without being
    // activated. Only while the main window is the active one does the
    // progress window take the focus, so that Escape reaches it.
    const bool mainActive = QApplication::activeWindow() == &m_frame;
    m_frame.Progress().ShowProgress();
    // Uses the answer taken before ShowProgress, since showing a window can change which one is
    // active.
    if (mainActive) {
        m_frame.Progress().activateWindow();
        m_frame.Progress().setFocus();
    }
}

void CMainFrameHost::EndProgress() {
    m_frame.Progress().HideProgress();
}

// Sends the remembered step along with the range. After SetProgressStep(5), a call with 0 and 100
// passes 0, 100, 5; with no step set yet it passes 1.
void CMainFrameHost::SetProgressRange(int lower, int upper) {
    m_frame.Progress().SetProgressRange(lower, upper, m_nProgressStep);
}

// BeginProgress does not reset the stored step, so it also holds for later ranges until another
// one is set.
void CMainFrameHost::SetProgressStep(int step) {
    m_nProgressStep = step;
    m_frame.Progress().SetProgressStep(step);
}

void CMainFrameHost::AdvanceProgress() {
    m_frame.Progress().StepProgress();
}

// Commands are refreshed before the events are pumped, so a click handled here meets the present
// enabled state.
void CMainFrameHost::LetUserAct() {
    m_frame.Router().UpdateCommandUI();
    m_frame.Progress().PumpProgressMessages(true);
}

bool CMainFrameHost::UserCancelled() const {
    return m_frame.Progress().IsCancelled();
}

void CMainFrameHost::MailboxesChanged() {
    // A check has new hit counts for the rules on screen.
    if (m_frame.FilterView())
        m_frame.FilterView()->Model()->Refresh();
    m_frame.MailViews().RefreshMailboxCounts();
    m_frame.MailViews().ShowSelectedMailbox();
    m_frame.UpdatePanes();
    m_frame.Router().UpdateCommandUI();
}

void CMainFrameHost::RedrawNow() {
    m_frame.UpdatePanes();
    m_frame.update();
}

void CMainFrameHost::ApplySpamSettings() {
    // Only the form on screen can hold edits the core has not seen.
    CFilteringFormView* form = m_frame.SpamForm();
    if (!form || m_frame.ActiveView() != form)
        return;
    // The form's edits must reach the settings first, because the save writes what the settings
    // hold.
    form->ApplySettings();
    m_frame.Watcher().SaveSettings();
}

void CMainFrameHost::ShowTrayState(const CTrayState& state) {
    // A flash still running from the previous state is ended first; otherwise its next step could
    // replace the icon set below.
    m_frame.Tray().EndAnimation();
    if (state.bFlash) {
        m_frame.Tray().SetAnimationIcons({state.eImage, state.eFlashImage});
        m_frame.Tray().RunAnimation(kFlashStepMs, -1);
    } else {
        m_frame.Tray().SetIconImage(state.eImage);
    }
    if (state.bEnsureVisible)
        m_frame.Tray().ShowIcon();
    // Every change of the new-mail count comes with a tray update.
    if (m_pLauncher)
        m_pLauncher->SetNewMail(m_frame.Watcher().State().m_nNewMail);
    m_frame.Router().UpdateCommandUI();
}

void CMainFrameHost::PlayNotificationSound(const std::string& file) {
    m_frame.Sound().Play(Text::FromBytes(file));
}

// Arguments are handed over as a list without a shell, so one that contains spaces stays one
// argument. The program runs detached and lives on when Tarnwick quits.
void CMainFrameHost::StartProgram(const std::string& program,
                                  const std::vector<std::string>& args) {
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << Text::FromBytes(arg);
    QProcess::startDetached(Text::FromBytes(program), arguments);
}

void CMainFrameHost::ShowMainWindow() {
    m_frame.Tray().RestoreFromTray(&m_frame);
}

// Without a tray icon a hidden window could not be brought back, so it goes to the task bar
// instead. TrayAppeared moves it into the tray if an icon turns up later.
void CMainFrameHost::MinimizeMainWindow() {
    if (m_frame.HasTray())
        m_frame.Tray().HideToTray(&m_frame);
    else
        m_frame.showMinimized();
}

bool CMainFrameHost::IsMainWindowVisible() const {
    // Qt still reports a minimised window as visible, hence the second test.
    return m_frame.isVisible() && !m_frame.isMinimized();
}

void CMainFrameHost::ShowCheckReport(const std::string& text, bool topmost) {
    QString shown = Text::FromBytes(text);
    shown.replace("\r\n", "\n");
    m_frame.Report().ShowReport(shown, topmost);
}

void CMainFrameHost::HideCheckReport() {
    m_frame.Report().hide();
}

bool CMainFrameHost::IsCheckReportShown() const {
    return m_frame.ReportWindow() && m_frame.ReportWindow()->isVisible();
}

void CMainFrameHost::ShowDesktopNotice(const CDesktopNotice& notice) {
    m_frame.DesktopNotifier().Show(notice, m_frame.Watcher().Notifier().StartEmailClientEnabled());
}
