#include "CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>

#include "CAutostartEntry.h"
#include "CCommandIds.h"
#include "CCommandTable.h"
#include "CLayoutStore.h"
#include "CMessageBox.h"
#include "CSoundPlayer.h"
#include "CSystemTray.h"
#include "CText.h"
#include "check/CMailWatcher.h"
#include "dialogs/CCustomizeDlg.h"
#include "dialogs/CMessageReportDlg.h"
#include "records/CAccountList.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialer.h"
#include "services/CProfileStore.h"
#include "views/CCheckProgressWindow.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

constexpr int kMinuteMs = 60000;
constexpr int kTrayIdentifier = 132;
constexpr int kFlashStepMs = 300;

// Blocks for the tray retry; a notification area that appears meanwhile ends
// the wait early.
void WaitForTray(int seconds) {
    QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired() && !QSystemTrayIcon::isSystemTrayAvailable())
        QThread::msleep(250);
}

} // namespace

CMainFrame::CMainFrame(CProfileStore& profile, CDialer& dialer, CClock& clock)
    : CMainFrame(profile, dialer, clock, COptions{}) {}

CMainFrame::CMainFrame(CProfileStore& profile, CDialer& dialer, CClock& clock, COptions options)
    : m_profile(profile), m_dialer(dialer), m_clock(clock), m_options(std::move(options)),
      m_pWatcher(std::make_unique<CMailWatcher>(*this, profile, dialer, clock)) {
    setObjectName("mainFrame");
    setWindowTitle("Anti-Spam & Email Notification - Tarnwick");
    setWindowIcon(CSystemTray::Image(TrayImage::Idle));
    m_pCommands = new CCommandTable(this);
    for (int id : m_pCommands->Ids())
        addAction(m_pCommands->Action(id)); // shortcuts work while the menus are closed
    connect(m_pCommands, &CCommandTable::Triggered, this, &CMainFrame::OnCommand);
    m_pTray = new CSystemTray(this);
    m_pSound = new CSoundPlayer(this);
    m_minuteTimer.setInterval(kMinuteMs);
    m_startupTimer.setSingleShot(true);
    m_monitorTimer.setInterval(CConnectionMonitor::kPollIntervalMs);
    connect(&m_minuteTimer, &QTimer::timeout, this,
            [this] { RunCheck([this] { m_pWatcher->Scheduler().OnMinuteTick(); }); });
    connect(&m_startupTimer, &QTimer::timeout, this,
            [this] { RunCheck([this] { m_pWatcher->Scheduler().OnStartupTick(); }); });
    connect(&m_monitorTimer, &QTimer::timeout, this, [this] {
        if (m_pMonitor)
            m_pMonitor->Poll();
    });
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandUI);
}

CMainFrame::~CMainFrame() {
    // The core goes before QWidget's destructor closes the window and hides
    // the bars, whose signals must then find nothing to update.
    m_bDestroying = true;
    QObject::disconnect(qApp, nullptr, this, nullptr);
    m_minuteTimer.stop();
    m_startupTimer.stop();
    m_monitorTimer.stop();
    // The views and bars go before the core they show.
    delete m_pReport;
    delete m_pProgress;
}

bool CMainFrame::Create() {
    CMailWatcher& watcher = *m_pWatcher;
    watcher.State().m_bCreating = true;

    m_pReport = new CMessageReportDlg(this);
    connect(m_pReport, &CMessageReportDlg::Dismissed, this,
            [this] { m_pWatcher->Notifier().ReportDismissed(); });
    connect(m_pReport, &CMessageReportDlg::MainDisplayRequested, this,
            [this] { OnCommand(Cmd::ShowWindow); });

    m_pViews = new QStackedWidget(this);
    m_pEmailView = new CVemmickView(m_pViews);
    m_pViews->addWidget(m_pEmailView);
    m_pActiveView = m_pEmailView;
    setCentralWidget(m_pViews);
    CreateBars();
    resize(1040, 640);

    watcher.LoadSettings();

    m_pProgress = new CCheckProgressWindow(m_profile);
    m_pProgress->CreateProgressWindow(this, "Checking Mailboxes...", true);
    m_pProgress->HideProgress();
    connect(m_pProgress, &CCheckProgressWindow::Cancelled, this, [this] {
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });

    if (!CreateTray())
        return false;
    m_pTray->SetDefaultItem(0, true);
    if (watcher.Settings().StartMinimized)
        m_pTray->ParkWindow(this);
    watcher.Notifier().UpdateTrayIcon();

    if (!watcher.OpenDataFolder())
        return false;
    watcher.LoadMailData();
    watcher.LoadFilters();
    StartMonitor();
    watcher.FinishStartUp();

    watcher.Scheduler().ScheduleNextCheck();
    if (m_options.bTimers)
        m_minuteTimer.start();
    watcher.Status().SetStatusText(watcher.Status().SummaryText(watcher.Accounts()));
    RebuildMailboxTree();
    m_pWorkspace->BuildFilterTree();
    if (m_options.bTimers)
        m_startupTimer.start(watcher.Settings().StartDelay * 1000);
    UpdatePanes();
    UpdateCommandUI();
    return true;
}

bool CMainFrame::CreateTray() {
    if (m_options.trayAvailable)
        m_pTray->SetAvailabilityProbe(m_options.trayAvailable);
    m_pTray->SetCommandState([this](int id) { return QueryCommand(id); });
    m_pTray->SetMailboxNames([this] {
        QStringList names;
        for (int i = 0; i < m_pWatcher->AccountCount(); ++i)
            names << Text::FromBytes(m_pWatcher->AccountAt(i)->GetAccountName());
        return names;
    });
    connect(m_pTray, &CSystemTray::Command, this, &CMainFrame::OnCommand);
    const CTrayStartup::Wait wait = m_options.trayWait ? m_options.trayWait : WaitForTray;
    return CTrayStartup::Run(
        m_profile,
        [this] { return m_pTray->CreateIcon("", TrayImage::NewMail, kTrayIdentifier, false); },
        wait, [](const QString& text, Icon icon) { CMessageBox::Show(nullptr, text, icon); });
}

void CMainFrame::StartMonitor() {
    CMailWatcher& watcher = *m_pWatcher;
    if (!m_dialer.Available()) {
        watcher.DialRules().m_bRasMissing = true;
        watcher.Settings().UseDun = 0;
        return;
    }
    m_pMonitor = std::make_unique<CConnectionMonitor>(m_dialer, watcher.DialRules());
    if (watcher.Settings().UseDun == 1) {
        m_pMonitor->StartMonitor();
        if (m_options.bTimers)
            m_monitorTimer.start();
    }
}

void CMainFrame::RestoreLayout() {
    const bool reset = CLayoutStore::StampReset(m_profile);
    CLayout layout;
    if (!CLayoutStore::Load(m_profile, layout))
        return;
    if (!layout.geometry.isEmpty())
        restoreGeometry(layout.geometry);
    if (!layout.state.isEmpty())
        restoreState(layout.state, CLayoutStore::kVersion);
    if (reset)
        return;
    if (layout.bHasToolbar)
        SetToolbarButtons(layout.toolbar);
    m_pCommands->ApplyShortcuts(layout.shortcuts);
}

void CMainFrame::SaveLayout() {
    CLayout layout;
    layout.state = saveState(CLayoutStore::kVersion);
    layout.geometry = saveGeometry();
    layout.toolbar = m_arrToolbar;
    layout.bHasToolbar = true;
    layout.shortcuts = m_pCommands->ChangedShortcuts();
    CLayoutStore::Save(m_profile, layout);
}

void CMainFrame::ShowAtStartup() {
    if (!m_pTray->IsParked())
        show();
}

// --- Commands ----------------------------------------------------------------

const CCommandTarget* CMainFrame::FocusedTarget() const {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* dock :
         {static_cast<QWidget*>(m_pWorkspaceDock), static_cast<QWidget*>(m_pMessageDock)}) {
        if (!focus || !dock || !dock->isAncestorOf(focus))
            continue;
        for (QWidget* widget = focus; widget && widget != dock; widget = widget->parentWidget())
            if (auto* target = dynamic_cast<CCommandTarget*>(widget))
                return target;
    }
    return nullptr;
}

bool CMainFrame::RouteToTarget(int id) {
    if (auto* target = const_cast<CCommandTarget*>(FocusedTarget()))
        if (target->HandleCommand(id))
            return true;
    if (auto* view = dynamic_cast<CCommandTarget*>(m_pActiveView))
        if (view->HandleCommand(id))
            return true;
    return false;
}

void CMainFrame::OnCommand(int id) {
    if (!QueryCommand(id).bEnabled)
        return;
    if (RouteToTarget(id) || HandleEditCommand(id)) {
        UpdateCommandUI();
        return;
    }
    CMailWatcher& watcher = *m_pWatcher;
    if (id >= Cmd::FirstAccount && id <= Cmd::LastAccount) {
        RunCheck([&watcher, id] { watcher.CheckAccountCommand(id); });
        return;
    }
    switch (id) {
    case Cmd::CheckAll:
        RunCheck([&watcher] { watcher.CheckAllMailboxes(); });
        return;
    case Cmd::ShowWindow:
        m_pTray->RestoreFromTray(this);
        break;
    case Cmd::ToggleWorkspace:
        ToggleDock(m_pWorkspaceDock);
        break;
    case Cmd::ToggleMessageBar:
        ToggleDock(m_pMessageDock);
        break;
    case Cmd::FieldChooser:
        ToggleDock(m_pFieldChooserDock);
        break;
    case Cmd::ToggleFilterBar:
        ToggleFilterBar();
        break;
    case Cmd::SpamSettings:
        ShowSpamSettings();
        break;
    case Cmd::ShowFilters:
        ShowFilterView();
        break;
    case Cmd::ShowEmails:
        ShowEmailView();
        break;
    case Cmd::CustomizeDialog:
        Customize();
        break;
    case Cmd::StartEmailClient:
        watcher.Notifier().StartEmailClient();
        break;
    case Cmd::SuspendAutoCheck:
        watcher.Scheduler().ToggleSuspend();
        UpdatePanes();
        break;
    case Cmd::ViewLogFile:
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(watcher.LogFilePath())));
        break;
    case Cmd::StatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case Cmd::StandardToolbar:
        m_pToolbar->setVisible(!m_pToolbar->isVisible());
        break;
    case Cmd::About: {
        QMessageBox box(QMessageBox::Information, "About Tarnwick",
                        QString("Tarnwick %1\nAnti-Spam & Email Notification")
                            .arg(QApplication::applicationVersion()),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.setIconPixmap(CSystemTray::Image(TrayImage::Idle).pixmap(48, 48));
        box.exec();
        break;
    }
    case Cmd::ContextHelp:
        QWhatsThis::enterWhatsThisMode();
        break;
    case Cmd::Exit:
        close();
        break;
    default:
        break;
    }
    UpdateCommandUI();
}

CCommandState CMainFrame::QueryCommand(int id) const {
    CCommandState state;
    if (const CCommandTarget* target = FocusedTarget())
        if (target->QueryCommand(id, state))
            return state;
    if (auto* view = dynamic_cast<const CCommandTarget*>(m_pActiveView))
        if (view->QueryCommand(id, state))
            return state;
    const CMailWatcher& watcher = *m_pWatcher;
    const CWatcherState& flags = watcher.State();
    auto checked = [&state](bool on) {
        state.bCheckable = true;
        state.bChecked = on;
    };
    if (id >= Cmd::FirstAccount && id <= Cmd::LastAccount) {
        state.bEnabled = id - Cmd::FirstAccount < watcher.AccountCount();
        return state;
    }
    switch (id) {
    case Cmd::CheckAll:
        state.bEnabled = watcher.AccountCount() > 0;
        break;
    case Cmd::Options:
        state.bEnabled = !flags.m_bChecking;
        break;
    case Cmd::ToggleWorkspace:
        checked(m_pWorkspaceDock && m_pWorkspaceDock->isVisibleTo(this));
        break;
    case Cmd::ToggleMessageBar:
        checked(m_pMessageDock && m_pMessageDock->isVisibleTo(this));
        break;
    case Cmd::FieldChooser:
        state.bEnabled = m_pActiveView && m_pActiveView == m_pEmailView;
        checked(m_pFieldChooserDock && !m_pFieldChooserDock->isHidden());
        break;
    case Cmd::StartEmailClient:
        state.bEnabled = !watcher.Settings().EmailClient.empty();
        break;
    case Cmd::SuspendAutoCheck:
        state.bEnabled = m_pWatcher->Scheduler().SuspendEnabled();
        checked(m_pWatcher->Scheduler().SuspendChecked());
        break;
    case Cmd::StatusBar:
        checked(!statusBar()->isHidden());
        break;
    case Cmd::StandardToolbar:
        checked(m_pToolbar && !m_pToolbar->isHidden());
        break;
    case Cmd::ShowFilters:
        checked(m_pActiveView && m_pActiveView == m_pFilterView);
        break;
    case Cmd::ShowEmails:
        checked(m_pActiveView == m_pEmailView);
        break;
    case Cmd::Cut:
    case Cmd::Copy:
    case Cmd::Paste:
    case Cmd::SelectAll:
    case Cmd::Undo:
    case Cmd::Redo:
        return EditCommandState(id);
    // Their handlers belong to the views and dialogs that own them; until one
    // takes the command it cannot be chosen.
    case Cmd::SaveMessage:
    case Cmd::PrintMessage:
    case Cmd::CheckSelected:
    case Cmd::ClearAndRecheck:
    case Cmd::AlwaysFilter:
    case Cmd::DisplayMessage:
    case Cmd::DeleteMessage:
    case Cmd::SelectAllMessages:
    case Cmd::AddToFriends:
    case Cmd::AddToBlacklist:
    case Cmd::NewMailboxWizard:
    case Cmd::SetupMailbox:
    case Cmd::HelpTopics:
    case Cmd::Help:
    case Cmd::NewFilter:
    case Cmd::DeleteFilter:
    case Cmd::ModifyFilter:
    case Cmd::MoveFilterUp:
    case Cmd::MoveFilterDown:
        state.bEnabled = false;
        break;
    default:
        break;
    }
    return state;
}

void CMainFrame::UpdateCommandUI() {
    if (!m_pCommands || m_bDestroying)
        return;
    for (int id : m_pCommands->Ids()) {
        QAction* action = m_pCommands->Action(id);
        const CCommandState state = QueryCommand(id);
        action->setEnabled(state.bEnabled);
        action->setCheckable(state.bCheckable);
        action->setChecked(state.bChecked);
    }
}

namespace {
// The Edit commands go to the focused text or list control, by its own slots.
const char* EditSlot(int id) {
    switch (id) {
    case Cmd::Cut:
        return "cut";
    case Cmd::Copy:
        return "copy";
    case Cmd::Paste:
        return "paste";
    case Cmd::SelectAll:
        return "selectAll";
    case Cmd::Undo:
        return "undo";
    case Cmd::Redo:
        return "redo";
    default:
        return nullptr;
    }
}

bool IsReadOnly(const QWidget* widget) {
    const QVariant readOnly = widget->property("readOnly");
    return readOnly.isValid() && readOnly.toBool();
}
} // namespace

CCommandState CMainFrame::EditCommandState(int id) const {
    CCommandState state;
    const QWidget* focus = QApplication::focusWidget();
    const char* slot = EditSlot(id);
    const bool has =
        focus && slot && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0;
    const bool changes = id != Cmd::Copy && id != Cmd::SelectAll;
    state.bEnabled = has && !(changes && IsReadOnly(focus));
    return state;
}

bool CMainFrame::HandleEditCommand(int id) {
    const char* slot = EditSlot(id);
    if (!slot)
        return false;
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
    return true;
}

void CMainFrame::ToggleDock(QDockWidget* dock) {
    dock->setVisible(dock->isHidden());
    UpdateCommandUI();
}

void CMainFrame::SwitchView(QWidget* view) {
    if (!view || view == m_pActiveView)
        return;
    if (m_pViews->indexOf(view) < 0)
        m_pViews->addWidget(view);
    m_pViews->setCurrentWidget(view);
    m_pActiveView = view;
    UpdateCommandUI();
}

void CMainFrame::ShowEmailView() {
    ApplySpamSettings();
    SwitchView(m_pEmailView);
    if (!m_pFilterBar->isHidden())
        m_pFilterBar->hide();
    UpdateCommandUI();
}

void CMainFrame::ShowFilterView() {
    ApplySpamSettings();
    if (!m_pFilterView)
        m_pFilterView = new CFilterView(m_pViews);
    SwitchView(m_pFilterView);
    if (m_pFilterBar->isHidden())
        m_pFilterBar->show();
    if (!m_pFieldChooserDock->isHidden())
        m_pFieldChooserDock->hide();
    if (!m_pMessageDock->isHidden())
        m_pMessageDock->hide();
    UpdateCommandUI();
}

void CMainFrame::ShowSpamSettings() {
    if (!m_pSpamForm)
        m_pSpamForm = new CFilteringFormView(m_pViews);
    SwitchView(m_pSpamForm);
}

void CMainFrame::ToggleFilterBar() {
    m_pFilterBar->setVisible(m_pFilterBar->isHidden());
    UpdateCommandUI();
}

void CMainFrame::OnFilterCategory(const QString& category) {
    if (category == "Other") {
        ShowSpamSettings();
        return;
    }
    ShowFilterView();
    if (category == "Sender")
        m_pFilterView->ShowFilterList(CFilterView::Kind::Sender);
    else if (category == "Header")
        m_pFilterView->ShowFilterList(CFilterView::Kind::Header);
    else if (category == "Friends")
        m_pFilterView->ShowFilterList(CFilterView::Kind::Friends);
    else
        m_pFilterView->ShowFilterList(CFilterView::Kind::Subject);
}

void CMainFrame::Customize() {
    CCustomizeDlg dialog(*m_pCommands, m_arrToolbar, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetToolbarButtons(dialog.Toolbar());
    m_pCommands->ApplyShortcuts(dialog.Shortcuts());
    UpdateCommandUI();
}

void CMainFrame::SetRunEntry() {
    if (!CAutostartEntry::Set(QApplication::applicationFilePath()))
        CMessageBox::Show(this, "Not found reg", Icon::None);
}

void CMainFrame::RemoveRunEntry() {
    if (!CAutostartEntry::Remove())
        CMessageBox::Show(this, "Not found reg", Icon::None);
}

// --- Checks, shutdown --------------------------------------------------------

void CMainFrame::RunCheck(const std::function<void()>& check) {
    check();
    UpdatePanes();
    UpdateCommandUI();
    // A close asked for while the check let events through happens now.
    if (m_bCloseAfterCheck && !m_pWatcher->State().m_bChecking) {
        m_bCloseAfterCheck = false;
        close();
    }
}

void CMainFrame::ShutDownSteps() {
    m_minuteTimer.stop();
    m_startupTimer.stop();
    if (!m_pWatcher->State().m_bCreating) {
        m_pWatcher->ShutDown();
        SaveLayout();
        if (m_pProgress)
            m_pProgress->DestroyProgressWindow();
    }
    if (m_pMonitor && m_pWatcher->Settings().UseDun == 1) {
        m_pMonitor->StopMonitor();
        m_monitorTimer.stop();
    }
    m_profile.Flush();
}

void CMainFrame::OnEndSession() {
    ShutDownSteps();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_bDestroying) {
        event->accept();
        return;
    }
    if (m_pWatcher->State().m_bChecking) {
        // The check is still on the stack: stop it at its next look at the
        // cancel flag and close when it has returned.
        m_bCloseAfterCheck = true;
        if (m_pProgress)
            m_pProgress->CancelProgress();
        event->ignore();
        return;
    }
    if (!m_bClosed) {
        m_bClosed = true;
        ShutDownSteps();
        m_pReport->hide();
        m_pTray->RemoveIcon();
    }
    event->accept();
    QCoreApplication::quit();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray) {
        // Minimising hides into the tray, without a task bar entry.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                m_pTray->HideToTray(this);
        });
    }
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void CMainFrame::RebuildMailboxTree() {
    QList<CWorkspaceBar::CMailboxItem> items;
    for (int i = 0; i < m_pWatcher->AccountCount(); ++i) {
        const CPopAccounts* account = m_pWatcher->AccountAt(i);
        CWorkspaceBar::CMailboxItem item;
        item.strName = Text::FromBytes(account->GetAccountName());
        item.nMessages = account->MessageCount();
        item.bError = account->m_bError != 0;
        items << item;
    }
    m_pWorkspace->RebuildMailboxTree(items);
}

void CMainFrame::UpdatePanes() {
    if (!m_pLastCheckPane)
        return;
    m_pLastCheckPane->setText(LastCheckPane());
    m_pNextCheckPane->setText(NextCheckPane());
}

QString CMainFrame::LastCheckPane() const {
    return Text::FromBytes(m_pWatcher->Scheduler().LastCheckPane());
}

QString CMainFrame::NextCheckPane() const {
    return Text::FromBytes(m_pWatcher->Scheduler().NextCheckPane());
}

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

void CMainFrame::SetTrayTip(const std::string& text) {
    m_pTray->SetTipText(Text::FromBytes(text));
}

void CMainFrame::SetProgressStatus(const std::string& text) {
    m_pProgress->SetProgressText(Text::FromBytes(text));
}

void CMainFrame::ProgressReset() {
    m_pProgress->ResetProgress();
}

void CMainFrame::ProgressShow() {
    m_pProgress->ShowProgress();
    // The check gives the window the keyboard focus, so that Escape reaches it.
    m_pProgress->activateWindow();
    m_pProgress->setFocus();
}

void CMainFrame::ProgressHide() {
    m_pProgress->HideProgress();
}

void CMainFrame::ProgressSetRange(int lower, int upper) {
    m_pProgress->SetProgressRange(lower, upper, m_nProgressStep);
}

void CMainFrame::ProgressSetStep(int step) {
    m_nProgressStep = step;
    m_pProgress->SetProgressStep(step);
}

void CMainFrame::ProgressStepIt() {
    m_pProgress->StepProgress();
}

void CMainFrame::ProgressPump() {
    UpdateCommandUI();
    m_pProgress->PumpProgressMessages(true);
}

bool CMainFrame::ProgressCancelled() const {
    return m_pProgress->IsCancelled();
}

void CMainFrame::RefreshTreeAndList() {
    RebuildMailboxTree();
    UpdatePanes();
    UpdateCommandUI();
}

void CMainFrame::Repaint() {
    UpdatePanes();
    update();
}

void CMainFrame::ApplySpamSettings() {
    // The settings form takes its edits over into the core when it is the
    // active view; until it has controls there is nothing to take.
}

void CMainFrame::ApplyTrayState(const CTrayState& state) {
    m_pTray->EndAnimation();
    if (state.bFlash) {
        m_pTray->SetAnimationIcons({state.nImage, state.nFlashImage});
        m_pTray->RunAnimation(kFlashStepMs, -1);
    } else {
        m_pTray->SetIconImage(state.nImage);
    }
    if (state.bEnsureVisible)
        m_pTray->ShowIcon();
    UpdateCommandUI();
}

void CMainFrame::PlaySoundFile(const std::string& file) {
    m_pSound->Play(Text::FromBytes(file));
}

void CMainFrame::StartDetached(const std::string& program, const std::vector<std::string>& args) {
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << Text::FromBytes(arg);
    QProcess::startDetached(Text::FromBytes(program), arguments);
}

void CMainFrame::ShowMainWindow() {
    m_pTray->RestoreFromTray(this);
}

void CMainFrame::MinimizeMainWindow() {
    m_pTray->HideToTray(this);
}

bool CMainFrame::IsMainWindowVisible() const {
    return isVisible() && !isMinimized();
}

void CMainFrame::ShowReportWindow(const std::string& text, bool topmost) {
    QString shown = Text::FromBytes(text);
    shown.replace("\r\n", "\n");
    m_pReport->ShowReport(shown, topmost);
}

void CMainFrame::HideReportWindow() {
    m_pReport->hide();
}

bool CMainFrame::IsReportWindowVisible() const {
    return m_pReport && m_pReport->isVisible();
}
