/*
 * Runs the settings dialogs and carries their results into the settings, the mailbox tree and the
 * running services. Each dialog is enclosed by BeginDialog and EndDialog, which tell the scheduler
 * that modal settings are open and refresh the panes and commands. Edits to the options and the
 * new mailbox are made on a separate object, COptionsPages or CNewAccountPlan, and applied after
 * the dialog is accepted; the mailbox setup dialog works on the watcher directly.
 */
#include "CSettingsCommands.h"
#include "CCommandRouter.h"

#include <QApplication>

#include "CAutostartEntry.h"
#include "CMailViewsController.h"
#include "CMainFrame.h"
#include "CSystemTray.h"
#include "check/CMailWatcher.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CSetupMailboxDlg.h"
#include "dialogs/CVemmickOptions.h"
#include "forms/CNewAccountPlan.h"
#include "forms/COptionsPages.h"
#include "guikit/CMessageBox.h"
#include "guikit/CSoundPlayer.h"
#include "records/CPopAccounts.h"
#include "services/CDialer.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

CSettingsCommands::CSettingsCommands(CMainFrame& frame, CDialer& dialer)
    : m_frame(frame), m_dialer(dialer) {}

// Must be paired with EndDialog on every path, or the scheduler would stay in its modal state. The
// state is changed before the refresh, because the commands are enabled by it.
void CSettingsCommands::BeginDialog() {
    m_bDialogOpen = true;
    m_frame.Watcher().Scheduler().BeginModalSettings();
    m_frame.UpdatePanes();
    m_frame.Router().UpdateCommandUI();
}

void CSettingsCommands::EndDialog() {
    m_frame.Watcher().Scheduler().EndModalSettings();
    m_bDialogOpen = false;
    m_frame.UpdatePanes();
    m_frame.Router().UpdateCommandUI();
}

std::vector<std::string> CSettingsCommands::ConnectionEntries() const {
    // An empty list stands for no dial-up support as well as for no entries; the dialogs learn of
    // missing support through a separate flag.
    if (m_frame.Watcher().DialRules().m_bRasMissing || !m_dialer.Available())
        return {};
    return m_dialer.Entries();
}

bool CSettingsCommands::RunOptions() {
    CMailWatcher& watcher = m_frame.Watcher();
    CSettings& settings = watcher.Settings();
    BeginDialog();
    COptionsPages pages;
    pages.FromSettings(settings);
    pages.m_bDialerMissing = watcher.DialRules().m_bRasMissing;
    pages.SetConnections(ConnectionEntries());

    CVemmickOptions sheet(pages, watcher.ActivityLog(), &m_frame.Sound(), &m_frame);
    const bool accepted = sheet.exec() == QDialog::Accepted;
    // A sound started from the sheet would otherwise play on after it closes.
    m_frame.Sound().Stop();
    if (accepted) {
        // Comes first, since the steps below read the new settings. After Cancel the settings keep
        // their old values.
        pages.ToSettings(settings);
        if (settings.LoadOnStartup)
            SetRunEntry();
        else
            RemoveRunEntry();
        if (pages.m_bScheduleChanged)
            watcher.Scheduler().ScheduleNextCheck();
        m_frame.RestartMonitor();
        m_frame.Tray().SetMonochrome(settings.MonoTrayIcon != 0);
        if (m_frame.ActiveView() == m_frame.EmailView())
            m_frame.EmailView()->ApplyListOptions();
        watcher.SaveSettings();
    }
    EndDialog();
    return accepted;
}

bool CSettingsCommands::RunNewMailboxWizard() {
    CMailWatcher& watcher = m_frame.Watcher();
    CNewAccountPlan plan;
    plan.Fill(watcher.Settings());
    plan.SetConnections(ConnectionEntries());
    plan.SetDialerMissing(watcher.DialRules().m_bRasMissing || !m_dialer.Available());
    BeginDialog();
    CNewAccountWiz wizard(plan, watcher.Accounts(), &m_frame, &watcher.Profile());
    wizard.SetCertificateTrust(&watcher.CertificateTrust());
    const bool finished = wizard.exec() == QDialog::Accepted;
    int index = -1;
    if (finished) {
        index = plan.Finish(watcher);
        // A change between the local network and a connection takes effect now.
        m_frame.RestartMonitor();
    }
    // Runs for a cancelled wizard too, and after Finish when there is something to keep.
    CNewAccountPlan::End(watcher);
    if (finished) {
        // The tree is rebuilt before the selection, so that the new mailbox has an item to select.
        // If it cannot be selected, the remembered one is taken.
        m_frame.RebuildMailboxTree();
        // The new mailbox is the one the user wants to see.
        if (index < 0 || !m_frame.Workspace()->SelectMailbox(index))
            m_frame.Workspace()->SelectRememberedMailbox();
        m_frame.MailViews().ShowSelectedMailbox();
    }
    EndDialog();
    // A mailbox of an OAuth2 provider has its sign-in in the browser next,
    // as Mailboxes > Sign In... would run it.
    if (index >= 0 && plan.SignsInAfterFinish())
        if (CPopAccounts* account = watcher.AccountAt(index))
            m_frame.MailViews().SignInMailbox(*account);
    // Reports whether a mailbox was made, not how its sign-in went.
    return index >= 0;
}

void CSettingsCommands::RunSetupMailbox() {
    // No check may start while the list is edited: it holds the accounts by
    // index, and a removal it refused would leave a nameless mailbox behind.
    BeginDialog();
    {
        // The inner block destroys the dialog before the modal state ends. How it was closed is
        // not looked at: the mail data is saved and the tree rebuilt in any case.
        CSetupMailboxDlg dialog(m_frame.Watcher(), &m_frame);
        dialog.exec();
    }
    EndDialog();
    m_frame.Watcher().SaveMailData();
    m_frame.RebuildMailboxTree();
    m_frame.Workspace()->SelectRememberedMailbox();
    m_frame.MailViews().ShowSelectedMailbox();
    m_frame.Router().UpdateCommandUI();
}

void CSettingsCommands::SetRunEntry() {
    // Written with the path of the running program at each accepted options dialog, so an entry
    // for a moved program is renewed.
    if (!CAutostartEntry::Set(QApplication::applicationFilePath()))
        CMessageBox::Show(&m_frame,
                          "Tarnwick could not write its autostart entry " +
                              CAutostartEntry::FilePath() +
                              ", so it will not start when you log in.",
                          CMessageSink::Icon::Warning);
}

void CSettingsCommands::RemoveRunEntry() {
    if (!CAutostartEntry::Remove())
        CMessageBox::Show(&m_frame,
                          "Tarnwick could not remove its autostart entry " +
                              CAutostartEntry::FilePath() +
                              ", so it will still start when you log in.",
                          CMessageSink::Icon::Warning);
}
