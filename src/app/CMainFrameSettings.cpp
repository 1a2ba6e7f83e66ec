// The main window's settings commands: the Options sheet, the New Mailbox
// Wizard, Setup Mailbox, and the user manual.
#include <QApplication>

#include "CMainFrame.h"
#include "CSystemTray.h"
#include "check/CMailWatcher.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CSetupMailboxDlg.h"
#include "dialogs/CVemmickOptions.h"
#include "forms/CNewAccountPlan.h"
#include "forms/COptionsPages.h"
#include "guikit/CCommandIds.h"
#include "guikit/CHelpManual.h"
#include "guikit/CSoundPlayer.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialer.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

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

void CMainFrame::BeginSettingsDialog() {
    m_bSettingsDialogOpen = true;
    m_pWatcher->Scheduler().BeginModalSettings();
    UpdatePanes();
    UpdateCommandUI();
}

void CMainFrame::EndSettingsDialog() {
    m_pWatcher->Scheduler().EndModalSettings();
    m_bSettingsDialogOpen = false;
    UpdatePanes();
    UpdateCommandUI();
}

std::vector<std::string> CMainFrame::ConnectionEntries() {
    if (m_pWatcher->DialRules().m_bRasMissing || !m_dialer.Available())
        return {};
    return m_dialer.Entries();
}

bool CMainFrame::RunOptions() {
    CMailWatcher& watcher = *m_pWatcher;
    CSettings& settings = watcher.Settings();
    BeginSettingsDialog();
    COptionsPages pages;
    pages.FromSettings(settings);
    pages.m_bDialerMissing = watcher.DialRules().m_bRasMissing;
    pages.SetConnections(ConnectionEntries());

    CVemmickOptions sheet(pages, watcher.ActivityLog(), m_pSound, this);
    const bool accepted = sheet.exec() == QDialog::Accepted;
    m_pSound->Stop();
    if (accepted) {
        pages.ToSettings(settings);
        if (settings.LoadOnStartup)
            SetRunEntry();
        else
            RemoveRunEntry();
        if (pages.m_bScheduleChanged)
            watcher.Scheduler().ScheduleNextCheck();
        RestartMonitor();
        m_pTray->SetMonochrome(settings.MonoTrayIcon != 0);
        if (m_pActiveView == m_pEmailView)
            m_pEmailView->ApplyListOptions();
        watcher.SaveSettings();
    }
    EndSettingsDialog();
    return accepted;
}

bool CMainFrame::RunNewMailboxWizard() {
    CMailWatcher& watcher = *m_pWatcher;
    CNewAccountPlan plan;
    plan.Fill(watcher.Settings());
    plan.SetConnections(ConnectionEntries());
    plan.SetDialerMissing(watcher.DialRules().m_bRasMissing || !m_dialer.Available());
    BeginSettingsDialog();
    CNewAccountWiz wizard(plan, watcher.Accounts(), this, &watcher.Profile());
    wizard.SetCertificateTrust(&watcher.CertificateTrust());
    const bool finished = wizard.exec() == QDialog::Accepted;
    int index = -1;
    if (finished) {
        index = plan.Finish(watcher);
        // A change between the local network and a connection takes effect now.
        RestartMonitor();
    }
    CNewAccountPlan::End(watcher);
    if (finished) {
        RebuildMailboxTree();
        // The new mailbox is the one the user wants to see.
        if (index < 0 || !m_pWorkspace->SelectMailbox(index))
            m_pWorkspace->SelectRememberedMailbox();
        ShowSelectedMailbox();
    }
    EndSettingsDialog();
    // A mailbox of an OAuth2 provider has its sign-in in the browser next,
    // as Mailboxes > Sign In... would run it.
    if (index >= 0 && plan.SignsInAfterFinish())
        if (CPopAccounts* account = watcher.AccountAt(index))
            SignInMailbox(*account);
    return index >= 0;
}

void CMainFrame::RunSetupMailbox() {
    // No check may start while the list is edited: it holds the accounts by
    // index, and a removal it refused would leave a nameless mailbox behind.
    BeginSettingsDialog();
    {
        CSetupMailboxDlg dialog(*m_pWatcher, this);
        dialog.exec();
    }
    EndSettingsDialog();
    m_pWatcher->SaveMailData();
    RebuildMailboxTree();
    m_pWorkspace->SelectRememberedMailbox();
    ShowSelectedMailbox();
    UpdateCommandUI();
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
