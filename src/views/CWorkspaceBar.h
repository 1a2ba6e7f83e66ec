#pragma once

#include <QString>
#include <QTabWidget>

#include "CMailImages.h"

class CAccountList;
class CPopAccounts;
class QTreeWidget;
class QTreeWidgetItem;
struct CWatcherState;

// The workspace bar's content: the "Mailboxes" and "Filters" trees on two
// tabs. The Mailboxes tree lists every account with its message count, bold
// while it holds unseen mail, with the error picture and the error text as
// its tooltip after a failed check; the Filters tree lists the filter
// categories. The bar reports what the user picks through its signals; the
// main window decides what is shown.
//
// The remembered mailbox item is the first mailbox after every rebuild and
// the newly selected item after every selection change; the e-mail list asks
// for it again at start-up.
class CWorkspaceBar : public QTabWidget {
    Q_OBJECT
public:
    enum TabIndex { MailboxesTab, FiltersTab };
    // What one node of the Mailboxes tree shows.
    struct CTreeNode {
        QString strLabel;
        CMailImages::Tree eImage = CMailImages::Tree::House;
        bool bBold = false;
        QString strTip; // empty: no tooltip
        bool operator==(const CTreeNode&) const = default;
    };
    // The item data of the root "Mailboxes", and what SelectedMailbox
    // answers when no item is selected.
    static constexpr int kRootData = -1;
    static constexpr int kNone = -2;

    explicit CWorkspaceBar(QWidget* parent = nullptr);

    // The rules: the account name with " (n)" when it has n messages, the
    // error picture over the raised flag over the closed mailbox, bold while
    // a message is unseen, the error text as tooltip of a failed mailbox.
    static CTreeNode MailboxNode(const CPopAccounts& account);
    // The root "Mailboxes": the house, or the error picture with the dial
    // error as tooltip after a failed dial.
    static CTreeNode RootNode(const CWatcherState& state);

    // Deletes every item and builds the tree from the accounts; the first
    // mailbox becomes the remembered item. Raises no selection change.
    void RebuildMailboxTree(const CAccountList& accounts, const CWatcherState& state);
    // Rewrites label, image, bold state and tooltip of the root and of every
    // mailbox item whose node changed, without touching items, selection or
    // scroll position. A tree that no longer matches the number of accounts
    // is rebuilt and the same mailbox index selected again.
    void RefreshMailboxCounts(const CAccountList& accounts, const CWatcherState& state);
    void BuildFilterTree();

    // The item data of the selected Mailboxes item: an account index, kRootData
    // or kNone.
    int SelectedMailbox() const;
    // Selects the item with that data (an account index or kRootData); false
    // when there is none.
    bool SelectMailbox(int index);
    // Selects the remembered item (raising MailboxSelected); forgets it and
    // answers false when there is none.
    bool SelectRememberedMailbox();
    int RememberedMailbox() const;
    // The selected category of the Filters tree, "" for none or the root.
    QString SelectedFilterCategory() const;

    QTreeWidget* MailboxTree() const { return m_pMailboxes; }
    QTreeWidget* FilterTree() const { return m_pFilters; }

signals:
    // The Mailboxes tree's selection changed: an account index or kRootData.
    void MailboxSelected(int index);
    // A Filters category was selected: "Subject", "Header", "Sender", "Other"
    // or "Friends".
    void FilterCategorySelected(const QString& category);
    // The user came back to the "Mailboxes" tab.
    void MailboxesTabShown();
    // A right-click on the Mailboxes tree, after the item under the pointer
    // was selected: the main window opens the mailbox menu there.
    void MailboxMenuRequested(const QPoint& globalPos);

private:
    void ApplyNode(QTreeWidgetItem* item, const CTreeNode& node);
    void OnTabChanged(int index);
    void OnMailboxMenu(const QPoint& pos);
    QTreeWidgetItem* Root() const;

    QTreeWidget* m_pMailboxes = nullptr;
    QTreeWidget* m_pFilters = nullptr;
    QTreeWidgetItem* m_pRemembered = nullptr;
};
