#include "CWorkspaceBar.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

QTreeWidget* MakeTree(QWidget* parent, const QString& name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated(true);
    return tree;
}

} // namespace

CWorkspaceBar::CWorkspaceBar(QWidget* parent) : QTabWidget(parent) {
    setObjectName("workspace");
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    m_pMailboxes = MakeTree(this, "mailboxTree");
    m_pFilters = MakeTree(this, "filterTree");
    addTab(m_pMailboxes, "Mailboxes");
    addTab(m_pFilters, "Filters");
    connect(m_pFilters, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent())
            emit FilterCategorySelected(item->text(0));
    });
    connect(m_pMailboxes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            emit MailboxSelected(item->data(0, Qt::UserRole).toInt());
    });
}

void CWorkspaceBar::RebuildMailboxTree(const QList<CMailboxItem>& mailboxes) {
    m_pMailboxes->clear();
    auto* root = new QTreeWidgetItem(m_pMailboxes, QStringList("Mailboxes"));
    root->setData(0, Qt::UserRole, -1);
    for (int i = 0; i < mailboxes.size(); ++i) {
        QString label = mailboxes[i].strName;
        if (mailboxes[i].nMessages != 0)
            label += QString(" (%1)").arg(mailboxes[i].nMessages);
        auto* item = new QTreeWidgetItem(root, QStringList(label));
        item->setData(0, Qt::UserRole, i);
    }
    root->setExpanded(true);
}

void CWorkspaceBar::BuildFilterTree() {
    m_pFilters->clear();
    auto* root = new QTreeWidgetItem(m_pFilters, QStringList("Filters"));
    for (const char* name : {"Subject", "Header", "Sender", "Other", "Friends"})
        new QTreeWidgetItem(root, QStringList(name));
    root->setExpanded(true);
}
