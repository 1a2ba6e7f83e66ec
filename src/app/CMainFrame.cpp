#include "CMainFrame.h"
#include "CCommandRouter.h"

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
#include "CDesktopNotifier.h"
#include "CLayoutStore.h"
#include "CMailViewsController.h"
#include "CMainFrameHost.h"
#include "CSettingsCommands.h"
#include "CSystemTray.h"
#include "check/CLoginSecret.h"
#include "check/CMailWatcher.h"
#include "dialogs/CCustomizeDlg.h"
#include "dialogs/CMessageReportDlg.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CMessageBox.h"
#include "guikit/CSoundPlayer.h"
#include "guikit/CText.h"
#include "qtprofile/CQtAccessTokens.h"
#include "records/CAccountList.h"
#include "records/CMemoryGuard.h"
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
      m_pHost(std::make_unique<CMainFrameHost>(*this)),
      m_pWatcher(std::make_unique<CMailWatcher>(*m_pHost, profile, dialer, clock)),
      m_pSettingsCommands(std::make_unique<CSettingsCommands>(*this, dialer)),
      m_pTokens(std::make_unique<CQtAccessTokens>(profile)) {
    m_pWatcher->LoginSecret().SetAccessTokens(m_pTokens.get());
    m_pMailViews = new CMailViewsController(*this);
    BindWindowCommands();
    setObjectName("mainFrame");
    setWindowTitle("Anti-Spam & Email Notification - Tarnwick");
    setWindowIcon(CSystemTray::Image(TrayImage::Idle));
    m_pRouter = new CCommandRouter(*this);
    m_pCommands = &m_pRouter->Commands();
    for (int id : m_pCommands->Ids())
        addAction(m_pCommands->Action(id)); // shortcuts work while the menus are closed
    m_pTray = new CSystemTray(this);
    m_pSound = new CSoundPlayer(this);
    CreateDesktopNotifier();
    // Named children, so that tests can find and fire them.
    for (auto [timer, name] : {std::pair{&m_minuteTimer, "minuteTimer"},
                               {&m_startupTimer, "startupTimer"},
                               {&m_monitorTimer, "monitorTimer"}}) {
        timer->setParent(this);
        timer->setObjectName(name);
    }
    m_minuteTimer.setInterval(kMinuteMs);
    m_startupTimer.setSingleShot(true);
    m_monitorTimer.setInterval(CConnectionMonitor::kPollIntervalMs);
    connect(&m_minuteTimer, &QTimer::timeout, this,
            [this] { RunCheck([this] { m_pWatcher->Scheduler().OnMinuteTick(); }); });
    connect(&m_startupTimer, &QTimer::timeout, this,
            [this] { RunCheck([this] { m_pWatcher->Scheduler().OnStartupTick(); }); });
    connect(&m_monitorTimer, &QTimer::timeout, this, [this] {
        if (m_pMonitor)
            CMemoryGuard::Run(*m_pHost, [this] { m_pMonitor->Poll(); });
    });
    connect(qApp, &QApplication::focusChanged, m_pRouter, &CCommandRouter::UpdateCommandUI);
}

CMainFrame::~CMainFrame() {
    // The core goes before QWidget's destructor closes the window and hides
    // the bars, whose signals must then find nothing to update.
    m_bDestroying = true;
    QObject::disconnect(qApp, nullptr, m_pRouter, nullptr);
    m_minuteTimer.stop();
    m_startupTimer.stop();
    m_monitorTimer.stop();
    // Hidden now, while the core is still there: hiding lays out the views
    // once more, and QWidget's destructor would do it after the core is gone.
    hide();
    // The views and bars go before the core they show.
    delete m_pReport;
    delete m_pProgress;
    delete m_pFilterView;
    delete m_pSpamForm;
    // The mail views let go of the records, and stop reporting to this
    // window, before the core goes.
    for (QObject* receiver : {static_cast<QObject*>(this), static_cast<QObject*>(m_pMailViews)}) {
        if (m_pWorkspace)
            QObject::disconnect(m_pWorkspace, nullptr, receiver, nullptr);
        if (m_pEmailView) {
            QObject::disconnect(m_pEmailView, nullptr, receiver, nullptr);
            QObject::disconnect(m_pEmailView->selectionModel(), nullptr, receiver, nullptr);
        }
    }
    if (m_pEmailView) {
        m_pEmailView->ReleaseMailbox();
    }
}

bool CMainFrame::Create() {
    CMailWatcher& watcher = *m_pWatcher;
    watcher.State().m_bCreating = true;

    m_pReport = new CMessageReportDlg(this);
    connect(m_pReport, &CMessageReportDlg::Dismissed, this,
            [this] { m_pWatcher->Notifier().ReportDismissed(); });
    connect(m_pReport, &CMessageReportDlg::MainDisplayRequested, this,
            [this] { m_pRouter->OnCommand(Cmd::ShowWindow); });

    m_pViews = new QStackedWidget(this);
    m_pEmailView = new CVemmickView(watcher, m_pViews);
    m_pViews->addWidget(m_pEmailView);
    m_pActiveView = m_pEmailView;
    setCentralWidget(m_pViews);
    CreateBars();
    resize(1040, 640);

    const auto started = watcher.StartUp([this, &watcher] {
        m_pProgress = new CCheckProgressWindow(m_profile);
        m_pProgress->CreateProgressWindow(this, "Checking Mailboxes...", true);
        m_pProgress->HideProgress();
        connect(m_pProgress, &CCheckProgressWindow::Cancelled, this, [this] {
            if (isVisible()) {
                raise();
                activateWindow();
            }
        });

        // A desktop without a notification area is no reason to stop.
        CreateTray();
        m_pTray->SetDefaultItem(0, true);
        if (watcher.Settings().StartMinimized && HasTray())
            m_pTray->ParkWindow(this);
        watcher.Notifier().UpdateTrayIcon();
        return true;
    });
    if (started == CMailWatcher::StartUpResult::Stopped)
        return false;
    watcher.SettleSecretStore(started == CMailWatcher::StartUpResult::Ready);
    // "Load when I log in" holds from the first start on, not only after the
    // Options sheet has been closed with OK. A start-up has nobody to ask
    // about a folder that cannot take the entry; Options > OK says so.
    CAutostartEntry::Agree(watcher.Settings().LoadOnStartup != 0,
                           QApplication::applicationFilePath());
    StartMonitor();

    watcher.Scheduler().ScheduleNextCheck();
    if (m_options.bTimers)
        m_minuteTimer.start();
    watcher.Status().SetStatusText(watcher.Status().SummaryText(watcher.Accounts()));
    RebuildMailboxTree();
    m_pWorkspace->BuildFilterTree();
    m_pMailViews->InitialSetUp();
    if (m_options.bTimers)
        m_startupTimer.start(watcher.Settings().StartDelay * 1000);
    UpdatePanes();
    m_pRouter->UpdateCommandUI();
    return true;
}

bool CMainFrame::CreateTray() {
    if (m_options.trayAvailable)
        m_pTray->SetAvailabilityProbe(m_options.trayAvailable);
    m_pTray->SetCommandState([this](int id) { return m_pRouter->QueryCommand(id); });
    m_pTray->SetMailboxNames([this] {
        QStringList names;
        for (int i = 0; i < m_pWatcher->AccountCount(); ++i)
            names << Text::FromBytes(m_pWatcher->AccountAt(i)->GetAccountName());
        return names;
    });
    connect(m_pTray, &CSystemTray::Command, m_pRouter, &CCommandRouter::OnCommand);
    connect(m_pTray, &CSystemTray::IconAdded, this, &CMainFrame::TrayAppeared);
    connect(m_pTray, &CSystemTray::Clicked, this, &CMainFrame::TrayClicked);
    // The settings are loaded by now.
    m_pTray->SetMonochrome(m_pWatcher->Settings().MonoTrayIcon != 0);
    const CTrayStartup::Wait wait = m_options.trayWait ? m_options.trayWait : WaitForTray;
    const CTrayStartup::Expected expected =
        m_options.trayExpected ? m_options.trayExpected : CSystemTray::TrayServiceRunning;
    return CTrayStartup::Run(
        m_profile,
        [this] { return m_pTray->CreateIcon("", TrayImage::NewMail, kTrayIdentifier, false); },
        wait,
        [](const std::string& text, CMessageSink::Icon icon) {
            CMessageBox::Show(nullptr, Text::FromBytes(text), icon);
        },
        expected);
}

void CMainFrame::TrayClicked() {
    // The usual way of a Linux tray program: a click shows the window, and
    // hides it again when it is already in front.
    if (m_pTray->DefaultCommand() == Cmd::ShowWindow && HasTray() && isVisible() &&
        !isMinimized() && isActiveWindow()) {
        m_pTray->HideToTray(this);
        return;
    }
    if (const int id = m_pTray->DefaultCommand())
        m_pRouter->OnCommand(id);
}

void CMainFrame::StartMonitor() {
    CMailWatcher& watcher = *m_pWatcher;
    // Start-up has tested for the dial-up library; without it there is no monitor.
    if (watcher.DialRules().m_bRasMissing)
        return;
    m_pMonitor = std::make_unique<CConnectionMonitor>(m_dialer, watcher.DialRules());
    if (watcher.Settings().UseDun == 1) {
        m_pMonitor->StartMonitor();
        if (m_options.bTimers)
            m_monitorTimer.start();
    }
}

void CMainFrame::RestartMonitor() {
    if (!m_pMonitor)
        return;
    m_pMonitor->StopMonitor();
    m_monitorTimer.stop();
    if (m_pWatcher->Settings().UseDun == 1) {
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
    if (!layout.state.isEmpty()) {
        restoreState(layout.state, CLayoutStore::kVersion);
        ApplyViewBars();
    }
    if (reset)
        return;
    if (layout.bHasToolbar)
        SetToolbarButtons(layout.toolbar);
    m_pCommands->ApplyShortcuts(layout.shortcuts);
}

void CMainFrame::ApplyViewBars() {
    // The saved layout holds the bars as the last session left them, which
    // may have been for a filter view; the view on screen now decides the
    // bars that go with a view.
    if (m_pActiveView != m_pFilterView && !m_pFilterBar->isHidden())
        m_pFilterBar->hide();
    if (m_pActiveView == m_pEmailView)
        m_pMailViews->ShowMessageInBar(m_pEmailView->FirstSelectedMessage());
    m_pRouter->UpdateCommandUI();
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
    ShowWindowAtStartup();
    m_pMailViews->FirstRunStep();
}

void CMainFrame::ShowWindowAtStartup() {
    if (m_pTray->IsParked())
        return;
    if (HasTray()) {
        show();
        return;
    }
    if (m_pWatcher->Settings().StartMinimized)
        showMinimized();
    else
        show();
    m_pDesktop->ShowText("Tarnwick is running without a tray icon",
                         "This desktop has no notification area, so Tarnwick stays on the task "
                         "bar. Closing its window quits Tarnwick.");
}

// --- Checks, shutdown --------------------------------------------------------

void CMainFrame::RunCheck(const std::function<void()>& check) {
    // The timers come here without a command around them.
    CMemoryGuard::Run(*m_pHost, [this, &check] {
        check();
        UpdatePanes();
        m_pRouter->UpdateCommandUI();
    });
    // A close asked for while the check let events through happens now.
    if (m_bCloseAfterCheck && !m_pWatcher->State().m_bChecking) {
        m_bCloseAfterCheck = false;
        close();
    }
}

void CMainFrame::SaveSteps() {
    m_minuteTimer.stop();
    m_startupTimer.stop();
    if (!m_pWatcher->State().m_bCreating) {
        m_pEmailView->SaveLayout(m_profile);
        m_pWatcher->ShutDown();
        SaveLayout();
    }
    if (m_pMonitor && m_pWatcher->Settings().UseDun == 1) {
        m_pMonitor->StopMonitor();
        m_monitorTimer.stop();
    }
    m_profile.Flush();
}

void CMainFrame::ShutDownSteps() {
    SaveSteps();
    m_pEmailView->StopTicks();
    if (!m_pWatcher->State().m_bCreating && m_pProgress)
        m_pProgress->DestroyProgressWindow();
}

void CMainFrame::Quit() {
    m_bQuitRequested = true;
    close();
}

void CMainFrame::OnEndSession() {
    // The desktop may close the window next; that asks nothing. It may also
    // cancel the log-off: the windows and the tray's new-mail state stay as
    // they are, so the program works on if it does.
    m_bQuitRequested = true;
    SaveSteps();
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
    // Without a tray the close box asks, since it ends the program; Exit,
    // the end of the session and a termination signal (Quit) do not.
    if (!m_bClosed && !m_bQuitRequested && !HasTray() && !ConfirmTraylessClose()) {
        event->ignore();
        return;
    }
    if (!m_bClosed) {
        m_bClosed = true;
        ShutDownSteps();
        m_pReport->hide();
        m_pTray->RemoveIcon();
        m_pDesktop->CloseCurrent();
    }
    event->accept();
    QCoreApplication::quit();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray && HasTray()) {
        // Minimising hides into the tray, without a task bar entry.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && HasTray())
                m_pTray->HideToTray(this);
        });
    }
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click on a bar shows the toolbar menu (createPopupMenu); one on
    // the frame's own area shows nothing.
    QMainWindow::contextMenuEvent(event);
    event->accept();
}

void CMainFrame::RebuildMailboxTree() {
    m_pWorkspace->RebuildMailboxTree(m_pWatcher->Accounts(), m_pWatcher->State());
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
