// The New Mailbox Wizard's server page (port, server:port split) and the
// login try of its Finish and of Amend Mailbox's Test button, against a real
// Dovecot: a wrong password shows what went wrong and offers Back or Finish
// anyway; the right one logs in, reads nothing and finishes.
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "CDovecotServer.h"
#include "CSilentServer.h"
#include "GuiTestMain.h"
#include "check/CCertificateTrust.h"
#include "dialogs/CAmendMailboxDlg.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CWizPage.h"
#include "forms/CNewAccountPlan.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "services/CMemoryProfileStore.h"

namespace {

void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// A wizard whose Finish tries the mailbox, on its server page.
struct CTriedWizard {
    CTriedWizard() {
        wizard.SetCertificateTrust(&trust);
        wizard.show();
        Type(wizard.NameEdit(), "Home");
        wizard.next();
    }
    CAccountList accounts;
    CMemoryProfileStore profile;
    CCertificateTrust trust{profile};
    CNewAccountPlan plan;
    CNewAccountWiz wizard{plan, accounts};
};

// Our text, then the server's own words.
const QString kRefused = "User name or Password not recognized by the POP3 server (the server "
                         "said: -ERR [AUTH] Authentication failed.)";

} // namespace

class MailboxTryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        std::string error;
        QVERIFY2(m_server.Start(error), error.c_str());
        QVERIFY(m_server.AddUser("alice", "secret"));
        QVERIFY(m_server.Deliver("alice", "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n"));
    }

    void init() { CMessageBox::Recorded()->clear(); }

    void wizardServerPageTakesAPortAndSplitsServerPort() {
        CAccountList accounts;
        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        wizard.show();
        Type(wizard.NameEdit(), "Home");
        wizard.next();
        // The port follows the security; a typed one stays.
        QCOMPARE(wizard.PortEdit()->text(), QString("995"));
        wizard.SecurityBox()->setCurrentIndex(
            wizard.SecurityBox()->findData(CPopAccounts::SECURITY_STARTTLS));
        QCOMPARE(wizard.PortEdit()->text(), QString("110"));
        Type(wizard.PortEdit(), "1110");
        wizard.SecurityBox()->setCurrentIndex(
            wizard.SecurityBox()->findData(CPopAccounts::SECURITY_TLS));
        QCOMPARE(wizard.PortEdit()->text(), QString("1110"));
        // server:port goes into the two fields and passes.
        Type(wizard.ServerEdit(), "pop.example.com:10995");
        wizard.next();
        QCOMPARE(wizard.currentId(), 2);
        QCOMPARE(wizard.ServerEdit()->text(), QString("pop.example.com"));
        QCOMPARE(wizard.PortEdit()->text(), QString("10995"));
        QCOMPARE(plan.m_strPort, std::string("10995"));
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        // A port that is none is refused, with the cursor in the port field.
        wizard.back();
        Type(wizard.PortEdit(), "70000");
        wizard.next();
        QCOMPARE(wizard.currentId(), 1);
        QCOMPARE(wizard.focusWidget(), static_cast<QWidget*>(wizard.PortEdit()));
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
    }

    void wizardFinishTriesTheMailbox() {
        CTriedWizard world;
        CNewAccountWiz& wizard = world.wizard;
        wizard.SecurityBox()->setCurrentIndex(
            wizard.SecurityBox()->findData(CPopAccounts::SECURITY_NONE));
        Type(wizard.ServerEdit(),
             QString("%1:%2").arg(QString::fromStdString(m_server.Host())).arg(m_server.Port()));
        wizard.next();
        Type(wizard.UserEdit(), "alice");
        Type(wizard.PasswordEdit(), "wrong");
        wizard.next();
        wizard.next();
        wizard.next();
        QCOMPARE(wizard.currentId(), 5);
        // Before the try the page says what Finish does, with the wizard's art.
        QVERIFY(wizard.CompletedText()->isVisible());
        QVERIFY(wizard.FinishNote()->isVisible());
        QVERIFY(wizard.FinishNote()->text().startsWith(
            "When you click Finish, Tarnwick logs in to the mailbox once"));
        const QImage banner = wizard.pixmap(QWizard::WatermarkPixmap).toImage();
        QCOMPARE(wizard.Page(6)->pixmap(QWizard::WatermarkPixmap).toImage(), banner);

        // A wrong password: the error, Back, and Finish anyway.
        QAbstractButton* finish = wizard.button(QWizard::FinishButton);
        Click(finish);
        // A failed try keeps none of the words or the art of one that works.
        QVERIFY(!wizard.CompletedText()->isVisible());
        QVERIFY(!wizard.FinishNote()->isVisible());
        const QImage art = wizard.Page(6)->pixmap(QWizard::WatermarkPixmap).toImage();
        QVERIFY(!art.isNull());
        QVERIFY(art != banner);
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.result(), 0);
        QVERIFY(wizard.TryResult()->isVisible());
        QVERIFY2(wizard.TryResult()->text().contains(kRefused),
                 qPrintable(wizard.TryResult()->text()));
        QVERIFY(wizard.TryResult()->text().startsWith(
            QString("Tarnwick could not log in to %1 (port %2, None): ")
                .arg(QString::fromStdString(m_server.Host()))
                .arg(m_server.Port())));
        QCOMPARE(finish->text(), QString("Finish &anyway"));
        QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());

        // Back to the password; the next Finish tries again and works.
        Click(wizard.button(QWizard::BackButton));
        wizard.back();
        wizard.back();
        QCOMPARE(wizard.currentId(), 2);
        Type(wizard.PasswordEdit(), "secret");
        wizard.next();
        wizard.next();
        wizard.next();
        QVERIFY(!wizard.TryResult()->isVisible());
        QVERIFY(wizard.FinishNote()->isVisible());
        QCOMPARE(wizard.Page(6)->pixmap(QWizard::WatermarkPixmap).toImage(), banner);
        QCOMPARE(finish->text(), QString("&Finish"));
        Click(finish);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY2(CMessageBox::Recorded()->first().startsWith(
                     QString("[Information] Tarnwick logged in to %1 (port %2, None) and logged "
                             "out again.")
                         .arg(QString::fromStdString(m_server.Host()))
                         .arg(m_server.Port())),
                 qPrintable(CMessageBox::Recorded()->first()));
        // Nothing was read from the mailbox.
        QCOMPARE(m_server.MessageCount("alice"), 1);
        QVERIFY(m_server.Log().find("retr=1") == std::string::npos);
    }

    void wizardFinishAnywayKeepsAFailedMailbox() {
        CTriedWizard world;
        CNewAccountWiz& wizard = world.wizard;
        CNewAccountPlan& plan = world.plan;
        Type(wizard.ServerEdit(), QString::fromStdString(m_server.Host()));
        // Nothing listens on port 1.
        Type(wizard.PortEdit(), "1");
        wizard.next();
        Type(wizard.UserEdit(), "alice");
        Type(wizard.PasswordEdit(), "secret");
        for (int i = 0; i < 3; ++i)
            wizard.next();
        QAbstractButton* finish = wizard.button(QWizard::FinishButton);
        Click(finish);
        QVERIFY(wizard.TryResult()->text().contains("Could not connect to the POP3 mailbox"));
        Click(finish);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        QCOMPARE(plan.m_strPort, std::string("1"));
    }

    void amendTestButtonTriesTheFieldsAsTheyStand() {
        CAccountList accounts;
        CMemoryProfileStore profile;
        CCertificateTrust trust(profile);
        CAmendMailbox values;
        values.m_strAccountName = "Home";
        values.m_strServer = m_server.Host();
        values.m_strUserName = "alice";
        values.m_strPassword = "wrong";
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        values.m_strPort = std::to_string(m_server.Port());
        values.m_strNameAtOpening = "Home";
        CAmendMailboxDlg dialog(values, accounts);
        QVERIFY(!dialog.TestButton()->isEnabled());
        dialog.SetCertificateTrust(&trust);
        dialog.show();
        QVERIFY(dialog.TestButton()->isEnabled());

        Click(dialog.TestButton());
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY2(CMessageBox::Recorded()->first().startsWith("[Warning] Tarnwick could not log in"),
                 qPrintable(CMessageBox::Recorded()->first()));
        QVERIFY(CMessageBox::Recorded()->first().contains(kRefused));

        Type(dialog.PasswordEdit(), "secret");
        // A progress window says what is tried while it is tried.
        QString progressText;
        QTimer::singleShot(0, [&] {
            if (auto* progress = dialog.findChild<QProgressDialog*>("loginTryProgress"))
                if (progress->isVisible())
                    progressText = progress->labelText();
        });
        Click(dialog.TestButton());
        QCOMPARE(progressText, QString("Logging in to %1 (port %2, None)...")
                                   .arg(QString::fromStdString(m_server.Host()))
                                   .arg(m_server.Port()));
        QCOMPARE(CMessageBox::Recorded()->size(), 2);
        QVERIFY2(CMessageBox::Recorded()->last().startsWith("[Information] Tarnwick logged in"),
                 qPrintable(CMessageBox::Recorded()->last()));
        // Testing is not OK: the dialog stays open, nothing stored.
        QVERIFY(dialog.isVisible());

        // A field that fails its check is reported before any login.
        Type(dialog.TimeoutEdit(), "0");
        Click(dialog.TestButton());
        QCOMPARE(CMessageBox::Recorded()->size(), 3);
        QVERIFY(!CMessageBox::Recorded()->last().contains("log in"));
    }

    // Cancel in the progress window ends a try whose server never answers.
    void cancelEndsATryWithoutAWord() {
        CSilentServer silent;
        QVERIFY(silent.Port() != 0);

        CAccountList accounts;
        CMemoryProfileStore profile;
        CCertificateTrust trust(profile);
        CAmendMailbox values;
        values.m_strAccountName = "Silent";
        values.m_strServer = "127.0.0.1";
        values.m_strUserName = "alice";
        values.m_strPassword = "secret";
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        values.m_strPort = std::to_string(silent.Port());
        values.m_strTimeout = "60";
        values.m_strNameAtOpening = "Silent";
        CAmendMailboxDlg dialog(values, accounts);
        dialog.SetCertificateTrust(&trust);
        dialog.show();
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(300, [&] {
            if (auto* progress = dialog.findChild<QProgressDialog*>("loginTryProgress"))
                progress->cancel();
        });
        Click(dialog.TestButton());
        // Well before the 60 s timeout, and no message about a server error.
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY2(CMessageBox::Recorded()->isEmpty(),
                 qPrintable(CMessageBox::Recorded()->join('|')));
        QVERIFY(dialog.isVisible());
    }

private:
    CDovecotServer m_server;
};

TARNWICK_GUI_TEST_MAIN(MailboxTryTest)
#include "MailboxTryTest.moc"
