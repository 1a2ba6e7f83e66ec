// Pictures of the mail views for scripts/screenshot.sh (not a test): the
// e-mail list after a check of a private Dovecot, with new, seen, queried and
// marked rows and a decoded message in the message bar; the field chooser;
// the Mailboxes tree with a failed mailbox and its tooltip; the add-sender
// question and confirmation; empty lists; About; the wizard's server page
// and its result page after a failed login. Run on a real display (Xvfb) inside a temporary
// home; writes PNGs to the folder given as the first argument.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <cstdio>

#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CMailViewsController.h"
#include "CMainFrame.h"
#include "CReviewPictures.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CSenderPromptDlg.h"
#include "forms/CAddSender.h"
#include "forms/CNewAccountPlan.h"
#include "guikit/CCommandIds.h"
#include "guikit/CMessageBox.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

const char* const kMessages[] = {
    "From: =?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.de>\r\n"
    "To: alice@example.org\r\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\r\n"
    "Date: Mon, 1 Jan 2024 09:12:00 +0100\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
    "quoted-printable\r\n\r\nHallo Alice,\r\n\r\nviele Gr=FC=DFe aus K=F6ln! Das Treffen am "
    "Freitag passt mir gut.\r\n\r\nJ=FCrgen\r\n",
    "From: Project Bot <bot@ci.example.org>\r\nTo: alice@example.org\r\n"
    "Subject: Build 4711 passed\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\nAll green.\r\n",
    "From: \"Mega Deals\" <offers@shop.example>\r\nTo: alice@example.org\r\n"
    "Subject: LIMITED OFFER just for you\r\nDate: Mon, 1 Jan 2024 11:30:00 +0000\r\n\r\nBuy!\r\n",
    "From: Bob <bob@example.org>\r\nTo: alice@example.org\r\nSubject: Holiday photos\r\n"
    "Date: Tue, 2 Jan 2024 08:05:00 +0000\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n--xx\r\n"
    "Content-Type: text/plain\r\n\r\nSee attached.\r\n--xx\r\n"
    "Content-Type: image/jpeg; name=\"beach.jpg\"\r\nContent-Disposition: attachment\r\n\r\n"
    "AAAA\r\n--xx--\r\n",
    "From: spam@junk.example\r\nTo: alice@example.org\r\nSubject: You have won\r\n"
    "Date: Tue, 2 Jan 2024 09:00:00 +0000\r\n\r\nClaim now.\r\n",
};

// A picture of the screen around a widget, for what floats above it.
bool SaveScreen(QWidget* widget, const QRect& area, const QString& path) {
    SettleWindows();
    const QPixmap shot =
        widget->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList boxes;
    SetUpTestApplication(boxes);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    CDovecotServer server;
    std::string error;
    if (!server.Start(error) || !server.AddUser("alice", "secret") ||
        !server.DeliverAll("alice",
                           std::vector<std::string>(std::begin(kMessages), std::end(kMessages)))) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }
    CMemoryProfileStore profile;
    CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock clock;
    CMainFrame frame(profile, dialer, clock, TestFrameOptions());
    if (!frame.Create())
        return 1;
    CMailWatcher& watcher = frame.Watcher();
    watcher.Settings().DownloadAlways = 1;
    AddAccount(frame, "Home", server.Port(), "alice", "secret");
    AddAccount(frame, "Work", 9, "alice", "secret"); // nobody listens there
    frame.resize(1180, 680);
    frame.move(20, 20);
    frame.show();
    SettleWindows();
    frame.Router().OnCommand(Cmd::CheckAll);
    SettleWindows();

    // The user has seen the first; the check queried the shop's offer and
    // the photos; the prize mail is marked for deletion.
    CPopAccounts* home = watcher.AccountAt(0);
    bool ok = home && home->MessageCount() == 5;
    if (ok) {
        home->MessageAt(0)->m_dwFlags |= MI_SEEN;
        home->MessageAt(4)->m_dwFlags |= MI_DELETE;
    }
    frame.Workspace()->SelectMailbox(0);
    frame.Host().MailboxesChanged();
    frame.EmailView()->SelectMessages({0});
    frame.MailViews().ShowMessageInBar(0);
    ok = SavePicture(&frame, out + "/mail-list.png") && ok;
    ok = SavePicture(frame.MessageDock(), out + "/message-bar.png") && ok;
    // The list options: grid lines both ways and alternating colours.
    CSettings& settings = watcher.Settings();
    settings.HorizGrid = settings.VertGrid = settings.AltColors = 1;
    frame.EmailView()->ApplyListOptions();
    ok = SavePicture(frame.EmailView(), out + "/mail-list-grid.png") && ok;
    settings.HorizGrid = settings.VertGrid = settings.AltColors = 0;
    frame.EmailView()->ApplyListOptions();

    frame.Router().OnCommand(Cmd::FieldChooser);
    frame.EmailView()->RemoveColumn(CMessageListModel::Date);
    SettleWindows();
    QDockWidget* chooser = frame.FieldChooserDock();
    chooser->move(frame.geometry().right() - chooser->frameGeometry().width() - 20,
                  frame.geometry().top() + 120);
    ok = SaveScreen(&frame, frame.frameGeometry().united(chooser->frameGeometry()),
                    out + "/field-chooser.png") &&
         ok;
    frame.EmailView()->RestoreColumn(CMessageListModel::Date, 6);
    frame.Router().OnCommand(Cmd::FieldChooser);

    // The failed mailbox with its tooltip.
    QTreeWidget* tree = frame.Workspace()->MailboxTree();
    QTreeWidgetItem* work = tree->topLevelItem(0)->child(1);
    const QRect rect = tree->visualItemRect(work);
    QToolTip::showText(tree->viewport()->mapToGlobal(rect.center()), work->toolTip(0), tree);
    const QRect dock = frame.WorkspaceDock()->geometry().translated(frame.geometry().topLeft());
    ok = SaveScreen(&frame, dock.adjusted(0, 0, 300, 0), out + "/tree-error.png") && ok;
    QToolTip::hideText();

    CSenderPromptDlg question(
        CSenderPromptDlg::Kind::Question,
        QString::fromStdString(CAddSender::QuestionText(CAddSender::Target::Blacklist)), &frame);
    question.show();
    ok = SavePicture(&question, out + "/add-sender-question.png") && ok;
    question.hide();
    CSenderPromptDlg confirmation(
        CSenderPromptDlg::Kind::Confirmation,
        QString::fromStdString(CAddSender::CountText(CAddSender::Target::Blacklist, 2, 1)), &frame);
    confirmation.show();
    ok = SavePicture(&confirmation, out + "/add-sender-confirmation.png") && ok;
    confirmation.hide();

    // Empty lists: a mailbox not checked yet, and the one whose check failed.
    AddAccount(frame, "New mailbox", server.Port(), "alice", "secret");
    frame.Host().MailboxesChanged();
    frame.Workspace()->SelectMailbox(2);
    ok = SavePicture(&frame, out + "/empty-list.png") && ok;
    frame.Workspace()->SelectMailbox(1);
    ok = SavePicture(frame.EmailView(), out + "/empty-list-failed.png") && ok;

    // About, while it is open.
    QTimer::singleShot(300, [&] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            ok = SavePicture(about, out + "/about.png") && ok;
            about->close();
        }
    });
    frame.Router().OnCommand(Cmd::About);

    // The wizard's server page with "server:port" typed, and its last page
    // after Finish tried a wrong password.
    {
        CNewAccountPlan plan;
        plan.Fill(watcher.Settings());
        CNewAccountWiz wizard(plan, watcher.Accounts(), &frame);
        wizard.SetCertificateTrust(&watcher.CertificateTrust());
        wizard.show();
        wizard.NameEdit()->setText("Holiday");
        wizard.next();
        wizard.SecurityBox()->setCurrentIndex(
            wizard.SecurityBox()->findData(CPopAccounts::SECURITY_NONE));
        wizard.ServerEdit()->setText(QString("127.0.0.1:%1").arg(server.Port()));
        emit wizard.ServerEdit()->editingFinished(); // as when the cursor leaves the field
        ok = SavePicture(&wizard, out + "/wizard-server.png") && ok;
        wizard.next();
        wizard.UserEdit()->setText("alice");
        wizard.PasswordEdit()->setText("not the password");
        for (int i = 0; i < 3; ++i)
            wizard.next();
        QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
        ok = SavePicture(&wizard, out + "/wizard-result.png") && ok;
    }
    if (!boxes.isEmpty())
        std::printf("message boxes: %s\n", qPrintable(boxes.join(" | ")));
    return ok ? 0 : 1;
}
