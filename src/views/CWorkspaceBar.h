#pragma once

#include <QStringList>
#include <QTabWidget>

class QTreeWidget;
class QTreeWidgetItem;

// The workspace bar's content: the "Mailboxes" and "Filters" trees on two
// tabs. Picking a filter category asks for its view.
class CWorkspaceBar : public QTabWidget {
    Q_OBJECT
public:
    struct CMailboxItem {
        QString strName;
        int nMessages = 0;
        bool bError = false;
    };

    explicit CWorkspaceBar(QWidget* parent = nullptr);

    void RebuildMailboxTree(const QList<CMailboxItem>& mailboxes);
    void BuildFilterTree();
    QTreeWidget* MailboxTree() const { return m_pMailboxes; }
    QTreeWidget* FilterTree() const { return m_pFilters; }

signals:
    // "Subject", "Header", "Sender", "Other" or "Friends".
    void FilterCategorySelected(const QString& category);
    // The mailbox index, or -1 for the root.
    void MailboxSelected(int index);

private:
    QTreeWidget* m_pMailboxes = nullptr;
    QTreeWidget* m_pFilters = nullptr;
};
