#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include "dialogs/CCustomizeDlg.h"

#include <functional>
#include <memory>

#include "CMainFrameHost.h"
#include "CPopupMenu.h"
#include "forms/CAddSender.h"
#include "guikit/CCommandTarget.h"
#include "services/CTrayStartup.h"
#include "services/CWatcherHost.h"

class CQtAccessTokens;
class CCheckProgressWindow;
class CClock;
class CCommandRouter;
class CCommandTable;
class CConnectionMonitor;
class CDesktopNotifier;
class CDialer;
class CFieldChooserBar;
class CFilterView;
class CFilteringFormView;
class CMailViewsController;
class CMailWatcher;
class CMainFrameHost;
class CMessageInfo;
class CPopAccounts;
class CMessageBar;
class CMessageReportDlg;
class CProfileStore;
class CSettingsCommands;
class CSoundPlayer;
class CSystemTray;
class CTestMessageDlg;
class CVemmickView;
class CWorkspaceBar;
class QDockWidget;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;

// The program's main window: the menu bar, toolbar, status bar and docking
// bars, the three views of its client area, the command table with its
// enabling rules, the tray icon, the progress and report windows, and the
// core state object it drives. The core reaches it through its host
// (CMainFrameHost).
//
// Create() runs the window's start-up steps in order; false means the
// program must end (the reason has been shown). Closing the window, or the
// end of the desktop session, saves everything; nothing is saved while
// start-up has not finished.
class CMainFrame : public QMainWindow, public CCommandTarget {
    Q_OBJECT
public:
    // What start-up may be told instead of the real desktop (tests).
    struct COptions {
        std::function<bool()> trayAvailable; // default: the notification area exists
        // default: the desktop's tray service (StatusNotifierWatcher) is on
        // the session bus, so a notification area is on its way
        std::function<bool()> trayExpected;
        CTrayStartup::Wait trayWait; // default: blocks, ends early when the tray appears
        bool bTimers = true;         // start the minute and start-up timers
        bool bFirstRunWizard = true; // ShowAtStartup opens the wizard at a first start
    };

    CMainFrame(CProfileStore& profile, CDialer& dialer, CClock& clock, COptions options);
    CMainFrame(CProfileStore& profile, CDialer& dialer, CClock& clock);
    ~CMainFrame() override;

    bool Create();
    // The saved layout and customisations (after Create, before the window
    // shows); then the view on screen sets the bars that belong to it.
    void RestoreLayout();
    void SaveLayout();
    // Shows the window unless start-up parked it in the tray; without a tray
    // it shows it (minimised to the task bar with StartMinimized) and tells
    // the user where Tarnwick is.
    // Then, at a first start (FirstRun), opens the New Mailbox Wizard when
    // there is no mailbox.
    void ShowAtStartup();
    // The icon is in a notification area. Without one the window is never
    // hidden (minimising leaves it on the task bar) and the close box asks
    // before it quits; a notification area that appears later takes over.
    bool HasTray() const;

    // Where every command goes (the focused bar, the active view, the mail
    // views, the Edit commands, then the window's own).
    CCommandRouter& Router() { return *m_pRouter; }
    // The ready pane: "Ready", or that a check runs.
    void UpdateReadyPane();
    // The window is going: nothing is to be updated any more.
    bool IsDestroying() const { return m_bDestroying; }
    static constexpr const char* kReadyText = "Ready";
    static constexpr const char* kCheckRunningText =
        "Checking mail: Setup Mailbox, Options and the other dialogs can be opened when the check "
        "has finished";
    static constexpr const char* kWaitsForCheckTip = " (when the mail check has finished)";
    QString ReadyPane() const;

    void SwitchView(QWidget* view);
    // The mail views: which list shows, what the message bar shows, their commands.
    CMailViewsController& MailViews() { return *m_pMailViews; }
    // Runs a check (or a timer's step that may start one) inside the
    // out-of-memory guard, then updates the panes and commands.
    void RunCheck(const std::function<void()>& check);
    // The status bar's panes as the core's state has them now.
    void UpdatePanes();
    // The Mailboxes tree made anew from the accounts.
    void RebuildMailboxTree();
    // Stops the connection monitor and starts it again when UseDun is 1.
    void RestartMonitor();

    void ShowEmailView();
    void ShowFilterView();
    void ShowSpamSettings();
    // The workspace tree's Filters nodes: "Subject", "Sender", "Header" and
    // "Friends" show that rule list, "Other" the spam settings form.
    void ShowFilterList(const QString& name);
    // "Test a message" on the message selected in the e-mail list, or on a
    // pasted header when none is selected.
    void TestMessage();
    // Puts the selected message into the dialog and tests it; nothing when
    // no message is selected.
    void PrepareTestMessage(CTestMessageDlg& dialog) const;
    void ToggleFilterBar();

    // The commands that open a settings dialog, and the autostart entry.
    CSettingsCommands& SettingsCommands() { return *m_pSettingsCommands; }
    // Help Topics opens the manual's contents, Help the section of the view.
    void OpenHelp(int id);
    QString HelpSection() const;

    // Stops the timers and saves (the desktop session is ending).
    void OnEndSession();
    // Closes the window and ends the program without asking (Exit, a
    // termination signal); a plain close() is the close box.
    void Quit();

    // A context menu the views show.
    QMenu* ContextMenu(PopupMenu id) const { return m_contextMenus.value(id, nullptr); }
    void ShowPopupMenu(PopupMenu id, const QPoint& globalPos);
    // The toolbar menu (bars to show or hide), as the View menu and a
    // right-click on a bar show it.
    QMenu* ToolbarMenu() const { return m_pToolbarMenu; }
    QMenu* createPopupMenu() override;

    CMailWatcher& Watcher() { return *m_pWatcher; }
    CProfileStore& Profile() { return m_profile; }
    const COptions& StartOptions() const { return m_options; }
    // What the core calls; also the sink of what the window's own commands report.
    CMainFrameHost& Host() { return *m_pHost; }
    // nullptr when there is no dial-up library.
    const CConnectionMonitor* Monitor() const { return m_pMonitor.get(); }
    CCommandTable& Commands() { return *m_pCommands; }
    CSystemTray& Tray() { return *m_pTray; }
    CDesktopNotifier& DesktopNotifier() { return *m_pDesktop; }
    CCheckProgressWindow& Progress() { return *m_pProgress; }
    CMessageReportDlg& Report() { return *m_pReport; }
    // nullptr before Create made it.
    CMessageReportDlg* ReportWindow() const { return m_pReport; }
    CSoundPlayer& Sound() { return *m_pSound; }
    QToolBar* Toolbar() const { return m_pToolbar; }
    QToolBar* FilterBar() const { return m_pFilterBar; }
    QDockWidget* WorkspaceDock() const { return m_pWorkspaceDock; }
    QDockWidget* MessageDock() const { return m_pMessageDock; }
    QDockWidget* FieldChooserDock() const { return m_pFieldChooserDock; }
    QWidget* ActiveView() const { return m_pActiveView; }
    CVemmickView* EmailView() const { return m_pEmailView; }
    CFilterView* FilterView() const { return m_pFilterView; }
    CFilteringFormView* SpamForm() const { return m_pSpamForm; }
    CWorkspaceBar* Workspace() const { return m_pWorkspace; }
    CMessageBar* MessageBar() const { return m_pMessageBar; }
    CFieldChooserBar* FieldChooserList() const { return m_pFieldChooser; }
    QString LastCheckPane() const;
    QString NextCheckPane() const;
    QList<int> ToolbarButtons() const { return m_arrToolbar; }
    void SetToolbarButtons(const QList<int>& ids);
    // Every command of the menu bar, by menu, as the customise dialog offers them.
    QList<CCustomizeDlg::CCommandGroup> MenuCommandGroups() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Bars.
    bool CreateBars();
    void CreateMenuBar();
    void CreateToolbar();
    void CreateStatusBar();
    void CreateDocks();
    void CreateFilterBar();
    void CreateContextMenus();
    // The window's own commands, last in the router's order, bound to their handlers.
    void BindWindowCommands();
    QMenu* CommandMenu(const QString& title, const QList<std::pair<QString, int>>& items);
    void ApplyMenuState(QMenu* menu);

    // The filter control bar and the message bar as the active view wants them.
    void ApplyViewBars();
    bool CreateTray();
    // Desktop notifications.
    void CreateDesktopNotifier();
    // Closing by the close box without a tray: asks whether to quit.
    bool ConfirmTraylessClose();
    void TrayAppeared();
    // A click on the tray icon: the default item, Show Window, or back into
    // the tray when the window is on screen and active.
    void TrayClicked();
    void ShowMailbox(int index);
    void StartMonitor();
    // What the end of the desktop session and a real shutdown share: the
    // check timers stopped, everything saved, the connection monitor stopped.
    void SaveSteps();
    // SaveSteps, then the new-mail timer stopped and the progress window destroyed.
    void ShutDownSteps();
    void OnFilterCategory(const QString& category);
    void ShowWindowAtStartup();
    // The record selected in the e-mail list, or nullptr.
    const CMessageInfo* SelectedMessage() const;
    void Customize();
    // View Log File: the log (made empty when it does not exist yet) in the
    // desktop's program for text files; a message when none can be started.
    void OpenLogFile();
    void ToggleDock(QDockWidget* dock);
    void KeepFieldChooserOnScreen();

    CProfileStore& m_profile;
    CDialer& m_dialer;
    CClock& m_clock;
    COptions m_options;
    // Before the core, which is given it.
    std::unique_ptr<CMainFrameHost> m_pHost;
    std::unique_ptr<CMailWatcher> m_pWatcher;
    std::unique_ptr<CSettingsCommands> m_pSettingsCommands;
    CMailViewsController* m_pMailViews = nullptr;
    // Refreshes the tokens of mailboxes that sign in with a provider.
    std::unique_ptr<CQtAccessTokens> m_pTokens;
    std::unique_ptr<CConnectionMonitor> m_pMonitor;

    CCommandTable* m_pCommands = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    CSystemTray* m_pTray = nullptr;
    CDesktopNotifier* m_pDesktop = nullptr;
    CCheckProgressWindow* m_pProgress = nullptr;
    CMessageReportDlg* m_pReport = nullptr;
    CSoundPlayer* m_pSound = nullptr;

    QToolBar* m_pToolbar = nullptr;
    QList<int> m_arrToolbar;
    QToolBar* m_pFilterBar = nullptr;
    QLabel* m_pReadyPane = nullptr;
    QLabel* m_pLastCheckPane = nullptr;
    QLabel* m_pNextCheckPane = nullptr;
    QDockWidget* m_pWorkspaceDock = nullptr;
    QDockWidget* m_pMessageDock = nullptr;
    QDockWidget* m_pFieldChooserDock = nullptr;
    CWorkspaceBar* m_pWorkspace = nullptr;
    CMessageBar* m_pMessageBar = nullptr;
    CFieldChooserBar* m_pFieldChooser = nullptr;
    QMenu* m_pToolbarMenu = nullptr;
    QMap<PopupMenu, QMenu*> m_contextMenus;
    QList<QMenu*> m_arrMenus;

    QStackedWidget* m_pViews = nullptr;
    CVemmickView* m_pEmailView = nullptr;
    CFilterView* m_pFilterView = nullptr;
    CFilteringFormView* m_pSpamForm = nullptr;
    QWidget* m_pActiveView = nullptr;

    QTimer m_minuteTimer;
    QTimer m_startupTimer;
    QTimer m_monitorTimer;
    bool m_bCloseAfterCheck = false;
    // Exit, the end of the session or a termination signal asked to end.
    bool m_bQuitRequested = false;
    bool m_bClosed = false;
    bool m_bDestroying = false;
};
