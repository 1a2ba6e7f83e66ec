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

void CMainFrame::RunWindowCommand(int id) {
    CMailWatcher& watcher = *m_pWatcher;
    if (id >= Cmd::FirstAccount && id <= Cmd::LastAccount) {
        RunCheck([&watcher, id] { watcher.CheckAccount(id - Cmd::FirstAccount); });
        return;
    }
    switch (id) {
    case Cmd::CheckAll:
        RunCheck([&watcher] { watcher.CheckAll(); });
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
        if (m_pFieldChooserDock->isVisible())
            KeepFieldChooserOnScreen();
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
    case Cmd::TestMessage:
        TestMessage();
        break;
    case Cmd::CustomizeDialog:
        Customize();
        break;
    case Cmd::Options:
        m_pSettingsCommands->RunOptions();
        break;
    case Cmd::NewMailboxWizard:
        m_pSettingsCommands->RunNewMailboxWizard();
        break;
    case Cmd::SetupMailbox:
        m_pSettingsCommands->RunSetupMailbox();
        break;
    case Cmd::HelpTopics:
    case Cmd::Help:
        OpenHelp(id);
        break;
    case Cmd::StartEmailClient:
        watcher.Notifier().StartEmailClient();
        break;
    case Cmd::SuspendAutoCheck:
        watcher.Scheduler().ToggleSuspend();
        UpdatePanes();
        break;
    case Cmd::ViewLogFile:
        OpenLogFile();
        break;
    case Cmd::StatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case Cmd::StandardToolbar:
        m_pToolbar->setVisible(!m_pToolbar->isVisible());
        break;
    case Cmd::About:
        CAboutBox::Show(this);
        break;
    case Cmd::ContextHelp:
        QWhatsThis::enterWhatsThisMode();
        break;
    case Cmd::Exit:
        Quit();
        break;
    default:
        break;
    }
    m_pRouter->UpdateCommandUI();
}

QString CMainFrame::ReadyPane() const {
    return m_pReadyPane ? m_pReadyPane->text() : QString();
}

CCommandState CMainFrame::QueryWindowCommand(int id) const {
    CCommandState state;
    const CMailWatcher& watcher = *m_pWatcher;
    const CWatcherState& flags = watcher.State();
    auto checked = [&state](bool on) {
        state.bCheckable = true;
        state.bChecked = on;
    };
    if (id >= Cmd::FirstAccount && id <= Cmd::LastAccount) {
        state.bEnabled =
            id - Cmd::FirstAccount < watcher.AccountCount() && !m_pSettingsCommands->IsDialogOpen();
        return state;
    }
    switch (id) {
    case Cmd::CheckAll:
        state.bEnabled = watcher.AccountCount() > 0 && !m_pSettingsCommands->IsDialogOpen();
        break;
    case Cmd::Options:
    case Cmd::NewMailboxWizard:
        state.bEnabled = !flags.m_bChecking && !m_pSettingsCommands->IsDialogOpen();
        break;
    case Cmd::SetupMailbox:
        state.bEnabled = !flags.m_bChecking && !m_pSettingsCommands->IsDialogOpen();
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
    default:
        break;
    }
    return state;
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
    const QPoint to = CFieldChooserBar::OnScreen(frame, shown->availableGeometry());
    m_pFieldChooserDock->move(m_pFieldChooserDock->pos() + (to - frame.topLeft()));
}

void CMainFrame::ToggleDock(QDockWidget* dock) {
    dock->setVisible(dock->isHidden());
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::SwitchView(QWidget* view) {
    if (!view || view == m_pActiveView)
        return;
    // A view may sit inside a scroll area; the scroll area is the page.
    QWidget* page = view;
    while (page->parentWidget() && page->parentWidget() != m_pViews)
        page = page->parentWidget();
    if (m_pViews->indexOf(page) < 0)
        m_pViews->addWidget(page);
    m_pViews->setCurrentWidget(page);
    m_pActiveView = view;
    m_pRouter->UpdateCommandUI();
}

void CMainFrame::ShowEmailView() {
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
    return message == CVemmickView::kNone ? nullptr : m_pEmailView->Model().RecordAt(message);
}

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
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetToolbarButtons(dialog.Toolbar());
    m_pCommands->ApplyShortcuts(dialog.Shortcuts());
    m_pRouter->UpdateCommandUI();
}

QString CMainFrame::HelpSection() const {
    if (m_pActiveView && m_pActiveView == m_pFilterView)
        return CHelpManual::kFilters;
    if (m_pActiveView && m_pActiveView == m_pSpamForm)
        return CHelpManual::kSpamSettings;
    return CHelpManual::kEmailList;
}

void CMainFrame::OpenHelp(int id) {
    CHelpManual::Open(id == Cmd::HelpTopics ? QString(CHelpManual::kContents) : HelpSection(),
                      this);
}
