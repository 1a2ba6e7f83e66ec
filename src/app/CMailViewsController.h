#pragma once

#include <QObject>

#include "forms/CAddSender.h"
#include "guikit/CCommandTarget.h"

class CMainFrame;
class CPopAccounts;

// The mail views of the main window and what ties them together: which
// mailbox's list shows (the Mailboxes tree's selection), what the message
// bar shows (the message pressed or current in the list, with the bar shown
// or hidden by DisplayAlways), the list's and the tree's menus, and the
// commands on mailboxes and messages with their enabling rules.
//
// The window makes it first and calls Connect once the views are made;
// the controller lives as long as the window.
class CMailViewsController : public QObject, public CCommandTarget {
    Q_OBJECT
public:
    explicit CMailViewsController(CMainFrame& frame);

    // Wires the tree, the list and the bar to each other and to the window.
    void Connect();
    // The list's layout and ticks, and the remembered mailbox selected.
    void InitialSetUp();
    // At a first start: the wizard when there is no mailbox yet.
    void FirstRunStep();

    // Shows message `index` of the selected mailbox in the message bar
    // (CVemmickView::kNone or an index outside the mailbox: clears it).
    void ShowMessageInBar(int index);
    // The list follows the tree's selected mailbox (while the list is the
    // active view) and the bar its first selected message.
    void ShowSelectedMailbox();
    // The tree's counts and pictures from the records.
    void RefreshMailboxCounts();

    // Mailboxes > Sign In...: the browser sign-in of an OAuth2 mailbox, with
    // its outcome in a message box.
    void SignInMailbox(CPopAccounts& account);

private:
    // The mailbox and message commands, bound to their handlers.
    void BindCommands();
    int SelectedMailbox() const;
    CPopAccounts* SelectedAccount() const;
    bool ListShown() const;
    void OnMailboxSelected(int index);
    bool MessageCommandEnabled() const;
    void ClearEntriesAndRecheck();
    void AddSenders(CAddSender::Target target);

    CMainFrame& m_frame;
};
