// Shows every page of the Options sheet and the New Mailbox Wizard, both
// mailbox dialogs with the delete question, and the trust dialog on the real
// display, saves each as a PNG in the folder
// given as the first argument, and ends. For scripts/screenshot.sh (not a
// test).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include "CRecordingHost.h"
#include "CScriptedDialer.h"
#include "check/CMailWatcher.h"
#include "dialogs/CAmendMailboxDlg.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CSetupMailboxDlg.h"
#include "dialogs/CSignInFields.h"
#include "dialogs/CTrustCertificateDlg.h"
#include "dialogs/CVemmickOptions.h"
#include "forms/CAmendMailbox.h"
#include "forms/CMailboxSetup.h"
#include "forms/CNewAccountPlan.h"
#include "forms/COptionsPages.h"
#include "guikit/CMessageBox.h"
#include "guikit/CSoundPlayer.h"
#include "guikit/CText.h"
#include "records/CAccountList.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

namespace {

// Lets the window settle, then saves it.
void Save(QWidget* window, const QString& path) {
    window->show();
    window->raise();
    window->activateWindow();
    // Twenty rounds with 25 ms of sleep make about half a second in which show, layout and paint
    // events are handled. A single pass could grab the window before the display had answered.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(25);
    }
    window->grab().save(path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Osterlund");
    QApplication::setApplicationName("Tarnwick");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    CRecordingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    dialer.m_arrEntries = {"Wired connection 1", "Mobile"};
    dialer.m_bDialSucceeds = false;
    CSystemClock clock;
    CMailWatcher watcher(host, profile, dialer, clock);
    watcher.StartUp();
    for (const char* name : {"Home", "Work & Lists", "Old provider"}) {
        CPopAccounts* account = watcher.NewAccount();
        account->SetAccountName(name);
        account->SetServer("pop.example.com");
        account->SetUserName("alice");
        account->SetPassword("secret");
    }

    CSoundPlayer player;
    COptionsPages pages;
    pages.FromSettings(watcher.Settings());
    pages.SetConnections(dialer.Entries());
    {
        CVemmickOptions sheet(pages, watcher.ActivityLog(), &player);
        const char* names[] = {"general", "messages", "connection", "schedule", "log"};
        for (int i = 0; i < sheet.Tabs()->count(); ++i) {
            sheet.Tabs()->setCurrentIndex(i);
            Save(&sheet, out + "/options-" + names[i] + ".png");
        }
    }
    {
        CNewAccountPlan plan;
        plan.Fill(watcher.Settings());
        plan.SetConnections(dialer.Entries());
        plan.m_nConnection = CNewAccountPlan::kDialUp;
        plan.m_bCheckAuto = 1;
        CNewAccountWiz wizard(plan, watcher.Accounts(), nullptr, &watcher.Profile());
        // As Mailboxes > New Mailbox Wizard gives it: the program's trust
        // store, so that the last page says what Finish does.
        wizard.SetCertificateTrust(&watcher.CertificateTrust());
        wizard.show();
        Save(&wizard, out + "/wizard-1.png");
        const char* fill[] = {"Home2", "pop.example.com", "alice"};
        for (int page = 2; page <= 6; ++page) {
            if (page == 2)
                wizard.NameEdit()->setText(fill[0]);
            if (page == 3)
                wizard.ServerEdit()->setText(fill[1]);
            if (page == 4) {
                wizard.UserEdit()->setText(fill[2]);
                wizard.PasswordEdit()->setText("secret");
            }
            wizard.next();
            Save(&wizard, QString("%1/wizard-%2.png").arg(out).arg(page));
        }
    }
    {
        // Page 4 on a machine without NetworkManager: dial-up cannot be chosen.
        CNewAccountPlan plan;
        plan.Fill(watcher.Settings());
        plan.SetDialerMissing(true);
        CNewAccountWiz wizard(plan, watcher.Accounts(), nullptr, &watcher.Profile());
        // As Mailboxes > New Mailbox Wizard gives it: the program's trust
        // store, so that the last page says what Finish does.
        wizard.SetCertificateTrust(&watcher.CertificateTrust());
        wizard.show();
        wizard.NameEdit()->setText("Home3");
        wizard.next();
        wizard.ServerEdit()->setText("pop.example.com");
        wizard.next();
        wizard.UserEdit()->setText("alice");
        wizard.PasswordEdit()->setText("secret");
        wizard.next();
        Save(&wizard, out + "/wizard-4-no-nmcli.png");
    }
    {
        // A Gmail server preselects OAuth2; the user page then asks for no
        // password, and the last page says that Finish opens the browser.
        CNewAccountPlan plan;
        plan.Fill(watcher.Settings());
        CNewAccountWiz wizard(plan, watcher.Accounts(), nullptr, &watcher.Profile());
        // As Mailboxes > New Mailbox Wizard gives it: the program's trust
        // store, so that the last page says what Finish does.
        wizard.SetCertificateTrust(&watcher.CertificateTrust());
        wizard.show();
        wizard.NameEdit()->setText("Gmail");
        wizard.next();
        wizard.ServerEdit()->setText("pop.gmail.com");
        wizard.next();
        wizard.UserEdit()->setText("me@gmail.com");
        Save(&wizard, out + "/wizard-3-oauth2.png");
        wizard.next();
        wizard.next();
        wizard.next();
        Save(&wizard, out + "/wizard-6-oauth2.png");
        wizard.back();
        wizard.back();
        wizard.back();
        wizard.SignIn()->MethodBox()->setCurrentIndex(wizard.SignIn()->MethodBox()->findData(
            static_cast<int>(CMailboxSignIn::Method::TokenCommand)));
        wizard.SignIn()->TokenCommandEdit()->setText("oauth2-helper --user me@gmail.com");
        Save(&wizard, out + "/wizard-3-token-command.png");
    }
    {
        CSetupMailboxDlg setup(watcher);
        Save(&setup, out + "/mailbox-setup.png");
    }
    {
        CAmendMailbox values;
        values.Load(*watcher.AccountAt(0));
        // Both security states: with the warning, and after SSL/TLS is chosen.
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        CAmendMailboxDlg amend(values, watcher.Accounts());
        amend.SetCertificateTrust(&watcher.CertificateTrust());
        Save(&amend, out + "/mailbox-amend.png");
        amend.SecurityBox()->setCurrentIndex(
            amend.SecurityBox()->findData(CPopAccounts::SECURITY_TLS));
        Save(&amend, out + "/mailbox-amend-tls.png");
        CMailboxSignIn signIn;
        signIn.m_method = CMailboxSignIn::Method::OAuth2;
        signIn.m_strProvider = "microsoft";
        amend.SignIn()->SetValue(signIn);
        Save(&amend, out + "/mailbox-amend-oauth2.png");
        // A token command, with the connection in the clear again.
        signIn.m_method = CMailboxSignIn::Method::TokenCommand;
        signIn.m_strTokenCommand = "oauth2-helper --user alice@example.com";
        amend.SignIn()->SetValue(signIn);
        amend.SecurityBox()->setCurrentIndex(
            amend.SecurityBox()->findData(CPopAccounts::SECURITY_NONE));
        Save(&amend, out + "/mailbox-amend-token-command.png");
    }
    {
        // Delete in Setup Mailbox asks first, No the default.
        CSetupMailboxDlg setup(watcher);
        setup.show();
        const auto question = CMessageBox::MakeQuestion(
            &setup, Text::FromBytes(CMailboxSetup::DeleteQuestion("Work & Lists")),
            CMessageBox::Buttons::YesNo, true);
        Save(question.get(), out + "/mailbox-delete-question.png");
    }
    {
        // A refused certificate: Cancel has the focus and is the default.
        CTlsOutcome refused;
        refused.m_result = CTlsOutcome::Result::NotVerified;
        refused.m_strReason = "self-signed certificate";
        refused.m_certificate.m_strSubject = "CN=pop.example.com";
        refused.m_certificate.m_strIssuer = "CN=pop.example.com";
        refused.m_certificate.m_strNotBefore = "Jan  1 00:00:00 2026 GMT";
        refused.m_certificate.m_strNotAfter = "Jan  1 00:00:00 2036 GMT";
        refused.m_certificate.m_strFingerprint =
            "3F:9A:10:C4:77:2B:E1:05:9D:6E:AB:42:18:F0:C3:7D:55:21:9E:0A:BC:64:13:8F:D2:47:"
            "E9:31:7C:A0:5B:06";
        CTrustCertificateDlg trust(refused, "pop.example.com", 995);
        Save(&trust, out + "/trust-certificate.png");
    }
    return 0;
}
