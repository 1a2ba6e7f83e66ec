/*
 * Builds the main window around the mail watcher, connects commands, timers, tray and
 * notifications to it, and takes it all down in order. The constructor makes the core objects and
 * binds the commands; Create makes the views and bars, runs the watcher's start-up and then starts
 * the timers. Commands go through the router, and mail checks through RunCheck, which refreshes
 * the window afterwards and carries out a close that had to wait. The e-mail list, filter lists
 * and spam settings share one stack, with m_pActiveView naming the view in front. Closing ends in
 * closeEvent, which runs the shutdown steps once.
 */
#include "CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <functional>

#include "CAboutBox.h"
#include "CAutostartEntry.h"
#include "CCommandRouter.h"
#include "CDesktopNotifier.h"
#include "CLayoutStore.h"
#include "CMailViewsController.h"
#include "CMainFrameHost.h"
#include "CSettingsCommands.h"
#include "CSystemTray.h"
#include "check/CLoginSecret.h"
#include "check/CMailWatcher.h"
#include "dialogs/CCustomizeDlg.h"
#include "dialogs/CFilterSetupDialog.h"
#include "dialogs/CLogFileOptions.h"
#include "dialogs/CMessageReportDlg.h"
#include "dialogs/CTestMessageDlg.h"
#include "forms/CSpamDryRun.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CSoundPlayer.h"
#include "guikit/CText.h"
#include "qtprofile/CQtAccessTokens.h"
#include "records/CAccountList.h"
#include "records/CMemoryGuard.h"
#include "records/CMessageInfo.h"
#include "services/CActivityLog.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialer.h"
#include "services/CProfileStore.h"
#include "text/CReadableText.h"
#include "views/CCheckProgressWindow.h"
#include "views/CFieldChooserBar.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

constexpr int kMinuteMs = 60000;
constexpr int kTrayIdentifier = 132;

// Blocks for the tray retry; a notification area that appears meanwhile ends
// the wait early.
void WaitForTray(int seconds) {
    // With 0 seconds the deadline has already passed and the loop is skipped. Otherwise the tray
    // is looked for every 250 ms, so 2 seconds allow about eight tries. No events are handled on
    // this thread meanwhile.
    QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired() && !QSystemTrayIcon::isSystemTrayAvailable())
        QThread::msleep(250);
}

} // namespace

CMainFrame::CMainFrame(CProfileStore& profile, CDialer& dialer, CClock& clock)
    : CMainFrame(profile, dialer, clock, COptions{}) {}

// The watcher is built on the host. Members are initialised in the order of their declaration in
// the class, not in the order written here, so the host has to stay declared ahead of the watcher.
CMainFrame::CMainFrame(CProfileStore& profile, CDialer& dialer, CClock& clock, COptions options)
    : m_profile(profile), m_dialer(dialer), m_clock(clock), m_options(std::move(options)),
      m_pHost(std::make_unique<CMainFrameHost>(*this)),
      m_pWatcher(std::make_unique<CMailWatcher>(*m_pHost, profile, dialer, clock)),
      m_pSettingsCommands(std::make_unique<CSettingsCommands>(*this, dialer)),
      m_pTokens(std::make_unique<CQtAccessTokens>(profile)) {
    // A plain pointer is handed over; m_pTokens keeps the ownership, so it must last as long as
    // the login secret may use it.
    m_pWatcher->LoginSecret().SetAccessTokens(m_pTokens.get());
    // The profile belongs to the caller and can outlive this window, while the listener holds a
    // pointer to the window. The destructor therefore replaces it with an empty one.
    m_profile.SetWriteFailureListener([this](const std::string& file, const std::string& cause) {
        m_pHost->ShowProfileWriteError(file, cause);
    });
    // Both sets of commands are bound before the router exists, so from its first moment the
    // router can find their handlers.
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
        // The timers are members and children at once. Members are destroyed before the QObject
        // base, and each timer then takes itself off its parent's list, so QObject's destructor
        // does not find it there to delete.
        timer->setParent(this);
        timer->setObjectName(name);
    }
    m_minuteTimer.setInterval(kMinuteMs);
    // Fires once after the start delay, while the other two repeat. None of the timers runs yet:
    // Create starts the minute and start-up timers, and StartMonitor the third.
    m_startupTimer.setSingleShot(true);
    m_monitorTimer.setInterval(CConnectionMonitor::kPollIntervalMs);
    connect(&m_minuteTimer, &QTimer::timeout, this,
            [this] { RunCheck([this] { m_pWatcher->Scheduler().OnMinuteTick(); }); });
    connect(&m_startupTimer, &QTimer::timeout, this,
            [this] { RunCheck([this] { m_pWatcher->Scheduler().OnStartupTick(); }); });
    connect(&m_monitorTimer, &QTimer::timeout, this, [this] {
        // The monitor exists only after StartMonitor has found dial-up support, so a timer fired
        // by hand may find none.
        if (m_pMonitor)
            CMemoryGuard::Run(*m_pHost, [this] { m_pMonitor->Poll(); });
    });
    // Commands such as Cut and Paste depend on the control with the focus, so a focus change has
    // to refresh them. The application object outlives the window, which is why the destructor
    // cuts this connection by hand.
    connect(qApp, &QApplication::focusChanged, m_pRouter, &CCommandRouter::UpdateCommandUI);
}

CMainFrame::~CMainFrame() {
    // The core goes before QWidget's destructor closes the window and hides
    // the bars, whose signals must then find nothing to update.
    m_bDestroying = true;
    m_profile.SetWriteFailureListener({});
    QObject::disconnect(qApp, nullptr, m_pRouter, nullptr);
    // From here on no tick may start a check or a poll, as the objects it would use are about to
    // go.
    m_minuteTimer.stop();
    m_startupTimer.stop();
    m_monitorTimer.stop();
    // Hidden now, while the core is still there: hiding lays out the views
    // once more, and QWidget's destructor would do it after the core is gone.
    hide();
    // The views and bars go before the core they show.
    delete m_pReport;
    // The views made on first use may never have been opened; deleting a null pointer does
    // nothing. The spam form sits inside a scroll area, and deleting the form leaves that area to
    // the stack.
    delete m_pProgress;
    delete m_pFilterView;
    delete m_pSpamForm;
    // The mail views let go of the records, and stop reporting to this
    // window, before the core goes.
    for (QObject* receiver : {static_cast<QObject*>(this), static_cast<QObject*>(m_pMailViews)}) {
        // These pointers are still null when Create has not run.
        if (m_pWorkspace)
            QObject::disconnect(m_pWorkspace, nullptr, receiver, nullptr);
        if (m_pEmailView) {
            QObject::disconnect(m_pEmailView, nullptr, receiver, nullptr);
            QObject::disconnect(m_pEmailView->selectionModel(), nullptr, receiver, nullptr);
        }
    }
    if (m_pEmailView) {
        // The list itself is a child widget and is deleted by QWidget's destructor, which runs
        // after the watcher member is gone. It therefore has to drop its hold on the records now.
        m_pEmailView->ReleaseMailbox();
    }
}

// Returns false when the watcher's start-up was stopped; the timers, the trees and the remembered
// mailbox are then left undone, and the window is not ready to be shown.
bool CMainFrame::Create() {
    CMailWatcher& watcher = *m_pWatcher;
    // While this flag is set, SaveSteps writes no layout and does not shut the watcher down, so a
    // close in the middle of start-up leaves the stored layout alone.
    watcher.State().m_bCreating = true;

    m_pReport = new CMessageReportDlg(this);
    connect(m_pReport, &CMessageReportDlg::Dismissed, this,
            [this] { m_pWatcher->Notifier().ReportDismissed(); });
    connect(m_pReport, &CMessageReportDlg::MainDisplayRequested, this,
            [this] { m_pRouter->OnCommand(Cmd::ShowWindow); });

    m_pViews = new QStackedWidget(this);
    // The list comes before the bars: CreateDocks reads its hidden columns and connects to its
    // signals.
    m_pEmailView = new CVemmickView(watcher, m_pViews);
    m_pViews->addWidget(m_pEmailView);
    m_pActiveView = m_pEmailView;
    setCentralWidget(m_pViews);
    CreateBars();
    resize(1040, 640);

    // StartUp calls this function back once the settings can be read, which the tray and the
    // progress window depend on. The rest of Create waits for the result of StartUp.
    const auto started = watcher.StartUp([this, &watcher] {
        m_pProgress = new CCheckProgressWindow(m_profile);
        m_pProgress->CreateProgressWindow(this, "Checking Mailboxes...", true);
        m_pProgress->HideProgress();
        // A cancelled check brings the window forward if it is on screen; one that lies in the
        // tray stays there.
        connect(m_pProgress, &CCheckProgressWindow::Cancelled, this, [this] {
            if (isVisible()) {
                raise();
                activateWindow();
            }
        });

        // A desktop without a notification area is no reason to stop.
        CreateTray();
        m_pTray->SetDefaultItem(0, true);
        // Parking is tried after the tray has been set up and only when there is an icon. Without
        // one, the window would be hidden with nothing to click to bring it back;
        // ShowWindowAtStartup handles that case.
        if (watcher.Settings().StartMinimized && HasTray())
            m_pTray->ParkWindow(this);
        watcher.Notifier().UpdateTrayIcon();
        return true;
    });
    // Stopped is the one result that ends Create. With the others it goes on, and the secret store
    // is told whether the result was Ready.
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
    // With bTimers off the timers keep their settings and connections but do not run, so a tick
    // comes only when something fires it.
    if (m_options.bTimers)
        m_minuteTimer.start();
    watcher.Status().SetStatusText(watcher.Status().SummaryText(watcher.Accounts()));
    // The trees are filled before InitialSetUp, which selects the remembered mailbox and needs its
    // entry to be there.
    RebuildMailboxTree();
    m_pWorkspace->BuildFilterTree();
    m_pMailViews->InitialSetUp();
    // StartDelay is in seconds and the timer takes milliseconds: 5 becomes 5000.
    if (m_options.bTimers)
        m_startupTimer.start(watcher.Settings().StartDelay * 1000);
    UpdatePanes();
    m_pRouter->UpdateCommandUI();
    return true;
}

bool CMainFrame::CreateTray() {
    // The probe has to be in place before CTrayStartup::Run below tries to create the icon.
    if (m_options.trayAvailable)
        m_pTray->SetAvailabilityProbe(m_options.trayAvailable);
    // State and names are fetched by callback, so the tray menu shows the mailboxes and rules of
    // the moment and needs no notice when they change.
    m_pTray->SetCommandState([this](int id) { return m_pRouter->QueryCommand(id); });
    m_pTray->SetMailboxNames([this] {
        QStringList names;
        for (int i = 0; i < m_pWatcher->AccountCount(); ++i)
            names << Text::FromBytes(m_pWatcher->AccountAt(i)->GetAccountName());
        return names;
    });
    // Connected before the icon is tried for, so that an icon added during the attempt is reported
    // to TrayAppeared as well.
    connect(m_pTray, &CSystemTray::Command, m_pRouter, &CCommandRouter::OnCommand);
    connect(m_pTray, &CSystemTray::IconAdded, this, &CMainFrame::TrayAppeared);
    connect(m_pTray, &CSystemTray::Clicked, this, &CMainFrame::TrayClicked);
    // The settings are loaded by now.
    m_pTray->SetMonochrome(m_pWatcher->Settings().MonoTrayIcon != 0);
    // An option left empty falls back to the real thing: WaitForTray for the wait, and the test
    // for a running tray service for whether a tray is to be expected.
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
    // A default command of 0 means that none is set, and the click does nothing.
    if (const int id = m_pTray->DefaultCommand())
        m_pRouter->OnCommand(id);
}

void CMainFrame::StartMonitor() {
    CMailWatcher& watcher = *m_pWatcher;
    // Start-up has tested for the dial-up library; without it there is no monitor.
    if (watcher.DialRules().m_bRasMissing)
        return;
    // The monitor is made even when UseDun is off, so that RestartMonitor can start it later when
    // the setting changes. Only the polling depends on UseDun.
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
    // Stopped whatever the setting now says: that ends the polling when UseDun was turned off, and
    // makes a monitor already at work begin anew when it is still on.
    m_pMonitor->StopMonitor();
    m_monitorTimer.stop();
    if (m_pWatcher->Settings().UseDun == 1) {
        m_pMonitor->StartMonitor();
        if (m_options.bTimers)
            m_monitorTimer.start();
    }
}

void CMainFrame::RestoreLayout() {
    // Stamped before Load can return. Were it done later, a profile without a layout would stay
    // unstamped, and the toolbar and shortcuts saved at the end of this session would be dropped
    // at the next start.
    const bool reset = CLayoutStore::StampReset(m_profile);
    CLayout layout;
    if (!CLayoutStore::Load(m_profile, layout))
        return;
    if (!layout.geometry.isEmpty())
        restoreGeometry(layout.geometry);
    if (!layout.state.isEmpty()) {
        // restoreState compares this number with the one given to saveState and refuses a state
        // that carries another, so both calls have to use kVersion.
        restoreState(layout.state, CLayoutStore::kVersion);
        ApplyViewBars();
    }
    // After a reset the window's place and its docks are still restored; the toolbar and the
    // shortcuts keep the defaults they were built with.
    if (reset)
        return;
    // With no stored toolbar the default one from CreateToolbar stays. A stored empty toolbar is
    // applied, and leaves just the closing Customize entry.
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
    // Showing the selected message again also lets DisplayAlways decide about the message dock,
    // whose restored state may not suit the present selection.
    if (m_pActiveView == m_pEmailView)
        m_pMailViews->ShowMessageInBar(m_pEmailView->FirstSelectedMessage());
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::SaveLayout() {
    CLayout layout;
    layout.state = saveState(CLayoutStore::kVersion);
    layout.geometry = saveGeometry();
    // Taken from the list kept by SetToolbarButtons and not from the bar itself, which also holds
    // the closing separator and the Customize button.
    layout.toolbar = m_arrToolbar;
    layout.bHasToolbar = true;
    layout.shortcuts = m_pCommands->ChangedShortcuts();
    CLayoutStore::Save(m_profile, layout);
}

void CMainFrame::ShowAtStartup() {
    ShowWindowAtStartup();
    // Runs after the window has been dealt with, so a first-start wizard does not hold back the
    // main window.
    m_pMailViews->FirstRunStep();
}

void CMainFrame::ShowWindowAtStartup() {
    // Create has already put the window into the tray; showing it here would undo that.
    if (m_pTray->IsParked())
        return;
    if (HasTray()) {
        show();
        return;
    }
    // Without a tray, StartMinimized can only mean a minimised window on the task bar. The notice
    // below appears in both cases, because closing the window now has another effect than with a
    // tray.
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
        // The call returns when the check is over, though events are handled during it. The panes
        // and commands are refreshed afterwards, as the check times and the enabling rules may
        // both have changed.
        check();
        UpdatePanes();
        m_pRouter->UpdateCommandUI();
    });
    // A close asked for while the check let events through happens now.
    if (m_bCloseAfterCheck && !m_pWatcher->State().m_bChecking) {
        // Cleared before close, so the request is carried out once. The test for a running check
        // matters when calls are nested: an inner one that returns early must not close the window
        // while the outer check is still on the stack.
        m_bCloseAfterCheck = false;
        close();
    }
}

// OnEndSession calls this as well, and a close that follows runs it again through ShutDownSteps,
// so a step added here has to bear being run twice.
void CMainFrame::SaveSteps() {
    // The timers stop first, so that no automatic check starts while the data is being written.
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
    // Comes last, so that what the steps above wrote to the profile is included.
    m_profile.Flush();
}

void CMainFrame::ShutDownSteps() {
    SaveSteps();
    // These steps take things away from the running program, unlike the saving above. That is why
    // OnEndSession, after which the program may have to work on, stops at SaveSteps.
    m_pEmailView->StopTicks();
    if (!m_pWatcher->State().m_bCreating && m_pProgress)
        m_pProgress->DestroyProgressWindow();
}

void CMainFrame::Quit() {
    // Tells closeEvent that the user has already decided, so a desktop without a tray gets no
    // question.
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
        // This only asks for the end of the check. The close itself comes from RunCheck, which
        // calls close again once the check has returned, and that call then gets past this branch.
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
    // A second close event skips the shutdown but is still accepted, so the data is not saved
    // again after the watcher has been shut down.
    if (!m_bClosed) {
        m_bClosed = true;
        ShutDownSteps();
        m_pReport->hide();
        m_pTray->RemoveIcon();
        m_pDesktop->CloseCurrent();
    }
    event->accept();
    // Ends the event loop explicitly, so the program's end does not hang on Qt's rule about the
    // last visible window.
    QCoreApplication::quit();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The pointer test comes before HasTray, which uses m_pTray without looking; change events can
    // reach the window before the constructor has made the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray && HasTray()) {
        // Minimising hides into the tray, without a task bar entry.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, after the state change has been dealt with. The state is
            // tested again because the window may have been restored, or the tray lost, in
            // between.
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
    // CreateStatusBar makes both panes together, so testing one is enough. Before that, for
    // example during an early refresh, there is nothing to update.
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

// --- Bars and menus --------------------------------------------------------
// The menu bar, the "Standard" toolbar,
// the status bar with its two panes, the docking bars, the filter control
// bar and the context menus the views show.
bool CMainFrame::CreateBars() {
    // The order counts: CreateContextMenus attaches to the text box of the message bar, which
    // CreateDocks has to make first.
    CreateMenuBar();
    CreateToolbar();
    CreateStatusBar();
    CreateDocks();
    CreateFilterBar();
    CreateContextMenus();
    return true;
}

void CMainFrame::CreateMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("menuBar");
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_pCommands->Action(id));
        }
    };
    // Menus made through this helper are also kept in m_arrMenus, from which F10 opens the first
    // and MenuCommandGroups takes its categories. The refresh on opening keeps ticks and greyed
    // entries current.
    auto menu = [this, bar](const QString& title) {
        QMenu* created = bar->addMenu(title);
        connect(created, &QMenu::aboutToShow, m_pRouter, &CCommandRouter::UpdateCommandUI);
        m_arrMenus << created;
        return created;
    };
    using namespace Cmd;
    add(menu("&File"), {SaveMessage, PrintMessage, 0, Exit});
    add(menu("&Edit"), {Cut, Copy, Paste, SelectAll, 0, Undo, Redo});
    add(menu("&Mailboxes"),
        {CheckSelected, ClearAndRecheck, AlwaysFilter, TrustCertificate, SignIn, 0, CheckAll,
         StartEmailClient, 0, SuspendAutoCheck, 0, NewMailboxWizard, SetupMailbox});
    add(menu("M&essages"),
        {DisplayMessage, DeleteMessage, SelectAllMessages, 0, AddToFriends, AddToBlacklist});
    add(menu("&Tools"), {Options, 0, CustomizeDialog, FieldChooser, 0, ViewLogFile});
    QMenu* view = menu("&View");
    add(view, {ShowFilters, ShowEmails, 0});
    // The "&Toolbars" place holds the toolbar menu.
    m_pToolbarMenu = new QMenu("&Toolbars", this);
    m_pToolbarMenu->setObjectName("toolbarMenu");
    // A menu of its own, because createPopupMenu offers the same actions on a right-click. An
    // entry added here appears in both places.
    add(m_pToolbarMenu, {StandardToolbar, ToggleWorkspace, ToggleMessageBar, 0, CustomizeDialog});
    connect(m_pToolbarMenu, &QMenu::aboutToShow, m_pRouter, &CCommandRouter::UpdateCommandUI);
    view->addMenu(m_pToolbarMenu)->setData(ToolbarsPlaceholder);
    add(view, {StatusBar});
    add(menu("&Help"), {HelpTopics, 0, About});
    // F10 opens the menu bar, as on every Linux desktop.
    auto* openMenus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    openMenus->setObjectName("menuBarKey");
    connect(openMenus, &QShortcut::activated, this, [this] {
        // A hidden menu bar has nothing to open, so F10 does nothing then.
        if (!m_arrMenus.isEmpty() && menuBar()->isVisible())
            menuBar()->setActiveAction(m_arrMenus.first()->menuAction());
    });
}

void CMainFrame::SetToolbarButtons(const QList<int>& ids) {
    // Kept as given, including an id that has no action; the loop below passes over such an id,
    // but Customize and SaveLayout still see it.
    m_arrToolbar = ids;
    m_pToolbar->clear();
    for (int id : ids) {
        if (id == 0)
            m_pToolbar->addSeparator();
        else if (QAction* action = m_pCommands->Action(id)) {
            // The action goes onto the bar first, since widgetForAction finds a button only for an
            // action that is already there.
            m_pToolbar->addAction(action);
            // A command without an image is a button with its short name.
            if (action->icon().isNull())
                if (auto* button = qobject_cast<QToolButton*>(m_pToolbar->widgetForAction(action)))
                    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
    // The customise entry always ends the bar.
    m_pToolbar->addSeparator();
    // This action is made here and is not in m_arrToolbar, so it is neither saved nor offered for
    // removal, and the way back to the dialog remains even on an emptied bar.
    auto* customize = new QAction("Customize...", m_pToolbar);
    customize->setObjectName("customizeButton");
    customize->setIconText("Customize...");
    customize->setToolTip("Customize");
    customize->setStatusTip("Customize toolbars and menus.");
    connect(customize, &QAction::triggered, this,
            [this] { m_pRouter->OnCommand(Cmd::CustomizeDialog); });
    m_pToolbar->addAction(customize);
}

QList<CCustomizeDlg::CCommandGroup> CMainFrame::MenuCommandGroups() const {
    // Held in a std::function because the lambda calls itself for submenus, and a lambda cannot
    // name itself while its type is still being deduced.
    std::function<void(const QMenu*, QList<int>&)> collect = [&collect](const QMenu* menu,
                                                                        QList<int>& ids) {
        for (const QAction* action : menu->actions()) {
            // A submenu's commands join the group of the menu it hangs in: those of Toolbars are
            // listed under View. Its own action is not collected, whatever number its data holds.
            // An id is listed once in a group but may appear in several, as CustomizeDialog does
            // under Tools and View.
            if (action->menu())
                collect(action->menu(), ids);
            else if (!action->isSeparator() && action->data().toInt() > 0 &&
                     !ids.contains(action->data().toInt()))
                ids << action->data().toInt();
        }
    };
    QList<CCustomizeDlg::CCommandGroup> groups;
    for (const QMenu* menu : m_arrMenus) {
        CCustomizeDlg::CCommandGroup group;
        // The shortcut marks go from the title: "M&essages" becomes "Messages".
        group.strTitle = menu->title().remove('&');
        collect(menu, group.arrIds);
        groups << group;
    }
    // The filter list's commands are in no menu: the filter control bar
    // offers them, as their own category.
    CCustomizeDlg::CCommandGroup filters;
    filters.strTitle = m_pFilterBar->windowTitle();
    for (const QAction* action : m_pFilterBar->actions())
        if (!action->isSeparator() && action->data().toInt() > 0)
            filters.arrIds << action->data().toInt();
    groups << filters;
    return groups;
}

void CMainFrame::CreateToolbar() {
    m_pToolbar = addToolBar("Standard");
    m_pToolbar->setObjectName("Standard");
    m_pToolbar->setIconSize(QSize(24, 24));
    m_pToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The default buttons stand until RestoreLayout finds a stored toolbar.
    SetToolbarButtons(CCommandTable::DefaultToolbar());
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    m_pReadyPane = new QLabel(kReadyText, bar);
    m_pReadyPane->setObjectName("readyPane");
    // The stretch of 1 gives this pane the space left over by the two permanent ones at the right.
    bar->addWidget(m_pReadyPane, 1);
    auto pane = [bar](const QString& sizing, const QString& name) {
        auto* label = new QLabel(bar);
        label->setObjectName(name);
        // Plain text keeps Qt from reading a pane's content as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The sample text plus 16 pixels sets the least width, so the pane does not grow and
        // shrink as the times in it change.
        label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(sizing) + 16);
        label->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(label);
        return label;
    };
    m_pLastCheckPane = pane("Last Check: 00:00:00", "pane115");
    m_pNextCheckPane = pane("Next Check: 00:00:00", "pane114");
    m_pLastCheckPane->setWhatsThis("<b>Last Check</b><p>When Tarnwick last checked for mail.</p>");
    m_pNextCheckPane->setWhatsThis(
        "<b>Next Check</b><p>When the next automatic mail check is due, or why none is "
        "planned.</p>");
}

void CMainFrame::CreateDocks() {
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    m_pWorkspace = new CWorkspaceBar;
    m_pWorkspaceDock = new QDockWidget("Workspace", this);
    // saveState and restoreState recognise docks and toolbars by their object names. Changing one
    // makes Qt treat it as unknown in a stored layout, and its place is lost.
    m_pWorkspaceDock->setObjectName("workspaceBar");
    m_pWorkspaceDock->setWidget(m_pWorkspace);
    addDockWidget(Qt::LeftDockWidgetArea, m_pWorkspaceDock);
    resizeDocks({m_pWorkspaceDock}, {200}, Qt::Horizontal);

    m_pMessageBar = new CMessageBar;
    m_pMessageDock = new QDockWidget("Message Display", this);
    m_pMessageDock->setObjectName("messageBar");
    m_pMessageDock->setWidget(m_pMessageBar);
    addDockWidget(Qt::BottomDockWidgetArea, m_pMessageDock);
    resizeDocks({m_pMessageDock}, {150}, Qt::Vertical);
    // Starts hidden; ShowMessageInBar opens it under DisplayAlways, and the menu entry opens it at
    // other times.
    m_pMessageDock->hide();

    m_pFieldChooser = new CFieldChooserBar;
    m_pFieldChooser->SetHiddenColumns(m_pEmailView->HiddenColumns());
    m_pFieldChooserDock = new QDockWidget("Email Field Chooser", this);
    m_pFieldChooserDock->setObjectName("fieldChooser");
    // A line that says what the list is for, above it.
    auto* chooser = new QWidget;
    auto* chooserLayout = new QVBoxLayout(chooser);
    chooserLayout->setContentsMargins(4, 4, 4, 4);
    auto* hint = new QLabel(CFieldChooserBar::kHint, chooser);
    hint->setObjectName("fieldChooserHint");
    hint->setWordWrap(false);
    chooserLayout->addWidget(hint);
    chooserLayout->addWidget(m_pFieldChooser, 1);
    m_pFieldChooserDock->setWidget(chooser);
    // With no area allowed, the user cannot dock the chooser. It is still added to the window, so
    // that it belongs to its layout, and is then made to float.
    m_pFieldChooserDock->setAllowedAreas(Qt::NoDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, m_pFieldChooserDock);
    m_pFieldChooserDock->setFloating(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A third of the way down the screen: 360 on a height of 1080, or 200 when no screen is known.
    const int third = screen ? screen->geometry().height() / 3 : 200;
    // The hint does not wrap, so the width follows what the contents ask for, with 180 as the
    // least.
    m_pFieldChooserDock->setGeometry(100, third, std::max(180, chooser->sizeHint().width()), 200);
    m_pFieldChooserDock->hide();

    // A dock can also be closed by its own button, without a command; this keeps the ticks in the
    // menus right in that case too.
    for (QDockWidget* dock : {m_pWorkspaceDock, m_pMessageDock, m_pFieldChooserDock})
        connect(dock, &QDockWidget::visibilityChanged, m_pRouter, &CCommandRouter::UpdateCommandUI);
    // What's This? help for everything in a bar that has none of its own.
    m_pViews->setWhatsThis(
        "<b>Main view</b><p>The e-mail list of the mailbox chosen in the Mailboxes tab, or the "
        "filter list or spam settings chosen in the Filters tab.</p>");
    m_pWorkspaceDock->setWhatsThis(
        "<b>Mailbox/Filter List</b><p>The Mailboxes tab lists your mailboxes with the number of "
        "messages waiting in each; right-click one for its commands. The Filters tab lists the "
        "filter lists and the spam settings.</p>");
    m_pMessageDock->setWhatsThis(
        "<b>Message Display</b><p>The header values and the text of the message selected in "
        "the e-mail list.</p>");
    m_pFieldChooserDock->setWhatsThis(
        "<b>Email Field Chooser</b><p>The columns hidden from the e-mail list. Drag a column "
        "header here to hide it, or from here onto the list's header to show it again.</p>");
    connect(m_pWorkspace, &CWorkspaceBar::FilterCategorySelected, this,
            &CMainFrame::OnFilterCategory);
    // Called here because the tree, the list and the message bar all exist by now, and Connect
    // uses their signals.
    m_pMailViews->Connect();
}

void CMainFrame::CreateFilterBar() {
    m_pFilterBar = new QToolBar("Filter Control", this);
    m_pFilterBar->setObjectName("filterControlBar");
    m_pFilterBar->setOrientation(Qt::Vertical);
    m_pFilterBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pFilterBar->setIconSize(QSize(32, 32));
    m_pFilterBar->setMovable(false);
    // These are the same action objects that the other bars use, so enabling a command shows on
    // this bar too.
    for (int id : {Cmd::NewFilter, Cmd::DeleteFilter, Cmd::ModifyFilter, Cmd::MoveFilterUp,
                   Cmd::MoveFilterDown, Cmd::TestMessage})
        m_pFilterBar->addAction(m_pCommands->Action(id));
    m_pFilterBar->setWhatsThis(
        "<b>Filter Control</b><p>Adds, modifies, deletes and reorders the rules of the filter "
        "list shown.</p>");
    addToolBar(Qt::RightToolBarArea, m_pFilterBar);
}

QMenu* CMainFrame::CommandMenu(const QString& title, const QList<std::pair<QString, int>>& items) {
    auto* menu = new QMenu(title, this);
    // Context menus have entries with texts of their own, tied to a command by id, instead of the
    // shared actions of the menu bar. Their state therefore has to be fetched when the menu opens,
    // which ApplyMenuState does.
    for (const auto& [text, id] : items)
        m_pRouter->BindItem(menu->addAction(text), id);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyMenuState(menu); });
    return menu;
}

void CMainFrame::ApplyMenuState(QMenu* menu) {
    for (QAction* action : menu->actions())
        m_pRouter->Refresh(action);
}

void CMainFrame::CreateContextMenus() {
    using namespace Cmd;
    m_contextMenus.insert(
        PopupMenu::Edit,
        CommandMenu("Edit menu", {{"Cu&t", Cut}, {"&Copy", Copy}, {"&Paste", Paste}}));
    m_contextMenus.insert(
        PopupMenu::Message,
        CommandMenu("Message menu", {{"&Display Selected Message", DisplayMessage},
                                     {"&Delete Selected Message", DeleteMessage},
                                     {"&Print Message", PrintMessage},
                                     {"Add to &Friends List", AddToFriends},
                                     {"&Add to Blacklist", AddToBlacklist}}));
    m_contextMenus.insert(
        PopupMenu::Mailbox,
        CommandMenu("Mailbox menu", {{"&Check Selected Mailbox", CheckSelected},
                                     {"Check &All", CheckAll},
                                     {"Start &Email Client", StartEmailClient},
                                     {"Clear All Entries && Re-check", ClearAndRecheck},
                                     {"Always &Filter this Mailbox", AlwaysFilter}}));
    // TestMessage needs its Cmd:: here: inside a member function the plain name finds
    // CMainFrame::TestMessage before the names brought in by the using directive.
    m_contextMenus.insert(PopupMenu::FilterList,
                          CommandMenu("Filter menu", {{"&New...", NewFilter},
                                                      {"&Modify...", ModifyFilter},
                                                      {"&Delete", DeleteFilter},
                                                      {"Move &Up", MoveFilterUp},
                                                      {"Move Do&wn", MoveFilterDown},
                                                      {"&Test a Message...", Cmd::TestMessage}}));

    auto attach = [this](QWidget* widget, PopupMenu menu) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, menu](const QPoint& pos) {
                    // The signal gives the position within the widget, while a popup menu is
                    // placed in screen coordinates.
                    ShowPopupMenu(menu, widget->mapToGlobal(pos));
                });
    };
    // The e-mail list and the Mailboxes tree select what was clicked first
    // and then ask for their menus (CMailViewsController::Connect).
    attach(m_pMessageBar->TextBox(), PopupMenu::Edit);
}

void CMainFrame::ShowPopupMenu(PopupMenu id, const QPoint& globalPos) {
    // popup returns at once and does not wait for a choice; the chosen entry reports through its
    // action.
    if (QMenu* menu = ContextMenu(id))
        menu->popup(globalPos);
}

// QMainWindow calls this for a right-click and takes over the menu it returns, so a new one is
// made every time. The actions in it still belong to the Toolbars menu's commands and outlive it.
QMenu* CMainFrame::createPopupMenu() {
    // A right-click on a bar shows the toolbar menu.
    auto* menu = new QMenu(this);
    // The new menu has no connection that refreshes it on opening, so the state is brought up to
    // date here.
    m_pRouter->UpdateCommandUI();
    menu->addActions(m_pToolbarMenu->actions());
    return menu;
}

// --- Own commands ----------------------------------------------------------
// The main window's own commands and their rules, view switching and the
// user manual.
void CMainFrame::BindWindowCommands() {
    // The handlers below keep references to the watcher and the settings commands, so neither may
    // be replaced during the window's life. Binding happens before Create, which is why several of
    // the state functions test their view pointers first.
    CMailWatcher& watcher = *m_pWatcher;
    CSettingsCommands& settings = *m_pSettingsCommands;
    // Used by the commands that open a settings dialog: not during a check, and not on top of a
    // dialog that is already open.
    auto noCheckNorDialog = [&watcher, &settings] {
        return !watcher.State().m_bChecking && !settings.IsDialogOpen();
    };
    // A command with a check mark: on says whether it is ticked.
    auto ticked = [](std::function<void()> run, std::function<bool()> on,
                     std::function<bool()> enabled = {}) {
        // Joins the state and the action of a ticked command into one handler. Leaving out the
        // last argument gives an empty function, which counts as enabled.
        return CCommandHandler{[on, enabled](CCommandState& state) {
                                   state.bEnabled = !enabled || enabled();
                                   state.bCheckable = true;
                                   state.bChecked = on();
                                   return true;
                               },
                               std::move(run)};
    };
    // Check Mail > the mailbox's name, in the tray menu.
    for (int id = Cmd::FirstAccount; id <= Cmd::LastAccount; ++id) {
        // The id carries the mailbox number: FirstAccount + 2 stands for mailbox 2. The whole
        // range is bound once, and the state function turns off the numbers beyond the present
        // accounts, so adding a mailbox needs no new binding.
        const int mailbox = id - Cmd::FirstAccount;
        Bind(
            id, [this, &watcher, mailbox] { RunCheck([&] { watcher.CheckAccount(mailbox); }); },
            [&watcher, &settings, mailbox] {
                return mailbox < watcher.AccountCount() && !settings.IsDialogOpen();
            });
    }
    Bind(
        Cmd::CheckAll, [this, &watcher] { RunCheck([&watcher] { watcher.CheckAll(); }); },
        [&watcher, &settings] { return watcher.AccountCount() > 0 && !settings.IsDialogOpen(); });
    Bind(Cmd::ShowWindow, [this] { m_pTray->RestoreFromTray(this); });
    // isVisibleTo asks whether the dock would show if the window did, so its tick stays right
    // while the window lies in the tray.
    Bind(Cmd::ToggleWorkspace,
         ticked([this] { ToggleDock(m_pWorkspaceDock); },
                [this] { return m_pWorkspaceDock && m_pWorkspaceDock->isVisibleTo(this); }));
    Bind(Cmd::ToggleMessageBar,
         ticked([this] { ToggleDock(m_pMessageDock); },
                [this] { return m_pMessageDock && m_pMessageDock->isVisibleTo(this); }));
    Bind(Cmd::FieldChooser,
         ticked(
             [this] {
                 ToggleDock(m_pFieldChooserDock);
                 // Tested after the toggle, so the place is corrected when the chooser opens and
                 // not when it closes.
                 if (m_pFieldChooserDock->isVisible())
                     KeepFieldChooserOnScreen();
             },
             [this] { return m_pFieldChooserDock && !m_pFieldChooserDock->isHidden(); },
             [this] { return m_pActiveView && m_pActiveView == m_pEmailView; }));
    Bind(Cmd::ToggleFilterBar, [this] { ToggleFilterBar(); });
    Bind(Cmd::SpamSettings, [this] { ShowSpamSettings(); });
    Bind(Cmd::ShowFilters, [this] { ShowFilterView(); });
    Bind(Cmd::ShowEmails, [this] { ShowEmailView(); });
    Bind(Cmd::CustomizeDialog, [this] { Customize(); });
    Bind(
        Cmd::Options, [&settings] { settings.RunOptions(); }, noCheckNorDialog);
    Bind(
        Cmd::NewMailboxWizard, [&settings] { settings.RunNewMailboxWizard(); }, noCheckNorDialog);
    Bind(
        Cmd::SetupMailbox, [&settings] { settings.RunSetupMailbox(); }, noCheckNorDialog);
    for (int id : {Cmd::HelpTopics, Cmd::Help})
        Bind(id, [this, id] { OpenHelp(id); });
    Bind(
        Cmd::StartEmailClient, [&watcher] { watcher.Notifier().StartEmailClient(); },
        [&watcher] { return !watcher.Settings().EmailClient.empty(); });
    // Suspending changes when the next check is due, so the status panes are refreshed together
    // with the switch.
    Bind(Cmd::SuspendAutoCheck, ticked(
                                    [this, &watcher] {
                                        watcher.Scheduler().ToggleSuspend();
                                        UpdatePanes();
                                    },
                                    [&watcher] { return watcher.Scheduler().SuspendChecked(); },
                                    [&watcher] { return watcher.Scheduler().SuspendEnabled(); }));
    Bind(Cmd::ViewLogFile, [this] { OpenLogFile(); });
    Bind(Cmd::StatusBar, ticked([this] { statusBar()->setVisible(!statusBar()->isVisible()); },
                                [this] { return !statusBar()->isHidden(); }));
    Bind(Cmd::StandardToolbar, ticked([this] { m_pToolbar->setVisible(!m_pToolbar->isVisible()); },
                                      [this] { return m_pToolbar && !m_pToolbar->isHidden(); }));
    Bind(Cmd::About, [this] { CAboutBox::Show(this); });
    Bind(Cmd::ContextHelp, [] { QWhatsThis::enterWhatsThisMode(); });
    Bind(Cmd::Exit, [this] { Quit(); });
}

QString CMainFrame::ReadyPane() const {
    return m_pReadyPane ? m_pReadyPane->text() : QString();
}

void CMainFrame::UpdateReadyPane() {
    if (m_pReadyPane)
        m_pReadyPane->setText(m_pWatcher->State().m_bChecking ? kCheckRunningText : kReadyText);
}

void CMainFrame::KeepFieldChooserOnScreen() {
    // The chooser keeps its place unless that cuts it off the screen the
    // main window stands on; then it moves the least it must to be whole.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    // The move is made by the difference between the wanted and the present corner of the frame. A
    // frame at x 1800 that should stand at 1700 moves the dock 100 to the left; one that already
    // fits moves by nothing.
    const QRect frame = m_pFieldChooserDock->frameGeometry();
    const QPoint to = CFieldChooserBar::OnScreen(frame, shown->availableGeometry());
    m_pFieldChooserDock->move(m_pFieldChooserDock->pos() + (to - frame.topLeft()));
}

void CMainFrame::ToggleDock(QDockWidget* dock) {
    // isHidden reads the dock's own flag, so showing a hidden dock and hiding a shown one works
    // whether or not the window is on screen.
    dock->setVisible(dock->isHidden());
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::SwitchView(QWidget* view) {
    if (!view || view == m_pActiveView)
        return;
    // A view may sit inside a scroll area; the scroll area is the page.
    QWidget* page = view;
    // Climbs until the parent is the stack. The spam form, for instance, leads through the
    // viewport to its scroll area, and that is the page. A view without a parent is its own page
    // and is added below.
    while (page->parentWidget() && page->parentWidget() != m_pViews)
        page = page->parentWidget();
    if (m_pViews->indexOf(page) < 0)
        m_pViews->addWidget(page);
    m_pViews->setCurrentWidget(page);
    // Stores the view and not the page, because the rest of the class compares m_pActiveView with
    // the views themselves, the spam form among them.
    m_pActiveView = view;
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowEmailView() {
    // Takes over edits in the spam form before another view replaces it; otherwise they would be
    // left in a form that is no longer seen.
    m_pHost->ApplySpamSettings();
    SwitchView(m_pEmailView);
    if (!m_pFilterBar->isHidden())
        m_pFilterBar->hide();
    m_pEmailView->ApplyListOptions();
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowFilterView() {
    m_pHost->ApplySpamSettings();
    if (!m_pFilterView) {
        // The view gets its rule dialog from this factory, so it depends on CRuleDialog and not on
        // the dialog class made here.
        const auto makeSetup = [](const CFilterEngine& engine, FilterList kind,
                                  const QString& listName, const CFilterElement& rule,
                                  QWidget* parent) -> std::unique_ptr<CRuleDialog> {
            return std::make_unique<CFilterSetupDialog>(engine, kind, listName, rule, parent);
        };
        m_pFilterView = new CFilterView(*m_pWatcher, makeSetup, m_pViews);
        connect(m_pFilterView, &CFilterView::SelectionChanged, m_pRouter,
                &CCommandRouter::UpdateCommandUI);
        connect(m_pFilterView, &CFilterView::TestMessageRequested, this, &CMainFrame::TestMessage);
        m_pFilterView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            m_pFilterView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
                // For a scrolling view Qt gives the position relative to the viewport, so that is
                // what has to map it. Mapping through the view itself would be off by its header.
                ShowPopupMenu(PopupMenu::FilterList, m_pFilterView->viewport()->mapToGlobal(pos));
            });
    }
    // Shown from the View menu before any Filters node was chosen, the view
    // shows the first list rather than empty columns of none.
    if (m_pFilterView->ListKind() < 0)
        m_pFilterView->ShowFilterList("Subject");
    SwitchView(m_pFilterView);
    if (m_pFilterBar->isHidden())
        m_pFilterBar->show();
    // The chooser and the message dock belong to the e-mail list. ShowEmailView does not reopen
    // them; the message dock returns with the next message shown under DisplayAlways, or by its
    // command.
    if (!m_pFieldChooserDock->isHidden())
        m_pFieldChooserDock->hide();
    if (!m_pMessageDock->isHidden())
        m_pMessageDock->hide();
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowSpamSettings() {
    // Showing the form again starts from the settings: take its edits first.
    m_pHost->ApplySpamSettings();
    if (!m_pSpamForm) {
        // The form is taller and wider than the list views: it scrolls
        // inside the client area rather than growing the window or
        // squeezing the docking bars.
        auto* scroll = new QScrollArea;
        scroll->setObjectName("spamSettingsScroll");
        // Lets the form widen with the area, while scroll bars appear when the area is smaller
        // than the form can be.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_pSpamForm = new CFilteringFormView(*m_pWatcher);
        scroll->setWidget(m_pSpamForm);
        m_pViews->addWidget(scroll);
    }
    SwitchView(m_pSpamForm);
    if (!m_pFilterBar->isHidden())
        m_pFilterBar->hide();
    m_pSpamForm->ShowSettings();
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowFilterList(const QString& name) {
    // "Other" names the settings form in the tree of filters; other names are passed on as filter
    // lists.
    if (name == "Other") {
        ShowSpamSettings();
        return;
    }
    ShowFilterView();
    m_pFilterView->ShowFilterList(name);
    m_pRouter->UpdateCommandUI();
}

const CMessageInfo* CMainFrame::SelectedMessage() const {
    const int message = m_pEmailView->FirstSelectedMessage();
    // The record stays with the list's model, so the pointer is for use at once and not for
    // keeping across a check, which may change the records.
    return message == CVemmickView::kNone ? nullptr : m_pEmailView->Model().RecordAt(message);
}

void CMainFrame::PrepareTestMessage(CTestMessageDlg& dialog) const {
    if (const CMessageInfo* record = SelectedMessage()) {
        dialog.SetMessage(CSpamDryRun::RecordHeader(*record), std::uint32_t(record->m_nSize),
                          "The header lines Tarnwick keeps of the message selected in the e-mail "
                          "list. Edit them or paste another header to test it.");
        // Run straight away, so the dialog opens with the result for the selected message. With
        // nothing selected the dialog is left as it was made.
        dialog.RunTest();
    }
}

void CMainFrame::TestMessage() {
    CTestMessageDlg dialog(m_pWatcher->Engine(), this);
    PrepareTestMessage(dialog);
    dialog.exec();
}

void CMainFrame::ToggleFilterBar() {
    m_pFilterBar->setVisible(m_pFilterBar->isHidden());
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::OnFilterCategory(const QString& category) {
    ShowFilterList(category);
}

void CMainFrame::OpenLogFile() {
    CLogFileOptions::OpenLog(m_pWatcher->ActivityLog(), this);
}

void CMainFrame::Customize() {
    // The dialog works on what it is given here, and the window changes only after OK. The new
    // toolbar and shortcuts reach the profile later, when SaveLayout runs at the end of the
    // session.
    CCustomizeDlg dialog(*m_pCommands, m_arrToolbar, MenuCommandGroups(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetToolbarButtons(dialog.Toolbar());
    m_pCommands->ApplyShortcuts(dialog.Shortcuts());
    m_pRouter->UpdateCommandUI();
}

QString CMainFrame::HelpSection() const {
    // The first test is needed because the filter view is made on first use: before that its
    // pointer is null and would match a missing active view.
    if (m_pActiveView && m_pActiveView == m_pFilterView)
        return CHelpManual::kFilters;
    if (m_pActiveView && m_pActiveView == m_pSpamForm)
        return CHelpManual::kSpamSettings;
    return CHelpManual::kEmailList;
}

void CMainFrame::OpenHelp(int id) {
    // Help Topics opens the contents; the other help command opens the section on the view in
    // front.
    CHelpManual::Open(id == Cmd::HelpTopics ? QString(CHelpManual::kContents) : HelpSection(),
                      this);
}

// --- The desktop -----------------------------------------------------------
// Notifications and what their actions do.
void CMainFrame::CreateDesktopNotifier() {
    m_pDesktop = new CDesktopNotifier(QDBusConnection::sessionBus(), this);
    // Senders and subjects as the e-mail list shows them.
    m_pDesktop->SetDecoder([](const std::string& bytes) {
        return QString::fromStdString(CReadableText::HeaderValue(bytes));
    });
    connect(m_pDesktop, &CDesktopNotifier::ShowRequested, this, &CMainFrame::ShowMailbox);
    connect(m_pDesktop, &CDesktopNotifier::StartEmailClientRequested, this,
            [this] { m_pWatcher->Notifier().StartEmailClient(); });
    connect(
        m_pDesktop, &CDesktopNotifier::MarkSeenRequested, this,
        [this](const CDesktopNotice& notice) { m_pWatcher->DesktopNotices().MarkSeen(notice); });
    m_pHost->CreateLauncherEntry();
}

bool CMainFrame::HasTray() const {
    // As long as the icon is pending there is no tray to hide into or return from. Closing,
    // minimising and the first showing of the window all decide by this answer.
    return !m_pTray->IsPending();
}

bool CMainFrame::ConfirmTraylessClose() {
    return CMessageBox::Ask(this,
                            "Tarnwick has no icon in the notification area on this "
                            "desktop, so closing its window quits Tarnwick and no more "
                            "mail is checked.\n\nQuit Tarnwick?",
                            CMessageBox::Buttons::YesNo);
}

void CMainFrame::TrayAppeared() {
    // From now on the tray is where Tarnwick lives: a window left minimised
    // on the task bar goes into it, and the icon shows the present state.
    m_pWatcher->Notifier().UpdateTrayIcon();
    // Done after the icon has been updated, so the window goes to an icon that already shows the
    // right state.
    if (isMinimized())
        m_pTray->HideToTray(this);
}

void CMainFrame::ShowMailbox(int index) {
    m_pRouter->OnCommand(Cmd::ShowWindow);
    ShowEmailView();
    // A negative index stands for no particular mailbox; the window and the list still come
    // forward.
    if (index < 0 || !m_pWorkspace)
        return;
    // Picking the mailbox in the tree is what shows its list.
    QTreeWidget* tree = m_pWorkspace->MailboxTree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Entries without a parent are group headings and are skipped; a mailbox entry carries its
        // index in UserRole. If no entry has the index, the selection stays as it is.
        if (item->parent() && item->data(0, Qt::UserRole).toInt() == index) {
            m_pWorkspace->setCurrentWidget(tree);
            tree->setCurrentItem(item);
            return;
        }
    }
}
