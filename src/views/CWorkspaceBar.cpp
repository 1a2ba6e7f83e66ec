/*
 * Builds the two trees and turns the user's picks in them into signals. Each mailbox item carries
 * its account index as item data and the root carries kRootData, so callers and signals deal in
 * numbers, never in item pointers. What a node shows is first computed as a plain value from the
 * account or watcher state, then compared with the item and written where it differs. A rebuild
 * deletes the items with signals blocked and selects nothing itself, so the caller has to select a
 * mailbox afterwards. The remembered item points into the tree and must be reset whenever the
 * items are deleted.
 */
#include "CWorkspaceBar.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTreeWidget>

#include "CMailImages.h"
#include "guikit/CText.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "services/CWatcherState.h"

namespace {

// Holds the account index or kRootData. The next role, Qt::UserRole + 1, is taken too: ApplyNode
// keeps the number of the shown image there.
constexpr int kDataRole = Qt::UserRole;

QTreeWidget* MakeTree(QWidget* parent, const QString& name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated(true);
    tree->setItemsExpandable(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setUniformRowHeights(true);
    tree->setIconSize(QSize(16, 16));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

} // namespace

CWorkspaceBar::CWorkspaceBar(QWidget* parent) : QTabWidget(parent) {
    setObjectName("workspace");
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    m_pMailboxes = MakeTree(this, "mailboxTree");
    m_pFilters = MakeTree(this, "filterTree");
    // The tabs must be added in the order of TabIndex, because OnTabChanged compares the tab's
    // position with those values.
    addTab(m_pMailboxes, CMailImages::TabImage(CMailImages::Tab::MailboxTab), "Mailboxes");
    addTab(m_pFilters, CMailImages::TabImage(CMailImages::Tab::FilterTab), "Filters");
    connect(m_pMailboxes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        // A mouse press makes the item current before it selects it: those
        // the signal reaches (the list, the message pane) must already find
        // the mailbox selected, or they take it for none.
        if (!item->isSelected())
            m_pMailboxes->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        // Set before the signal goes out, so that a slot asking for RememberedMailbox already gets
        // the new item.
        m_pRemembered = item;
        emit MailboxSelected(item->data(0, kDataRole).toInt());
    });
    connect(m_pFilters, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Only categories have a parent, so picking the root raises nothing.
        if (item && item->parent())
            emit FilterCategorySelected(item->text(0));
    });
    // Connected after the tabs are added: the first addTab already changes the current tab, and
    // that change must not be taken for the user's.
    connect(this, &QTabWidget::currentChanged, this, &CWorkspaceBar::OnTabChanged);
    connect(m_pMailboxes, &QWidget::customContextMenuRequested, this,
            &CWorkspaceBar::OnMailboxMenu);
}

CWorkspaceBar::CTreeNode CWorkspaceBar::MailboxNode(const CPopAccounts& account) {
    CTreeNode node;
    node.strLabel = Text::FromBytes(account.GetAccountName());
    const int count = account.MessageCount();
    // An account "Work" with 3 messages reads "Work (3)", with none just "Work". The number is
    // filled into the suffix alone, so a "%1" in an account name stays as it is.
    if (count != 0)
        node.strLabel += QString(" (%1)").arg(count);
    // The error decides only picture and tooltip: after a failed check, a mailbox with 3 messages,
    // one of them unseen, still shows its count and stays bold.
    if (account.m_bError)
        node.eImage = CMailImages::Tree::TreeError;
    else
        node.eImage = count > 0 ? CMailImages::Tree::MailboxFlag : CMailImages::Tree::Mailbox;
    node.bBold = account.UnseenCount() > 0;
    if (account.m_bError)
        node.strTip = Text::FromBytes(account.GetError());
    return node;
}

CWorkspaceBar::CTreeNode CWorkspaceBar::RootNode(const CWatcherState& state) {
    CTreeNode node;
    node.strLabel = "Mailboxes";
    node.eImage = state.m_bGeneralError ? CMailImages::Tree::TreeError : CMailImages::Tree::House;
    if (state.m_bGeneralError)
        node.strTip = Text::FromBytes(state.m_strGeneralError);
    return node;
}

void CWorkspaceBar::ApplyNode(QTreeWidgetItem* item, const CTreeNode& node) {
    // Only what changed is written, so a refresh repaints nothing else.
    if (item->text(0) != node.strLabel)
        item->setText(0, node.strLabel);
    const int image = static_cast<int>(node.eImage);
    // A new item has no image number yet, and toInt would read that as 0, the same as an image
    // numbered 0. The validity check makes sure it gets its icon all the same.
    if (item->data(0, Qt::UserRole + 1).toInt() != image ||
        !item->data(0, Qt::UserRole + 1).isValid()) {
        item->setData(0, Qt::UserRole + 1, image);
        item->setIcon(0, CMailImages::TreeImage(node.eImage));
    }
    if (item->font(0).bold() != node.bBold) {
        QFont font = item->font(0);
        font.setBold(node.bBold);
        item->setFont(0, font);
    }
    // The item stores the converted text, so the comparison needs the converted text as well.
    if (const QString tip = Text::PlainToolTip(node.strTip); item->toolTip(0) != tip)
        item->setToolTip(0, tip);
}

QTreeWidgetItem* CWorkspaceBar::Root() const {
    return m_pMailboxes->topLevelItemCount() > 0 ? m_pMailboxes->topLevelItem(0) : nullptr;
}

void CWorkspaceBar::RebuildMailboxTree(const CAccountList& accounts, const CWatcherState& state) {
    const QSignalBlocker blocker(m_pMailboxes);
    m_pMailboxes->clear();
    // The item it pointed to was deleted by clear().
    m_pRemembered = nullptr;
    auto* root = new QTreeWidgetItem(m_pMailboxes);
    root->setData(0, kDataRole, kRootData);
    for (int i = 0; i < accounts.Count(); ++i) {
        auto* item = new QTreeWidgetItem(root);
        item->setData(0, kDataRole, i);
        ApplyNode(item, MailboxNode(*accounts.AccountAt(i)));
        if (i == 0)
            m_pRemembered = item;
    }
    // Without a mailbox the root stays collapsed and in its normal state.
    ApplyNode(root, accounts.Count() > 0 ? RootNode(state) : RootNode(CWatcherState{}));
    root->setExpanded(accounts.Count() > 0);
}

void CWorkspaceBar::RefreshMailboxCounts(const CAccountList& accounts, const CWatcherState& state) {
    QTreeWidgetItem* root = Root();
    if (!root || root->childCount() != accounts.Count()) {
        // Read before the rebuild, which deletes the selected item. With index 2 selected and only
        // two accounts left, SelectMailbox(2) fails and mailbox 0 is selected; with no account
        // left it is the root.
        const int selected = SelectedMailbox();
        RebuildMailboxTree(accounts, state);
        if (selected != kNone && !SelectMailbox(selected))
            SelectMailbox(accounts.Count() > 0 ? 0 : kRootData);
        return;
    }
    for (int i = 0; i < root->childCount(); ++i)
        ApplyNode(root->child(i), MailboxNode(*accounts.AccountAt(i)));
    ApplyNode(root, RootNode(state));
}

void CWorkspaceBar::BuildFilterTree() {
    const QSignalBlocker blocker(m_pFilters);
    m_pFilters->clear();
    auto* root = new QTreeWidgetItem(m_pFilters, QStringList("Filters"));
    root->setIcon(0, CMailImages::TreeImage(CMailImages::Tree::Filter));
    // These texts are also what FilterCategorySelected passes on, so changing a label changes the
    // signal's value.
    for (const char* name : {"Subject", "Header", "Sender", "Other", "Friends"}) {
        auto* item = new QTreeWidgetItem(root, QStringList(name));
        item->setIcon(0, CMailImages::TreeImage(CMailImages::Tree::Eye));
    }
    root->setExpanded(true);
}

int CWorkspaceBar::SelectedMailbox() const {
    QTreeWidgetItem* item = m_pMailboxes->currentItem();
    // In Qt the current item need not be selected; such an item counts as none.
    if (!item || !item->isSelected())
        return kNone;
    return item->data(0, kDataRole).toInt();
}

bool CWorkspaceBar::SelectMailbox(int index) {
    QTreeWidgetItem* root = Root();
    if (!root)
        return false;
    QTreeWidgetItem* item = nullptr;
    if (index == kRootData)
        item = root;
    else if (index >= 0 && index < root->childCount())
        item = root->child(index);
    if (!item)
        return false;
    // Raises MailboxSelected through currentItemChanged, hence not when the item is current
    // already, though the answer is true then too.
    m_pMailboxes->setCurrentItem(item);
    return true;
}

bool CWorkspaceBar::SelectRememberedMailbox() {
    if (!m_pRemembered)
        return false;
    QTreeWidgetItem* item = m_pRemembered;
    if (m_pMailboxes->currentItem() == item && item->isSelected()) {
        // Selected already: the selection change is raised all the same, so
        // that the list is filled.
        emit MailboxSelected(item->data(0, kDataRole).toInt());
        return true;
    }
    m_pMailboxes->setCurrentItem(item);
    return true;
}

int CWorkspaceBar::RememberedMailbox() const {
    return m_pRemembered ? m_pRemembered->data(0, kDataRole).toInt() : kNone;
}

QString CWorkspaceBar::SelectedFilterCategory() const {
    QTreeWidgetItem* item = m_pFilters->currentItem();
    return item && item->parent() ? item->text(0) : QString();
}

void CWorkspaceBar::OnTabChanged(int index) {
    if (index == MailboxesTab) {
        emit MailboxesTabShown();
        return;
    }
    if (index != FiltersTab || m_pFilters->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* item = m_pFilters->currentItem();
    if (!item || !item->parent()) {
        // The root shows nothing: the tab lands on its first category.
        QTreeWidgetItem* root = m_pFilters->topLevelItem(0);
        if (root->childCount() > 0) {
            m_pFilters->setCurrentItem(root->child(0)); // raises the category's signal
            return;
        }
    }
    // Coming back to a category that stayed current changes no item, so its signal is raised here
    // by hand.
    if (item && item->parent())
        emit FilterCategorySelected(item->text(0));
}

void CWorkspaceBar::OnMailboxMenu(const QPoint& pos) {
    // The position is in viewport coordinates, which itemAt expects and mapToGlobal converts
    // below. A click on empty space keeps the selection and still asks for the menu.
    if (QTreeWidgetItem* item = m_pMailboxes->itemAt(pos))
        m_pMailboxes->setCurrentItem(item);
    m_pMailboxes->setFocus(Qt::MouseFocusReason);
    emit MailboxMenuRequested(m_pMailboxes->viewport()->mapToGlobal(pos));
}
