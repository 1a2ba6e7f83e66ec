// The main window's own commands and their rules, view switching and the
// user manual.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>

#include "CAboutBox.h"
#include "CCommandRouter.h"
#include "CMailViewsController.h"
#include "CMainFrame.h"
#include "CMainFrameHost.h"
#include "CSettingsCommands.h"
#include "CSystemTray.h"
#include "check/CMailWatcher.h"
#include "dialogs/CCustomizeDlg.h"
#include "dialogs/CFilterSetupDialog.h"
#include "dialogs/CLogFileOptions.h"
#include "dialogs/CTestMessageDlg.h"
#include "forms/CSpamDryRun.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "records/CMemoryGuard.h"
#include "records/CMessageInfo.h"
#include "services/CActivityLog.h"
#include "views/CFieldChooserBar.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"
#include "views/CVemmickView.h"

// Ties the window's command ids to what they do and to the rules that enable or tick them, and
// holds the view switching, dock and help code behind them. Each binding pairs an action with an
// optional rule that reads the current state whenever it is asked. The handlers keep references to
// the watcher and the settings commands, so both must outlive the bindings. View changes run
// through SwitchView, which records the shown view in m_pActiveView; the field chooser's rule and
// the help section depend on it. Code that changes bars or views ends by having the router refresh
// the command states.
void CMainFrame::BindWindowCommands() {
    CMailWatcher& watcher = *m_pWatcher;
    CSettingsCommands& settings = *m_pSettingsCommands;
    // Shared by the three commands that open settings dialogs: they are barred while a mail check
    // runs and while such a dialog is already open.
    auto noCheckNorDialog = [&watcher, &settings] {
        return !watcher.State().m_bChecking && !settings.IsDialogOpen();
    };
    // A command with a check mark: on says whether it is ticked.
    auto ticked = [](std::function<void()> run, std::function<bool()> on,
                     std::function<bool()> enabled = {}) {
        // Without an enabled function the command is always available; with one, it is asked on
        // each update. The tick is likewise worked out afresh each time and not stored, so it
        // follows the real state.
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
        // Every id of the range is bound, however many mailboxes there are. FirstAccount + 2 means
        // mailbox 2, and its rule enables it only once there are at least three. A mailbox added
        // later therefore needs no new binding.
        const int mailbox = id - Cmd::FirstAccount;
        Bind(
            id, [this, &watcher, mailbox] { RunCheck([&] { watcher.CheckAccount(mailbox); }); },
            [&watcher, &settings, mailbox] {
                return mailbox < watcher.AccountCount() && !settings.IsDialogOpen();
            });
    }
    // Unlike the settings commands, this one stays enabled during a running check; only an empty
    // mailbox list or an open settings dialog bars it.
    Bind(
        Cmd::CheckAll, [this, &watcher] { RunCheck([&watcher] { watcher.CheckAll(); }); },
        [&watcher, &settings] { return watcher.AccountCount() > 0 && !settings.IsDialogOpen(); });
    Bind(Cmd::ShowWindow, [this] { m_pTray->RestoreFromTray(this); });
    // isVisibleTo asks whether the dock would show if the window did, so the tick stays while the
    // window itself is hidden. The null test lets the rule be asked before the docks exist.
    Bind(Cmd::ToggleWorkspace,
         ticked([this] { ToggleDock(m_pWorkspaceDock); },
                [this] { return m_pWorkspaceDock && m_pWorkspaceDock->isVisibleTo(this); }));
    Bind(Cmd::ToggleMessageBar,
         ticked([this] { ToggleDock(m_pMessageDock); },
                [this] { return m_pMessageDock && m_pMessageDock->isVisibleTo(this); }));
    // The chooser can be toggled only while the e-mail list is the active view. Its place is
    // checked after the toggle, and only if the toggle has just shown it.
    Bind(Cmd::FieldChooser,
         ticked(
             [this] {
                 ToggleDock(m_pFieldChooserDock);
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
    // Both ids share one handler, and the captured id lets OpenHelp tell them apart.
    for (int id : {Cmd::HelpTopics, Cmd::Help})
        Bind(id, [this, id] { OpenHelp(id); });
    // The command is available only when the settings name an e-mail client to start.
    Bind(
        Cmd::StartEmailClient, [&watcher] { watcher.Notifier().StartEmailClient(); },
        [&watcher] { return !watcher.Settings().EmailClient.empty(); });
    // The panes are updated straight after the toggle, so the status bar need not wait for its
    // next regular update.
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

// Gives an empty text as long as the status bar has not been created.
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
    const QRect frame = m_pFieldChooserDock->frameGeometry();
    // OnScreen returns the top left corner the frame should have, and the window moves by the
    // difference. If the frame is at (1850, 300) and the answer is (1740, 300), it moves 110
    // pixels left. A frame that already fits moves by nothing.
    const QPoint to = CFieldChooserBar::OnScreen(frame, shown->availableGeometry());
    m_pFieldChooserDock->move(m_pFieldChooserDock->pos() + (to - frame.topLeft()));
}

void CMainFrame::ToggleDock(QDockWidget* dock) {
    // isHidden reads the dock's own state, so the toggle works the same whether or not the main
    // window is on screen.
    dock->setVisible(dock->isHidden());
    m_pRouter->UpdateCommandUI();
}

// Makes a view the current page. A null view or the one already active returns early without a
// refresh, which is why the callers refresh the command states themselves.
void CMainFrame::SwitchView(QWidget* view) {
    if (!view || view == m_pActiveView)
        return;
    // A view may sit inside a scroll area; the scroll area is the page.
    QWidget* page = view;
    // Climbs to the widget that sits directly in m_pViews. The spam form's parent is the scroll
    // area's viewport, so two steps lead to the scroll area; a list view placed directly in
    // m_pViews takes none.
    while (page->parentWidget() && page->parentWidget() != m_pViews)
        page = page->parentWidget();
    // Being a child of m_pViews does not make a widget a page. The filter view is created with
    // that parent and becomes a page here, the first time it is shown.
    if (m_pViews->indexOf(page) < 0)
        m_pViews->addWidget(page);
    m_pViews->setCurrentWidget(page);
    // The view is stored and not its page, so comparisons with m_pSpamForm hold although the page
    // is a scroll area. It must be set before the refresh, because command rules read it.
    m_pActiveView = view;
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowEmailView() {
    // Edits in the spam form are handed over before the view changes, so leaving the form does not
    // drop them. ShowFilterView does the same.
    m_pHost->ApplySpamSettings();
    SwitchView(m_pEmailView);
    if (!m_pFilterBar->isHidden())
        m_pFilterBar->hide();
    m_pEmailView->ApplyListOptions();
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowFilterView() {
    m_pHost->ApplySpamSettings();
    // The filter view is built on first use, so m_pFilterView is null until then and other code
    // has to allow for that.
    if (!m_pFilterView) {
        // The view receives a function that makes the rule dialog, and sees the result only as a
        // CRuleDialog.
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
                // A scroll area reports the click relative to its viewport, so the position is
                // mapped through the viewport; mapping through the view itself would shift the
                // menu by the frame and header.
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
    // The field chooser and the message display belong to the e-mail list, so both close here.
    // ShowEmailView does not bring them back.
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
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_pSpamForm = new CFilteringFormView(*m_pWatcher);
        // The scroll area takes ownership of the form, and m_pViews of the scroll area. Both steps
        // must come before SwitchView, which finds the page by climbing the form's parents.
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
    // "Other" is the one category that leads to the spam settings; any other name is passed on as
    // a filter list.
    if (name == "Other") {
        ShowSpamSettings();
        return;
    }
    // This call has to come first because it creates the filter view. On first use it loads
    // "Subject", which the next line replaces with the list asked for.
    ShowFilterView();
    m_pFilterView->ShowFilterList(name);
    m_pRouter->UpdateCommandUI();
}

// Returns null when nothing is selected, so callers must test the result. With several messages
// selected, the first one counts.
const CMessageInfo* CMainFrame::SelectedMessage() const {
    const int message = m_pEmailView->FirstSelectedMessage();
    return message == CVemmickView::kNone ? nullptr : m_pEmailView->Model().RecordAt(message);
}

// Without a selected message the dialog is left as it was built and no test is run.
void CMainFrame::PrepareTestMessage(CTestMessageDlg& dialog) const {
    if (const CMessageInfo* record = SelectedMessage()) {
        dialog.SetMessage(CSpamDryRun::RecordHeader(*record), std::uint32_t(record->m_nSize),
                          "The header lines Tarnwick keeps of the message selected in the e-mail "
                          "list. Edit them or paste another header to test it.");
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
    CCustomizeDlg dialog(*m_pCommands, m_arrToolbar, MenuCommandGroups(), this);
    // Cancelling leaves toolbar and shortcuts untouched. On acceptance SetToolbarButtons also
    // stores the new list, so the dialog starts from it next time.
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetToolbarButtons(dialog.Toolbar());
    m_pCommands->ApplyShortcuts(dialog.Shortcuts());
    m_pRouter->UpdateCommandUI();
}

// The null tests matter: the filter view and the spam form are null until first shown, and an
// active view that is also null would otherwise match them. Anything else falls back to the e-mail
// list's section.
QString CMainFrame::HelpSection() const {
    if (m_pActiveView && m_pActiveView == m_pFilterView)
        return CHelpManual::kFilters;
    if (m_pActiveView && m_pActiveView == m_pSpamForm)
        return CHelpManual::kSpamSettings;
    return CHelpManual::kEmailList;
}

// HelpTopics opens the contents, whatever is on screen; the other id opens the section for the
// active view.
void CMainFrame::OpenHelp(int id) {
    CHelpManual::Open(id == Cmd::HelpTopics ? QString(CHelpManual::kContents) : HelpSection(),
                      this);
}
