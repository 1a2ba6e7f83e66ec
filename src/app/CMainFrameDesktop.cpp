// The main window and the desktop: notifications and what their actions do.
#include <QDBusConnection>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "CCommandRouter.h"
#include "CDesktopNotifier.h"
#include "CMainFrame.h"
#include "CMainFrameHost.h"
#include "CSystemTray.h"
#include "check/CMailWatcher.h"
#include "guikit/CCommandIds.h"
#include "guikit/CMessageBox.h"
#include "text/CReadableText.h"
#include "views/CWorkspaceBar.h"

void CMainFrame::CreateDesktopNotifier() {
    m_pDesktop = new CDesktopNotifier(QDBusConnection::sessionBus(), this);
    // Senders and subjects as the e-mail list shows them.
    m_pDesktop->SetDecoder([](const std::string& bytes) {
        return QString::fromStdString(CReadableText::HeaderValue(bytes));
    });
    connect(m_pDesktop, &CDesktopNotifier::ShowRequested, this, &CMainFrame::ShowMailbox);
    connect(m_pDesktop, &CDesktopNotifier::StartEmailClientRequested, this,
            [this] { m_pWatcher->Notifier().StartEmailClient(); });
    connect(
        m_pDesktop, &CDesktopNotifier::MarkSeenRequested, this,
        [this](const CDesktopNotice& notice) { m_pWatcher->DesktopNotices().MarkSeen(notice); });
    m_pHost->CreateLauncherEntry();
}

bool CMainFrame::HasTray() const {
    return !m_pTray->IsPending();
}

bool CMainFrame::ConfirmTraylessClose() {
    return CMessageBox::Ask(this,
                            "Tarnwick has no icon in the notification area on this "
                            "desktop, so closing its window quits Tarnwick and no more "
                            "mail is checked.\n\nQuit Tarnwick?",
                            CMessageBox::Buttons::YesNo);
}

void CMainFrame::TrayAppeared() {
    // From now on the tray is where Tarnwick lives: a window left minimised
    // on the task bar goes into it, and the icon shows the present state.
    m_pWatcher->Notifier().UpdateTrayIcon();
    if (isMinimized())
        m_pTray->HideToTray(this);
}

void CMainFrame::ShowMailbox(int index) {
    m_pRouter->OnCommand(Cmd::ShowWindow);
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
