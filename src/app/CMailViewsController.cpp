/*
 * Keeps the mailbox tree, the message list and the message bar in step, and answers the commands
 * on mailboxes and messages. The constructor binds the commands before the views exist; Connect
 * later wires the views' signals, and InitialSetUp selects the first mailbox to show. A selection
 * in the tree fills the list, and the list's selected or current message goes on to the bar
 * through ShowMessageInBar. Commands that contact the server hand their work to the frame's
 * RunCheck. The controller keeps no selection of its own: it asks the tree and the list each time.
 */
#include "CMailViewsController.h"
#include "CCommandRouter.h"

#include <QDesktopServices>
#include <QDockWidget>
#include <QToolBar>

#include "CMainFrame.h"
#include "CMainFrameHost.h"
#include "CSettingsCommands.h"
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

CMailViewsController::CMailViewsController(CMainFrame& frame) : QObject(&frame), m_frame(frame) {
    // The handlers look up the views through m_frame when they run, so the views may still be
    // missing here. The watcher is different: BindCommands takes a reference to it at once, so it
    // has to exist before this controller is made.
    BindCommands();
}

void CMailViewsController::Connect() {
    connect(m_frame.Workspace(), &CWorkspaceBar::MailboxSelected, this,
            &CMailViewsController::OnMailboxSelected);
    connect(m_frame.Workspace(), &CWorkspaceBar::MailboxesTabShown, this, [this] {
        // The e-mail view has to become the active one first, because ShowSelectedMailbox returns
        // without filling the list while another view is active.
        m_frame.ShowEmailView();
        ShowSelectedMailbox();
    });
    connect(m_frame.Workspace(), &CWorkspaceBar::MailboxMenuRequested, this,
            [this](const QPoint& pos) { m_frame.ShowPopupMenu(PopupMenu::Mailbox, pos); });
    connect(m_frame.EmailView(), &CVemmickView::MenuRequested, this,
            [this](const QPoint& pos) { m_frame.ShowPopupMenu(PopupMenu::Message, pos); });
    connect(m_frame.EmailView(), &CVemmickView::MessagePressed, this, [this](int message) {
        // The bar is filled before the commands are refreshed, since Save, Print and Copy take
        // their enabled state from what the bar reports.
        ShowMessageInBar(message);
        m_frame.Router().UpdateCommandUI();
    });
    connect(m_frame.EmailView(), &CVemmickView::SeenMarked, this,
            &CMailViewsController::RefreshMailboxCounts);
    connect(m_frame.EmailView(), &CVemmickView::RepaintRequested, this,
            [this] { m_frame.Host().RedrawNow(); });
    // This connection and the next belong to the selection model the list has now. Setting another
    // model on the view makes Qt create a new selection model, and both would have to be connected
    // again.
    connect(m_frame.EmailView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_frame.Router().UpdateCommandUI(); });
    // Moving through the list with the keyboard shows each message as a
    // click does.
    connect(m_frame.EmailView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index means that the list has no current row; the bar then keeps what
                // it shows.
                if (current.isValid())
                    ShowMessageInBar(m_frame.EmailView()->MessageAtRow(current));
            });
}

void CMailViewsController::InitialSetUp() {
    // isHidden reads the bar's own flag and so gives the right answer before the window is on
    // screen, when isVisible would be false in either case.
    if (!m_frame.FilterBar()->isHidden())
        m_frame.FilterBar()->hide();
    // The list gets its columns before a mailbox is selected, because a selection reported by the
    // tree goes straight to OnMailboxSelected, which fills the list.
    m_frame.EmailView()->InitialSetUp(m_frame.FieldChooserList(), m_frame.Profile(),
                                      m_frame.StartOptions().bTimers);
    m_frame.Workspace()->SelectRememberedMailbox();
}

void CMailViewsController::FirstRunStep() {
    CSettings& settings = m_frame.Watcher().Settings();
    if (!settings.FirstRun)
        return;
    // With a mailbox present the first run is over, and that is saved at once. Without one this
    // method leaves FirstRun set, even after the wizard, so a user who cancels the wizard can be
    // offered it again at the next start.
    if (m_frame.Watcher().AccountCount() > 0) {
        settings.FirstRun = 0;
        m_frame.Watcher().SaveSettings();
    } else if (m_frame.StartOptions().bFirstRunWizard &&
               m_frame.SettingsCommands().RunNewMailboxWizard()) {
        m_frame.Workspace()->SelectRememberedMailbox();
    }
}

void CMailViewsController::OnMailboxSelected(int index) {
    m_frame.ShowEmailView();
    if (m_frame.ActiveView() == m_frame.EmailView())
        m_frame.EmailView()->ShowMailboxMessages(index);
    ShowMessageInBar(m_frame.EmailView()->FirstSelectedMessage());
    m_frame.Router().UpdateCommandUI();
}

void CMailViewsController::ShowSelectedMailbox() {
    const int selected = m_frame.Workspace()->SelectedMailbox();
    if (selected == CWorkspaceBar::kNone)
        return;
    // Behind the filter views the list waits for the next switch back.
    if (m_frame.ActiveView() != m_frame.EmailView())
        return;
    m_frame.EmailView()->ShowMailboxMessages(selected);
    ShowMessageInBar(m_frame.EmailView()->FirstSelectedMessage());
}

void CMailViewsController::RefreshMailboxCounts() {
    m_frame.Workspace()->RefreshMailboxCounts(m_frame.Watcher().Accounts(),
                                              m_frame.Watcher().State());
}

void CMailViewsController::ShowMessageInBar(int index) {
    // Tests the dock's own flag rather than visibility on screen, so a dock in a window that is
    // hidden or not yet shown still counts as open.
    const bool visible = !m_frame.MessageDock()->isHidden();
    const bool always = m_frame.Watcher().Settings().DisplayAlways != 0;
    const int mailbox = m_frame.Workspace()->SelectedMailbox();
    const CPopAccounts* account = mailbox >= 0 ? m_frame.Watcher().AccountAt(mailbox) : nullptr;
    // The range test guards the dereference of MessageAt below. For a mailbox with 3 messages,
    // index 2 is shown, while 3 and kNone go on to clear the bar.
    if (index != CVemmickView::kNone && account && index >= 0 && index < account->MessageCount()) {
        // The dock is opened or closed here only under DisplayAlways. Without it the user's choice
        // stands, and just the contents of the bar change.
        if (always && !visible)
            m_frame.MessageDock()->show();
        m_frame.MessageBar()->ShowMessage(*account->MessageAt(index));
        return;
    }
    if (always && visible)
        m_frame.MessageDock()->hide();
    m_frame.MessageBar()->ClearBar();
}

// The enabling rule shared by display, delete and the two commands that add senders: the list is
// the active view, a message is selected in it, and the selected mailbox still holds messages in
// the records.
bool CMailViewsController::MessageCommandEnabled() const {
    if (m_frame.ActiveView() != m_frame.EmailView() ||
        m_frame.EmailView()->FirstSelectedMessage() == CVemmickView::kNone)
        return false;
    const int mailbox = m_frame.Workspace()->SelectedMailbox();
    const CPopAccounts* account =
        mailbox >= 0 ? m_frame.Watcher().Accounts().AccountAt(mailbox) : nullptr;
    return account && account->MessageCount() > 0;
}

int CMailViewsController::SelectedMailbox() const {
    // The commands are bound before the tree is made, so a state asked for early finds no
    // workspace and gets kNone.
    return m_frame.Workspace() ? m_frame.Workspace()->SelectedMailbox() : CWorkspaceBar::kNone;
}

CPopAccounts* CMailViewsController::SelectedAccount() const {
    const int mailbox = SelectedMailbox();
    return mailbox >= 0 ? m_frame.Watcher().AccountAt(mailbox) : nullptr;
}

bool CMailViewsController::ListShown() const {
    // The first test matters before the views are made: two null pointers would compare equal and
    // the list would count as shown.
    return m_frame.ActiveView() && m_frame.ActiveView() == m_frame.EmailView();
}

void CMailViewsController::BindCommands() {
    CMailWatcher& watcher = m_frame.Watcher();
    Bind(
        Cmd::SaveMessage, [this] { m_frame.MessageBar()->Save(); },
        [this] { return m_frame.MessageBar() && m_frame.MessageBar()->CanSave(); });
    Bind(
        Cmd::PrintMessage, [this] { m_frame.MessageBar()->Print(); },
        [this] { return m_frame.MessageBar() && m_frame.MessageBar()->CanPrint(); });
    // Copy and Select All act on the message bar while the list shows;
    // otherwise they are the focused control's.
    Bind(Cmd::Copy, {[this](CCommandState& state) {
                         // The bar is asked only once ListShown is true. The value returned below
                         // says whether this controller takes the command: false while the list is
                         // not showing leaves it to the control with the focus.
                         state.bEnabled = ListShown() && m_frame.MessageBar()->CanCopy();
                         return ListShown();
                     },
                     [this] { m_frame.MessageBar()->Copy(); }});
    Bind(Cmd::SelectAll, {[this](CCommandState& state) {
                              state.bEnabled = ListShown() && m_frame.MessageBar()->CanSelectAll();
                              return ListShown();
                          },
                          [this] { m_frame.MessageBar()->SelectAll(); }});
    // Shared by the two commands that check the selected mailbox: they are off while modal
    // settings are open or no mailbox is selected.
    auto mailboxChosen = [this, &watcher] {
        return !watcher.State().m_bModalSettings && SelectedMailbox() >= 0;
    };
    Bind(
        Cmd::CheckSelected,
        [this, &watcher] {
            // The index is copied before the check starts. The check lets events through, and
            // picking another mailbox meanwhile must not change which one is checked.
            const int mailbox = SelectedMailbox();
            m_frame.RunCheck([&watcher, mailbox] { watcher.CheckAccount(mailbox); });
        },
        mailboxChosen);
    Bind(
        Cmd::ClearAndRecheck, [this] { ClearEntriesAndRecheck(); }, mailboxChosen);
    // The tick comes from the record itself, so it follows the selected mailbox. The handler looks
    // the account up again when it runs, and saves the mail data straight after the change.
    Bind(Cmd::AlwaysFilter, {[this](CCommandState& state) {
                                 const CPopAccounts* account = SelectedAccount();
                                 state.bEnabled = account != nullptr;
                                 state.bCheckable = true;
                                 state.bChecked = account && account->m_bAlwaysFilter == 1;
                                 return true;
                             },
                             [this, &watcher] {
                                 if (CPopAccounts* account = SelectedAccount()) {
                                     CRecordChanges::ToggleAlwaysFilter(*account);
                                     watcher.SaveMailData();
                                 }
                             }});
    Bind(
        Cmd::TrustCertificate,
        [this, &watcher] {
            if (const CPopAccounts* account = SelectedAccount())
                CTrustCertificateDlg::Offer(watcher.CertificateTrust(), account->GetServer(),
                                            account->m_nPort, &m_frame);
        },
        // Only while the last check of the mailbox refused a certificate.
        [this, &watcher] {
            // A refusal is looked up by server and port, so two mailboxes that share both are
            // enabled and disabled together.
            const CPopAccounts* account = SelectedAccount();
            return account && !watcher.State().m_bChecking &&
                   watcher.CertificateTrust().Refused(account->GetServer(), account->m_nPort) !=
                       nullptr;
        });
    Bind(
        Cmd::SignIn,
        [this] {
            if (CPopAccounts* account = SelectedAccount())
                SignInMailbox(*account);
        },
        // For a mailbox that signs in with a provider, when no check runs.
        [this, &watcher] {
            const CPopAccounts* account = SelectedAccount();
            return account && !watcher.State().m_bChecking &&
                   COAuthSignIn::UsesProvider(watcher, *account);
        });
    Bind(
        Cmd::DisplayMessage,
        [this, &watcher] {
            // The result is used as a mailbox index for the check; a negative one means that there
            // is nothing to fetch, and no check runs.
            const int shown = m_frame.EmailView()->RequestMessageText();
            if (shown >= 0)
                m_frame.RunCheck([&watcher, shown] { watcher.CheckAccount(shown); });
        },
        // It runs a check, which waits while a settings dialog is open.
        [this] { return MessageCommandEnabled() && !m_frame.SettingsCommands().IsDialogOpen(); });
    auto messageChosen = [this] { return MessageCommandEnabled(); };
    Bind(
        Cmd::DeleteMessage, [this] { m_frame.EmailView()->MarkSelectedForDeletion(false); },
        messageChosen);
    Bind(
        Cmd::AddToFriends, [this] { AddSenders(CAddSender::Target::Friends); }, messageChosen);
    Bind(
        Cmd::AddToBlacklist, [this] { AddSenders(CAddSender::Target::Blacklist); }, messageChosen);
    Bind(
        Cmd::SelectAllMessages,
        [this] {
            m_frame.EmailView()->SelectAllMessages();
            // The bar shows one message at a time, so after selecting the whole list it takes the
            // first.
            ShowMessageInBar(m_frame.EmailView()->FirstSelectedMessage());
        },
        [this] { return ListShown() && m_frame.EmailView()->model()->rowCount() > 0; });
}

void CMailViewsController::AddSenders(CAddSender::Target target) {
    // The selection is collected before Run starts, so the questions it asks work on a fixed set
    // of messages. NextSelectedMessage continues from the message given to it, and kNone ends the
    // walk.
    std::vector<int> messages;
    for (int message = m_frame.EmailView()->FirstSelectedMessage(); message != CVemmickView::kNone;
         message = m_frame.EmailView()->NextSelectedMessage(message))
        messages.push_back(message);
    CAddSender adder(m_frame.Watcher());
    // CAddSender does the work and reaches the user through two callbacks: the first returns the
    // user's answer, the second just tells. Both hand the state of the "don't ask" box back
    // through their bool reference. arrMarked then names the rows to draw again.
    const CAddSender::CResult result = adder.Run(
        target, m_frame.Workspace()->SelectedMailbox(), messages,
        [this](const std::string& text, bool& dontAsk) {
            return CSenderPromptDlg::Ask(&m_frame, Text::FromBytes(text), dontAsk);
        },
        [this](const std::string& text, bool& dontShow) {
            CSenderPromptDlg::Confirm(&m_frame, Text::FromBytes(text), dontShow);
        });
    // The red cross shows at once on the rows of blacklisted senders.
    for (int message : result.arrMarked)
        m_frame.EmailView()->RefreshMessageRow(message);
}

void CMailViewsController::ClearEntriesAndRecheck() {
    CMailWatcher& watcher = m_frame.Watcher();
    const int mailbox = m_frame.Workspace()->SelectedMailbox();
    // The account is null when no mailbox is selected or the index no longer names one; in that
    // case nothing is cleared and no check runs.
    CPopAccounts* account = watcher.AccountAt(mailbox);
    if (!account)
        return;
    // SetClearing encloses both the clearing and the check that follows. RunCheck returns after
    // the check has finished, so the list stays in this state until the new entries are in. A
    // return added between the two calls would leave it there.
    m_frame.EmailView()->SetClearing(true);
    if (CRecordChanges::ClearRecords(*account) > 0) {
        m_frame.Host().MailboxesChanged();
        // repaint draws at once instead of queueing an update, so the emptied list is seen before
        // the check takes over.
        m_frame.repaint();
    }
    m_frame.RunCheck([&watcher, mailbox] { watcher.CheckAccount(mailbox); });
    m_frame.EmailView()->SetClearing(false);
}

void CMailViewsController::SignInMailbox(CPopAccounts& account) {
    // Set before the sign-in call, which returns with the outcome, so the user sees why the
    // program is waiting.
    m_frame.Watcher().Status().SetStatusText("Signing in to " + account.GetAccountName() +
                                             " in the browser...");
    std::string error;
    const bool signedIn = COAuthSignIn::SignInMailbox(
        m_frame.Watcher(), account, [](const QUrl& url) { QDesktopServices::openUrl(url); }, error);
    // The usual summary goes back before the message box opens; otherwise the status line would
    // still speak of signing in while the outcome is on screen.
    m_frame.Watcher().Status().SetStatusText(
        m_frame.Watcher().Status().SummaryText(m_frame.Watcher().Accounts()));
    if (signedIn)
        CMessageBox::Show(&m_frame, Text::FromBytes("Signed in: " + account.GetAccountName()),
                          CMessageSink::Icon::Information);
    else
        CMessageBox::Show(&m_frame, Text::FromBytes(error), CMessageSink::Icon::Warning);
}
