// The main window's mail views: the Mailboxes tree's selection, the e-mail
// list's fill and commands, the message bar's commands and the mailbox menu.
#include <QDesktopServices>
#include <QDockWidget>
#include <QToolBar>

#include "CMainFrame.h"
#include "check/CCertificateTrust.h"
#include "check/CMailWatcher.h"
#include "dialogs/CSenderPromptDlg.h"
#include "dialogs/CTrustCertificateDlg.h"
#include "guikit/CCommandIds.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "qtprofile/COAuthSignIn.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "records/CRecordChanges.h"
#include "views/CFieldChooserBar.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

void CMainFrame::ConnectMailViews() {
    // The views and the list's selection model must exist by now. Giving the list another model
    // later would replace the selection model and lose the two connections made to it below.
    connect(m_pWorkspace, &CWorkspaceBar::MailboxSelected, this, &CMainFrame::OnMailboxSelected);
    connect(m_pWorkspace, &CWorkspaceBar::MailboxesTabShown, this, [this] {
        ShowEmailView();
        ShowSelectedMailbox();
    });
    connect(m_pWorkspace, &CWorkspaceBar::MailboxMenuRequested, this,
            [this](const QPoint& pos) { ShowPopupMenu(PopupMenu::Mailbox, pos); });
    connect(m_pEmailView, &CVemmickView::MenuRequested, this,
            [this](const QPoint& pos) { ShowPopupMenu(PopupMenu::Message, pos); });
    // A press on the row that is already current changes no row, so currentRowChanged stays
    // silent; this handler shows the message in that case too.
    connect(m_pEmailView, &CVemmickView::MessagePressed, this, [this](int message) {
        ShowMessageInBar(message);
        UpdateCommandUI();
    });
    connect(m_pEmailView, &CVemmickView::SeenMarked, this, &CMainFrame::RefreshMailboxCounts);
    connect(m_pEmailView, &CVemmickView::RepaintRequested, this, &CMainFrame::RedrawNow);
    connect(m_pEmailView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CMainFrame::UpdateCommandUI);
    // Moving through the list with the keyboard shows each message as a
    // click does.
    connect(m_pEmailView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The index is invalid when the list loses its current row. The bar is then left
                // alone here, and the methods that fill the list set it afterwards.
                if (current.isValid())
                    ShowMessageInBar(m_pEmailView->MessageAtRow(current));
            });
}

void CMainFrame::InitialListSetUp() {
    if (!m_pFilterBar->isHidden())
        m_pFilterBar->hide();
    // The list is set up before a mailbox is selected, since a selection that reaches
    // OnMailboxSelected fills it.
    m_pEmailView->InitialSetUp(m_pFieldChooser, m_profile, m_options.bTimers);
    m_pWorkspace->SelectRememberedMailbox();
}

// Acts while the FirstRun setting is nonzero. With at least one account the flag is cleared and
// saved, and no wizard appears. With none, the wizard runs if the options allow it; this method
// does not touch the flag on that path, so a later call that finds it still set either clears it
// or offers the wizard again.
void CMainFrame::FirstRunStep() {
    CSettings& settings = m_pWatcher->Settings();
    if (!settings.FirstRun)
        return;
    if (m_pWatcher->AccountCount() > 0) {
        settings.FirstRun = 0;
        m_pWatcher->SaveSettings();
    } else if (m_options.bFirstRunWizard && RunNewMailboxWizard()) {
        m_pWorkspace->SelectRememberedMailbox();
    }
}

void CMainFrame::OnMailboxSelected(int index) {
    ShowEmailView();
    // Filled only if the e-mail list really is the active view after the switch; the bar and the
    // commands are brought up to date either way.
    if (m_pActiveView == m_pEmailView)
        m_pEmailView->ShowMailboxMessages(index);
    ShowMessageInBar(m_pEmailView->FirstSelectedMessage());
    UpdateCommandUI();
}

// Refills the list for the mailbox already selected. Unlike OnMailboxSelected it never switches
// views, which is why the MailboxesTabShown handler calls ShowEmailView first.
void CMainFrame::ShowSelectedMailbox() {
    const int selected = m_pWorkspace->SelectedMailbox();
    if (selected == CWorkspaceBar::kNone)
        return;
    // Behind the filter views the list waits for the next switch back.
    if (m_pActiveView != m_pEmailView)
        return;
    m_pEmailView->ShowMailboxMessages(selected);
    ShowMessageInBar(m_pEmailView->FirstSelectedMessage());
}

void CMainFrame::RefreshMailboxCounts() {
    m_pWorkspace->RefreshMailboxCounts(m_pWatcher->Accounts(), m_pWatcher->State());
}

// Shows message `index` of the selected mailbox, or clears the bar when there is none. If
// DisplayAlways is nonzero, the dock also opens for a message and hides without one; if it is 0,
// the dock stays as the user left it and just its content changes.
void CMainFrame::ShowMessageInBar(int index) {
    // isHidden() tells whether the dock itself was hidden. isVisible() would also be false while
    // the whole window sits in the tray.
    const bool visible = !m_pMessageDock->isHidden();
    const bool always = m_pWatcher->Settings().DisplayAlways != 0;
    const int mailbox = m_pWorkspace->SelectedMailbox();
    const CPopAccounts* account = mailbox >= 0 ? m_pWatcher->AccountAt(mailbox) : nullptr;
    // The range test covers an index left over from a longer list: with 3 messages 0 to 2 are
    // shown, while 3 falls through to clearing the bar.
    if (index != CVemmickView::kNone && account && index >= 0 && index < account->MessageCount()) {
        if (always && !visible)
            m_pMessageDock->show();
        m_pMessageBar->ShowMessage(*account->MessageAt(index));
        return;
    }
    if (always && visible)
        m_pMessageDock->hide();
    m_pMessageBar->ClearBar();
}

// Common condition of the commands that work on selected messages: the list is the active view, a
// message is selected, and the selected mailbox exists and has messages.
bool CMainFrame::MessageCommandEnabled() const {
    if (m_pActiveView != m_pEmailView ||
        m_pEmailView->FirstSelectedMessage() == CVemmickView::kNone)
        return false;
    const int mailbox = m_pWorkspace->SelectedMailbox();
    const CPopAccounts* account =
        mailbox >= 0 ? m_pWatcher->Accounts().AccountAt(mailbox) : nullptr;
    return account && account->MessageCount() > 0;
}

// Returns true when `id` is a mail command and `state` has been filled, and false when it is not
// answered here. HandleMailCommand takes the same ids, so a new command needs a case in both.
bool CMainFrame::QueryMailCommand(int id, CCommandState& state) const {
    // The state may be asked for before the views are made, hence the null tests; without a
    // workspace no mailbox counts as selected.
    const int mailbox = m_pWorkspace ? m_pWorkspace->SelectedMailbox() : CWorkspaceBar::kNone;
    const bool listShown = m_pActiveView && m_pActiveView == m_pEmailView;
    switch (id) {
    case Cmd::SaveMessage:
        state.bEnabled = m_pMessageBar && m_pMessageBar->CanSave();
        return true;
    case Cmd::PrintMessage:
        state.bEnabled = m_pMessageBar && m_pMessageBar->CanPrint();
        return true;
    case Cmd::Copy:
        // Copy and Select All are left unanswered when another view is active, and
        // HandleMailCommand declines them in the same case.
        if (!listShown)
            return false;
        state.bEnabled = m_pMessageBar->CanCopy();
        return true;
    case Cmd::SelectAll:
        if (!listShown)
            return false;
        state.bEnabled = m_pMessageBar->CanSelectAll();
        return true;
    case Cmd::CheckSelected:
    case Cmd::ClearAndRecheck:
        // Disabled while a settings dialog is open, as a check must not run over accounts being
        // edited.
        state.bEnabled = !m_pWatcher->State().m_bModalSettings && mailbox >= 0;
        return true;
    case Cmd::AlwaysFilter: {
        const CPopAccounts* account =
            mailbox >= 0 ? m_pWatcher->Accounts().AccountAt(mailbox) : nullptr;
        state.bEnabled = account != nullptr;
        state.bCheckable = true;
        // Checked for the value 1 alone; any other value of the field shows as unchecked.
        state.bChecked = account && account->m_bAlwaysFilter == 1;
        return true;
    }
    case Cmd::TrustCertificate: {
        // Only while the last check of the mailbox refused a certificate.
        const CPopAccounts* account =
            mailbox >= 0 ? m_pWatcher->Accounts().AccountAt(mailbox) : nullptr;
        // The refusal is looked up by server and port, so two mailboxes on the same server and
        // port get the same answer.
        state.bEnabled = account && !m_pWatcher->State().m_bChecking &&
                         m_pWatcher->CertificateTrust().Refused(account->GetServer(),
                                                                account->m_nPort) != nullptr;
        return true;
    }
    case Cmd::SignIn: {
        // For a mailbox that signs in with a provider, when no check runs.
        const CPopAccounts* account =
            mailbox >= 0 ? m_pWatcher->Accounts().AccountAt(mailbox) : nullptr;
        state.bEnabled = account && !m_pWatcher->State().m_bChecking &&
                         COAuthSignIn::UsesProvider(*m_pWatcher, *account);
        return true;
    }
    case Cmd::DisplayMessage:
        // It runs a check, which waits while a settings dialog is open.
        state.bEnabled = MessageCommandEnabled() && !m_bSettingsDialogOpen;
        return true;
    case Cmd::DeleteMessage:
        state.bEnabled = MessageCommandEnabled();
        return true;
    case Cmd::AddToFriends:
    case Cmd::AddToBlacklist:
        state.bEnabled = MessageCommandEnabled();
        return true;
    case Cmd::SelectAllMessages:
        // listShown is true only for a non-null active view equal to the list, so the list can be
        // used here without a test of its own.
        state.bEnabled = listShown && m_pEmailView->model()->rowCount() > 0;
        return true;
    default:
        return false;
    }
}

// True means the id belongs here, even if nothing was done, for instance when no account was
// found. The enabled state from QueryMailCommand is not asked again.
bool CMainFrame::HandleMailCommand(int id) {
    CMailWatcher& watcher = *m_pWatcher;
    const int mailbox = m_pWorkspace->SelectedMailbox();
    switch (id) {
    case Cmd::SaveMessage:
        m_pMessageBar->Save();
        return true;
    case Cmd::PrintMessage:
        m_pMessageBar->Print();
        return true;
    case Cmd::Copy:
    case Cmd::SelectAll:
        if (m_pActiveView != m_pEmailView)
            return false;
        if (id == Cmd::Copy)
            m_pMessageBar->Copy();
        else
            m_pMessageBar->SelectAll();
        return true;
    case Cmd::CheckSelected:
        // The mailbox index is captured by value, so the check stays with the mailbox selected
        // when the command was given, even if the selection moves meanwhile.
        RunCheck([&watcher, mailbox] { watcher.CheckAccount(mailbox); });
        return true;
    case Cmd::ClearAndRecheck:
        ClearEntriesAndRecheck();
        return true;
    case Cmd::AlwaysFilter:
        if (CPopAccounts* account = watcher.AccountAt(mailbox)) {
            CRecordChanges::ToggleAlwaysFilter(*account);
            watcher.SaveMailData();
        }
        return true;
    case Cmd::TrustCertificate:
        if (const CPopAccounts* account = watcher.AccountAt(mailbox))
            CTrustCertificateDlg::Offer(watcher.CertificateTrust(), account->GetServer(),
                                        account->m_nPort, this);
        return true;
    case Cmd::SignIn:
        if (CPopAccounts* account = watcher.AccountAt(mailbox))
            SignInMailbox(*account);
        return true;
    case Cmd::DisplayMessage: {
        // The text is asked for first and then fetched by a check. The result is the index of the
        // mailbox to check; a negative one means that no check is run.
        const int shown = m_pEmailView->RequestMessageText();
        if (shown >= 0)
            RunCheck([&watcher, shown] { watcher.CheckAccount(shown); });
        return true;
    }
    case Cmd::DeleteMessage:
        m_pEmailView->MarkSelectedForDeletion(false);
        return true;
    case Cmd::AddToFriends:
        AddSenders(CAddSender::Target::Friends);
        return true;
    case Cmd::AddToBlacklist:
        AddSenders(CAddSender::Target::Blacklist);
        return true;
    case Cmd::SelectAllMessages:
        m_pEmailView->SelectAllMessages();
        // Selecting everything need not move the current row, so the bar is set explicitly.
        ShowMessageInBar(m_pEmailView->FirstSelectedMessage());
        return true;
    default:
        return false;
    }
}

void CMainFrame::AddSenders(CAddSender::Target target) {
    // The selection is copied before Run, whose prompts let the user act in between. With messages
    // 2 and 5 selected, both are in the vector before the first question appears.
    std::vector<int> messages;
    for (int message = m_pEmailView->FirstSelectedMessage(); message != CVemmickView::kNone;
         message = m_pEmailView->NextSelectedMessage(message))
        messages.push_back(message);
    CAddSender adder(*m_pWatcher);
    // Run talks to the user through two callbacks: the first returns the answer to a question, the
    // second merely tells something. Both hand back the "don't ask again" choice through their
    // bool reference.
    const CAddSender::CResult result = adder.Run(
        target, m_pWorkspace->SelectedMailbox(), messages,
        [this](const std::string& text, bool& dontAsk) {
            return CSenderPromptDlg::Ask(this, Text::FromBytes(text), dontAsk);
        },
        [this](const std::string& text, bool& dontShow) {
            CSenderPromptDlg::Confirm(this, Text::FromBytes(text), dontShow);
        });
    // The red cross shows at once on the rows of blacklisted senders.
    for (int message : result.arrMarked)
        m_pEmailView->RefreshMessageRow(message);
}

// Empties the selected mailbox's records and checks it again. The clearing flag of the list stays
// set from before the records go until RunCheck returns. The return for a missing account comes
// before the flag is set, so it cannot be left on.
void CMainFrame::ClearEntriesAndRecheck() {
    CMailWatcher& watcher = *m_pWatcher;
    const int mailbox = m_pWorkspace->SelectedMailbox();
    CPopAccounts* account = watcher.AccountAt(mailbox);
    if (!account)
        return;
    m_pEmailView->SetClearing(true);
    if (CRecordChanges::ClearRecords(*account) > 0) {
        MailboxesChanged();
        // repaint() draws at once, whereas update() would wait for the event loop; the emptied
        // list is thus on screen before the check begins. If no record was cleared, there is
        // nothing to redraw.
        repaint();
    }
    RunCheck([&watcher, mailbox] { watcher.CheckAccount(mailbox); });
    m_pEmailView->SetClearing(false);
}

void CMainFrame::SignInMailbox(CPopAccounts& account) {
    m_pWatcher->Status().SetStatusText("Signing in to " + account.GetAccountName() +
                                       " in the browser...");
    std::string error;
    const bool signedIn = COAuthSignIn::SignInMailbox(
        *m_pWatcher, account, [](const QUrl& url) { QDesktopServices::openUrl(url); }, error);
    // The normal summary is put back before the result box opens, so the status does not still say
    // "Signing in" while the box waits for a click. This happens after a failure as well.
    m_pWatcher->Status().SetStatusText(m_pWatcher->Status().SummaryText(m_pWatcher->Accounts()));
    if (signedIn)
        CMessageBox::Show(this, Text::FromBytes("Signed in: " + account.GetAccountName()),
                          CMessageSink::Icon::Information);
    else
        CMessageBox::Show(this, Text::FromBytes(error), CMessageSink::Icon::Warning);
}
