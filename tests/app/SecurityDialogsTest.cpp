// The Security fields of the Amend Mailbox dialog and the New Mailbox Wizard,
// and the dialog that trusts a refused server certificate.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <functional>
#include <vector>

#include "CCommandRouter.h"
#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "MailboxDialogSteps.h"
#include "check/CCertificateTrust.h"
#include "dialogs/CAmendMailboxDlg.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CSignInFields.h"
#include "dialogs/CTrustCertificateDlg.h"
#include "forms/CNewAccountPlan.h"
#include "guikit/CCommandIds.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMailboxSignIn.h"
#include "services/CMemoryProfileStore.h"
#include "views/CWorkspaceBar.h"

namespace {

// The fingerprint has 32 pairs, the length of a SHA-256 digest. Tests compare it as text, colons
// included, with the dialog's rows and with what the trust store has pinned.
const char* const kFingerprint = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:"
                                 "45:67:89:AB:CD:EF:01:23:45:67:89";

// What a check against a self-signed server leaves behind.
CTlsOutcome Refusal() {
    // Subject and issuer are the same, as in any self-signed certificate, so a test that looks for
    // "CN=home.example" among the rows cannot tell which of the two it found.
    CTlsOutcome outcome;
    outcome.m_result = CTlsOutcome::Result::NotVerified;
    outcome.m_strReason = "self-signed certificate";
    outcome.m_certificate.m_strSubject = "CN=home.example";
    outcome.m_certificate.m_strIssuer = "CN=home.example";
    outcome.m_certificate.m_strNotBefore = "Jan  1 00:00:00 2026 GMT";
    outcome.m_certificate.m_strNotAfter = "Jan  1 00:00:00 2036 GMT";
    outcome.m_certificate.m_strFingerprint = kFingerprint;
    return outcome;
}

// Picks the entry by the security value stored with it, so the tests depend neither on its label
// nor on its place. A value the box lacks gives index -1, which clears the choice.
void Choose(QComboBox* box, std::int32_t security) {
    box->setCurrentIndex(box->findData(security));
}

} // namespace

// Each test builds its own accounts, dialogs and trust store, so none depends on what another left
// behind. The dialogs are driven through the widgets they expose, and checked by what these show
// or by what ends up in the store.
class SecurityDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void AmendChoiceMovesTheUsualPortAndWarns() {
        CAccountList accounts;
        CAmendMailbox values = HomeMailbox();
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        values.m_strPort = "110";
        CAmendMailboxDlg dialog(values, accounts);
        dialog.show();
        QCOMPARE(dialog.SecurityBox()->currentText(), QString("None"));
        QVERIFY(dialog.SecurityWarning()->isVisible());
        QCOMPARE(dialog.SecurityWarning()->text(),
                 QString("The password of this mailbox is sent unencrypted"));

        // 110 is the usual port without encryption, so the choice of SSL/TLS moves it to 995. The
        // 1995 typed next is no usual port, and the change to STARTTLS must leave it as the user
        // wrote it.
        Choose(dialog.SecurityBox(), CPopAccounts::SECURITY_TLS);
        QCOMPARE(dialog.PortEdit()->text(), QString("995"));
        QVERIFY(!dialog.SecurityWarning()->isVisible());
        dialog.PortEdit()->setText("1995");
        Choose(dialog.SecurityBox(), CPopAccounts::SECURITY_STARTTLS);
        QCOMPARE(dialog.PortEdit()->text(), QString("1995"));
        QCOMPARE(dialog.Values().m_nSecurity, CPopAccounts::SECURITY_STARTTLS);

        // A value this version does not know shows as SSL/TLS.
        values.m_nSecurity = 9;
        CAmendMailboxDlg unknown(values, accounts);
        // The check reads Values(), what the dialog hands back, so the unknown 9 must not travel
        // through to the caller.
        QCOMPARE(unknown.Values().m_nSecurity, CPopAccounts::SECURITY_TLS);
    }

    void TheWarningIsShownWholeAndLeavesNoGap() {
        CAccountList accounts;
        CAmendMailbox values = HomeMailbox();
        values.m_nSecurity = CPopAccounts::SECURITY_TLS;
        values.m_strPort = "995";
        // This dialog opens without the warning and stays untouched until the end of the test, as
        // the measure for how high the other one should be once its warning is gone.
        CAmendMailboxDlg encrypted(values, accounts);
        encrypted.show();
        QVERIFY(QTest::qWaitForWindowExposed(&encrypted));
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        values.m_strPort = "110";
        CAmendMailboxDlg dialog(values, accounts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLabel* warning = dialog.SecurityWarning();
        auto shownWhole = [&] {
            // A change of visibility only asks for a new layout. The pending events have to run
            // before the heights and positions mean anything.
            QApplication::processEvents();
            // Every line of the warning has its room, above the next row.
            return warning->isVisible() &&
                   warning->height() >= warning->heightForWidth(warning->width()) &&
                   warning->geometry().bottom() < dialog.UserEdit()->geometry().top();
        };
        QVERIFY(shownWhole());
        // The keyboard chooses SSL/TLS (the first entry), then None (the last).
        dialog.SecurityBox()->setFocus();
        // The keys go by position, so this also holds the order of the entries: SSL/TLS has to
        // stay first and None last.
        QTest::keyClick(dialog.SecurityBox(), Qt::Key_Home);
        QApplication::processEvents();
        QCOMPARE(dialog.SecurityBox()->currentText(), QString("SSL/TLS"));
        // The dialog itself is on screen, so a hidden label here means that the label was hidden,
        // not that its window is missing.
        QVERIFY(warning->isHidden());
        // No empty row where the warning was: as high as one opened with SSL/TLS.
        QCOMPARE(dialog.height(), encrypted.height());
        QTest::keyClick(dialog.SecurityBox(), Qt::Key_End);
        QCOMPARE(dialog.SecurityBox()->currentText(), QString("None"));
        QVERIFY(shownWhole());
        // Opened with SSL/TLS, the dialog grows to show the warning whole.
        warning = encrypted.SecurityWarning();
        // This has to come last, as it ends the use of this dialog as the measure. The lambda
        // above compares with the other dialog's user field, so it cannot serve here and its
        // conditions are written out again.
        encrypted.SecurityBox()->setFocus();
        QTest::keyClick(encrypted.SecurityBox(), Qt::Key_End);
        QApplication::processEvents();
        QVERIFY(warning->isVisible());
        QVERIFY(warning->height() >= warning->heightForWidth(warning->width()));
        QVERIFY(warning->geometry().bottom() < encrypted.UserEdit()->geometry().top());
        // The other dialog was put back to None above, so both now show the warning, one opened
        // with it and one grown to it, and must be equally high.
        QCOMPARE(encrypted.height(), dialog.height());
    }

    // Every way through the security and sign-in choices leaves each shown
    // row its height: after SSL/TLS, OAuth2, a token command and then None,
    // the form gave the method's row no height at all and drew the token
    // command's row over it; later the password's row.
    void EveryRowKeepsItsHeightWhateverIsChosen() {
        CAccountList accounts;
        CAmendMailbox values = HomeMailbox();
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        values.m_strPort = "110";
        CAmendMailboxDlg dialog(values, accounts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        using M = CMailboxSignIn::Method;
        // What is chosen now; a dialog opened with it is as high as this one.
        std::int32_t security = CPopAccounts::SECURITY_NONE;
        // These two variables mirror the state of the dialog. Every step must go through the
        // lambdas below, which update them together with the widgets, or the fresh dialog would be
        // built from a stale choice.
        M chosen = M::Password;
        // The provider and the token command are filled in for every method, so from step to step
        // only the method differs.
        const auto signInWith = [](M method) {
            CMailboxSignIn signIn;
            signIn.m_method = method;
            signIn.m_strProvider = "google";
            signIn.m_strTokenCommand = "oauth2-helper --user me";
            return signIn;
        };
        const auto method = [&](M to) {
            chosen = to;
            dialog.SignIn()->SetValue(signInWith(to));
        };
        const auto secure = [&](std::int32_t to) {
            security = to;
            Choose(dialog.SecurityBox(), to);
        };
        // The steps share one dialog, and each starts from what the last one left, so their order
        // is part of the test. The fourth, for example, brings the warning back while the token
        // command is still chosen.
        const std::vector<std::pair<QString, std::function<void()>>> steps = {
            {"SSL/TLS", [&] { secure(CPopAccounts::SECURITY_TLS); }},
            {"OAuth2", [&] { method(M::OAuth2); }},
            {"token command", [&] { method(M::TokenCommand); }},
            {"None", [&] { secure(CPopAccounts::SECURITY_NONE); }},
            {"SSL/TLS again", [&] { secure(CPopAccounts::SECURITY_TLS); }},
            {"password", [&] { method(M::Password); }},
            {"None again", [&] { secure(CPopAccounts::SECURITY_NONE); }},
            {"AUTH PLAIN", [&] { method(M::Plain); }},
            {"OAuth2 again", [&] { method(M::OAuth2); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            QApplication::processEvents();
            for (QWidget* field : dialog.findChildren<QWidget*>()) {
                // The dialog's own rows: its fields, labels and buttons.
                if (!field->isVisible() || field->parentWidget() != &dialog)
                    continue;
                // A widget that has no minimum size hint reports a height of -1 and passes. The
                // message adds "password" for that field, to tell it from the other line edits.
                QVERIFY2(field->height() >= field->minimumSizeHint().height(),
                         qPrintable(name + ": " + field->metaObject()->className() + " " +
                                    field->objectName() +
                                    (field == dialog.PasswordEdit() ? "password" : "") + " is " +
                                    QString::number(field->height()) + " high"));
            }
            QLabel* warning = dialog.SecurityWarning();
            if (warning->isVisible())
                QVERIFY2(warning->height() >= warning->heightForWidth(warning->width()) &&
                             warning->geometry().bottom() < dialog.UserEdit()->geometry().top(),
                         qPrintable(name));
            // No empty band where rows were: as high as a dialog opened so.
            CAmendMailbox same = values;
            // Only the security value is changed in the copy. The sign-in is set through the
            // widget below, the same way the steps do it.
            same.m_nSecurity = security;
            CAmendMailboxDlg fresh(same, accounts);
            fresh.SignIn()->SetValue(signInWith(chosen));
            // The warning wraps, so its height depends on the width. The fresh dialog takes the
            // width of the used one before it is shown, or the two heights could differ for that
            // reason alone.
            fresh.resize(dialog.width(), fresh.height());
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            QApplication::processEvents();
            QVERIFY2(dialog.height() == fresh.height(),
                     qPrintable(name + ": " + QString::number(dialog.height()) + " against " +
                                QString::number(fresh.height())));
        }

        // The wizard's user page, through the same methods.
        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        WizardToSignIn(wizard, "Home", "pop.example.com");
        // The order makes six different changes between methods, among them OAuth2 to token
        // command and back, because a row may lose its height only when coming from a certain
        // other method.
        for (const M to : {M::OAuth2, M::TokenCommand, M::Password, M::OAuth2, M::Plain,
                           M::TokenCommand, M::OAuth2}) {
            wizard.SignIn()->SetValue(signInWith(to));
            QApplication::processEvents();
            for (QWidget* field : wizard.currentPage()->findChildren<QWidget*>()) {
                // Only direct children of the page count as its rows. Parts inside other widgets,
                // and what the current method hides, are passed over.
                if (!field->isVisible() || qobject_cast<QWidget*>(field->parent()) !=
                                               static_cast<QWidget*>(wizard.currentPage()))
                    continue;
                QVERIFY2(field->height() >= field->minimumSizeHint().height(),
                         qPrintable(QString("wizard, method %1: ").arg(int(to)) +
                                    field->metaObject()->className() + " " + field->objectName() +
                                    " is " + QString::number(field->height()) + " high"));
            }
        }
    }

    // The hints in the empty sign-in fields are read whole, in Amend Mailbox
    // at its usual width and on the wizard's user page.
    void TheSignInHintsFitTheirFields() {
        CAccountList accounts;
        CAmendMailbox values = HomeMailbox();
        values.m_strPort = "995";
        CAmendMailboxDlg amend(values, accounts);
        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        // Both windows have to be on screen before anything is measured, because a layout gives
        // the fields their real width only then.
        for (QWidget* window : {static_cast<QWidget*>(&amend), static_cast<QWidget*>(&wizard)}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        WizardToSignIn(wizard, "Home", "pop.example.com");
        // Page ids count from 0, so 2 is the third page, the one with the sign-in fields. On any
        // other page the wizard's fields would be measured while out of sight.
        QCOMPARE(wizard.currentId(), 2);
        for (CSignInFields* signIn : {amend.SignIn(), wizard.SignIn()}) {
            for (const auto method :
                 {CMailboxSignIn::Method::OAuth2, CMailboxSignIn::Method::TokenCommand}) {
                CMailboxSignIn value;
                value.m_method = method;
                value.m_strProvider = "google";
                signIn->SetValue(value);
                QApplication::processEvents();
                // Each of the two methods has one field with a hint to measure: the client id for
                // OAuth2, the command for a token command.
                QLineEdit* edit = method == CMailboxSignIn::Method::OAuth2
                                      ? signIn->ClientIdEdit()
                                      : signIn->TokenCommandEdit();
                // A line edit shows its hint only while it is empty, so whatever SetValue put
                // there is removed first.
                edit->clear();
                // The text area: the frame and the text margins left out.
                QStyleOptionFrame option;
                option.initFrom(edit);
                const QRect area =
                    edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
                // Four pixels of the area are held back: in an area 200 pixels wide, the hint may
                // take up 196 at most.
                QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) <=
                             area.width() - 4,
                         qPrintable(edit->placeholderText() + " in " +
                                    QString::number(area.width()) + " pixels"));
            }
        }
    }

    // Follows a refusal from the trust store to the dialog and back. The certificate button is
    // enabled only while the store holds a refusal for the server and port now in the fields, and
    // trusting the certificate turns that refusal into a pinned fingerprint.
    void ARefusedCertificateIsTrustedFromTheDialog() {
        CAccountList accounts;
        CMemoryProfileStore profile;
        CCertificateTrust trust(profile);
        CAmendMailbox values;
        values.m_strAccountName = "Home";
        values.m_strServer = "home.example";
        values.m_nSecurity = CPopAccounts::SECURITY_TLS;
        values.m_strPort = "995";
        CAmendMailboxDlg dialog(values, accounts);
        dialog.SetCertificateTrust(&trust);
        QVERIFY(!dialog.CertificateButton()->isEnabled());
        trust.NoteOutcome("home.example", 995, Refusal());
        // The refusal was noted in the store behind the dialog's back, so the store is handed over
        // again to make the dialog look it up.
        dialog.SetCertificateTrust(&trust);
        QVERIFY(dialog.CertificateButton()->isEnabled());
        // Another port is another service.
        dialog.PortEdit()->setText("1995");
        QVERIFY(!dialog.CertificateButton()->isEnabled());
        dialog.PortEdit()->setText("995");

        // Cancel trusts nothing; "Trust this certificate" trusts that one.
        for (const bool trustIt : {false, true}) {
            // The timer must be set before the click, because the click does not return until the
            // trust dialog is closed. The timer fires inside that dialog's event loop and finds it
            // as the active modal widget.
            QTimer::singleShot(0, [trustIt] {
                auto* shown =
                    qobject_cast<CTrustCertificateDlg*>(QApplication::activeModalWidget());
                QVERIFY(shown);
                const QStringList rows = shown->RowTexts();
                QVERIFY(rows.contains("home.example:995"));
                QVERIFY(rows.contains("CN=home.example"));
                QVERIFY(rows.contains("Jan  1 00:00:00 2036 GMT"));
                QVERIFY(rows.contains(kFingerprint));
                if (trustIt)
                    shown->TrustButton()->click();
                else
                    shown->reject();
            });
            // Cancel has to be the first round: it leaves the refusal in place and the button
            // enabled for the second. After trusting, the button is disabled and a click would
            // open nothing.
            dialog.CertificateButton()->click();
            QCOMPARE(trust.PinnedFingerprint("home.example", 995),
                     std::string(trustIt ? kFingerprint : ""));
        }
        // Trusting also removes the refusal, so the lookup gives null and there is nothing left to
        // ask about.
        QVERIFY(trust.Refused("home.example", 995) == nullptr);
        QVERIFY(!dialog.CertificateButton()->isEnabled());
    }

    void TrustDialogNamesBothFingerprintsOfAChangedCertificate() {
        CTlsOutcome changed = Refusal();
        changed.m_result = CTlsOutcome::Result::PinChanged;
        // Only the first pair changes, from AB to 00. The two fingerprints are otherwise alike, so
        // a dialog that showed one of them twice would fail one of the two checks below.
        changed.m_strPinned = std::string(kFingerprint).replace(0, 2, "00");
        CTrustCertificateDlg dialog(changed, "home.example", 995);
        QVERIFY(dialog.RowTexts().contains(QString::fromStdString(changed.m_strPinned)));
        QVERIFY(dialog.RowTexts().contains(kFingerprint));
        QCOMPARE(dialog.TrustButton()->text(), QString("&Trust this certificate"));
        QCOMPARE(dialog.RowTexts().value(0), QString("home.example:995"));
        // An IPv6 address keeps apart from its port.
        CTrustCertificateDlg local(changed, "::1", 995);
        // Without the brackets the row would read "::1:995", in which the port looks like one more
        // group of the address.
        QCOMPARE(local.RowTexts().value(0), QString("[::1]:995"));
    }

    // Trusting a certificate must be deliberate: the dialog opens with
    // Cancel focused and default, so Enter (or Space) cancels; the access
    // key Alt+T or a click trusts.
    void TrustDialogCancelsOnEnterAndTrustsOnItsAccessKey() {
        struct Case {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int result;
        };
        const Case cases[] = {
            {"Enter", Qt::Key_Return, Qt::NoModifier, QDialog::Rejected},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QDialog::Rejected},
            {"Space", Qt::Key_Space, Qt::NoModifier, QDialog::Rejected},
            {"Escape", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
            {"Alt+T", Qt::Key_T, Qt::AltModifier, QDialog::Accepted},
        };
        for (const Case& c : cases) {
            // Every key gets a dialog of its own, since each one closes it.
            CTrustCertificateDlg dialog(Refusal(), "home.example", 995);
            // -1 is neither Rejected (0) nor Accepted (1), so a dialog that a key failed to close
            // cannot pass for either answer.
            int result = -1;
            connect(&dialog, &QDialog::finished, [&result](int done) { result = done; });
            dialog.show();
            dialog.activateWindow();
            // The application has a focus widget only while one of its windows is active, so
            // without this wait the focus checks could meet a null pointer.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QVERIFY2(focused, c.name);
            QCOMPARE(focused->text(), QString("Cancel"));
            QVERIFY(focused->isDefault());
            QVERIFY(!dialog.TrustButton()->isDefault());
            // The key goes to the widget that has the focus, as from a real keyboard. That is what
            // makes Space press Cancel, while Alt+T must reach the other button from there.
            QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
            // An access key clicks its button after a short press animation.
            QTRY_COMPARE(result, c.result);
        }
    }

    // A QLabel left at its default format guesses from the text whether to read it as HTML. Any
    // label here that holds a "<" must therefore be set to plain text explicitly.
    void TrustDialogShowsTheCertificatesNamesAsPlainText() {
        // The subject and issuer are whatever the server put in its certificate.
        CTlsOutcome hostile = Refusal();
        hostile.m_strReason = "<b>bold</b>";
        hostile.m_certificate.m_strSubject = "CN=<a href=\"https://evil.example\">Your Bank</a>";
        hostile.m_certificate.m_strIssuer = "<img src=\"/etc/passwd\">";
        CTrustCertificateDlg dialog(hostile, "home.example", 995);
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        int quoted = 0;
        for (const QLabel* label : labels) {
            if (!label->text().contains('<'))
                continue;
            ++quoted;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // The reason, the subject and the issuer each hold a "<", which makes three. Without the
        // count, a dialog that left them out would pass, since the loop would have nothing to
        // check.
        QCOMPARE(quoted, 3);
        // The subject has to appear letter for letter, with its tags neither removed nor escaped.
        QVERIFY(
            dialog.RowTexts().contains(QString::fromStdString(hostile.m_certificate.m_strSubject)));
    }

    void TheMailboxMenuTrustsWhatTheLastCheckRefused() {
        CMemoryProfileStore profile;
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home", 995);
        // The workspace has to learn of the new account before its row can be selected, and the
        // command acts on the selected mailbox.
        frame->Host().MailboxesChanged();
        frame->Workspace()->SelectMailbox(0);
        QVERIFY(!frame->Router().QueryCommand(Cmd::TrustCertificate).bEnabled);
        CCertificateTrust& trust = frame->Watcher().CertificateTrust();
        // The outcome is put into the store directly, with no check run. Server and port must be
        // those of the account, or the command would stay disabled.
        trust.NoteOutcome("127.0.0.1", 995, Refusal());
        // Nothing is refreshed in between, so the router has to work out the state from the store
        // at the time it is asked.
        QVERIFY(frame->Router().QueryCommand(Cmd::TrustCertificate).bEnabled);
        QTimer::singleShot(0, [] {
            auto* shown = qobject_cast<CTrustCertificateDlg*>(QApplication::activeModalWidget());
            QVERIFY(shown);
            shown->TrustButton()->click();
        });
        // This returns only when the trust dialog is closed, so the timer that presses its button
        // is already waiting.
        frame->Router().OnCommand(Cmd::TrustCertificate);
        QCOMPARE(trust.PinnedFingerprint("127.0.0.1", 995), std::string(kFingerprint));
        QVERIFY(!frame->Router().QueryCommand(Cmd::TrustCertificate).bEnabled);
    }

    // Under None the warning names what the login sends: the password, or
    // the access token of OAuth2 and of a token command; it follows the
    // method as it is chosen, in Amend Mailbox and on the wizard's server page.
    void TheWarningNamesWhatTheLoginSends_data() {
        // The method travels as an int, which Qt Test can store without registering the enum. The
        // column names must match the names that the test fetches.
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("warning");
        const QString password = "The password of this mailbox is sent unencrypted";
        const QString token = "The access token of this mailbox is sent unencrypted";
        QTest::newRow("password") << int(CMailboxSignIn::Method::Password) << password;
        QTest::newRow("AUTH PLAIN") << int(CMailboxSignIn::Method::Plain) << password;
        QTest::newRow("OAuth2") << int(CMailboxSignIn::Method::OAuth2) << token;
        QTest::newRow("token command") << int(CMailboxSignIn::Method::TokenCommand) << token;
    }
    void TheWarningNamesWhatTheLoginSends() {
        QFETCH(int, method);
        QFETCH(QString, warning);
        // The method chosen with the keyboard, as a user would.
        const auto choose = [method](QComboBox* box) {
            box->setFocus();
            // Home goes to the first entry and Down moves on until the method fits: the third
            // entry takes two presses. The count bounds the loop, so a method that is not offered
            // ends in a failed comparison, not in an endless loop.
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < box->count() && box->currentData().toInt() != method; ++i)
                QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->currentData().toInt(), method);
        };
        CAccountList accounts;
        CAmendMailbox values = HomeMailbox();
        values.m_nSecurity = CPopAccounts::SECURITY_NONE;
        values.m_strPort = "110";
        CAmendMailboxDlg dialog(values, accounts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        choose(dialog.SignIn()->MethodBox());
        QVERIFY(dialog.SecurityWarning()->isVisible());
        QCOMPARE(dialog.SecurityWarning()->text(), warning);
        // Opened with that method already stored.
        CAmendMailboxDlg stored(values, accounts);
        CMailboxSignIn signIn;
        signIn.m_method = static_cast<CMailboxSignIn::Method>(method);
        signIn.m_strProvider = "google";
        stored.SignIn()->SetValue(signIn);
        // This second dialog is not shown, so its warning cannot count as visible and only the
        // text is compared.
        QCOMPARE(stored.SecurityWarning()->text(), warning);

        CNewAccountPlan plan;
        // The plan starts with None, so the warning is already due on the server page and the test
        // has only the method to change.
        plan.m_nSecurity = CPopAccounts::SECURITY_NONE;
        CNewAccountWiz wizard(plan, accounts);
        wizard.show();
        WizardToSignIn(wizard, "Home", "pop.example.com");
        choose(wizard.SignIn()->MethodBox());
        // The method is chosen one page after the warning. Going back shows that the server page
        // follows a choice made later, and makes its label visible again for the check.
        wizard.back();
        QVERIFY(wizard.SecurityWarning()->isVisible());
        QCOMPARE(wizard.SecurityWarning()->text(), warning);
    }

    void WizardOffersSslTlsFirst() {
        CAccountList accounts;
        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        wizard.show();
        QCOMPARE(wizard.SecurityBox()->currentText(), QString("SSL/TLS"));
        // The three entries are SSL/TLS, STARTTLS and None. A new plan must start on the first
        // without being told to.
        QCOMPARE(wizard.SecurityBox()->count(), 3);
        // The page is not shown yet: whether the warning would be.
        QVERIFY(wizard.SecurityWarning()->isHidden());
        Choose(wizard.SecurityBox(), CPopAccounts::SECURITY_NONE);
        QVERIFY(!wizard.SecurityWarning()->isHidden());
    }
};

// Supplies the program's main for this class. The moc file is included after it because a class
// with Q_OBJECT that is defined in a .cpp file needs its generated code in the same file.
TARNWICK_GUI_TEST_MAIN(SecurityDialogsTest)
#include "SecurityDialogsTest.moc"
