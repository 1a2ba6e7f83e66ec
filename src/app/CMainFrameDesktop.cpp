// The main window and the desktop: notifications and what their actions do.
#include <QDBusConnection>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "CCommandIds.h"
#include "CDesktopNotifier.h"
#include "CMainFrame.h"
#include "check/CMailWatcher.h"
#include "views/CWorkspaceBar.h"

void CMainFrame::CreateDesktopNotifier() {
    m_pDesktop = new CDesktopNotifier(QDBusConnection::sessionBus(), this);
    connect(m_pDesktop, &CDesktopNotifier::ShowRequested, this, &CMainFrame::ShowMailbox);
    connect(m_pDesktop, &CDesktopNotifier::StartEmailClientRequested, this,
            [this] { m_pWatcher->Notifier().StartEmailClient(); });
    connect(
        m_pDesktop, &CDesktopNotifier::MarkSeenRequested, this,
        [this](const CDesktopNotice& notice) { m_pWatcher->DesktopNotices().MarkSeen(notice); });
}

void CMainFrame::ShowDesktopNotice(const CDesktopNotice& notice) {
    m_pDesktop->Show(notice, m_pWatcher->Notifier().StartEmailClientEnabled());
}

void CMainFrame::ShowMailbox(int index) {
    OnCommand(Cmd::ShowWindow);
    ShowEmailView();
    if (index < 0 || !m_pWorkspace)
        return;
    // Picking the mailbox in the tree is what shows its list.
    QTreeWidget* tree = m_pWorkspace->MailboxTree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->parent() && item->data(0, Qt::UserRole).toInt() == index) {
            m_pWorkspace->setCurrentWidget(tree);
            tree->setCurrentItem(item);
            return;
        }
    }
}
