// Mailboxes > Sign In...: the browser sign-in of an OAuth2 mailbox from the
// tray program, with a real headless chromium following the address that
// the program hands to the desktop, and our own authorisation server; and
// the Options sheet's word on where secrets are kept without a keyring.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWizard>

#include "CAuthorisationServer.h"
#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "CSettingsCommands.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "dialogs/CGeneralOptions.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CSignInFields.h"
#include "dialogs/CVemmickOptions.h"
#include "forms/CLoginTry.h"
#include "forms/COptionsPages.h"
#include "guikit/CCommandIds.h"
#include "guikit/CMessageBox.h"
#include "qtprofile/CKeychainStore.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMailboxSignIn.h"
#include "services/CMemoryProfileStore.h"
#include "services/COAuthProviders.h"
#include "views/CWorkspaceBar.h"

namespace {

// The provider "test" of the profile, at our authorisation server.
void DescribeProvider(CMemoryProfileStore& profile, const CAuthorisationServer& auth) {
    // The name listed under "Names" is the prefix of the other keys ("test.TokenUrl") and the
    // value a mailbox's m_strProvider must hold. The client id has to equal the one the cases pass
    // to SetClientId. No mail server is tied to the provider here; the wizard case adds
    // "test.Server" itself, as it needs the provider to be found from the typed address.
    const char* section = COAuthProviders::kSection;
    profile.WriteString(section, "Names", "test");
    profile.WriteString(section, "test.AuthorizationUrl", auth.Url("/authorize"));
    profile.WriteString(section, "test.TokenUrl", auth.Url("/token"));
    profile.WriteString(section, "test.ClientId", "tarnwick-gui");
}

} // namespace

// Signs in to OAuth2 mailboxes through the frame, with the desktop's browser replaced by OpenUrl
// for the whole run. The program opens an address, the URL handler records it in m_arrOpened and
// starts chromium on it, and chromium's requests bring the sign-in to its end while the command
// still waits. The cases then look at the recorded messages, the stored tokens and the counters of
// the authorisation server. The servers are started before the profile is filled, because the
// profile holds their addresses.
class SignInCommandTest : public QObject {
    Q_OBJECT
public slots:
    // The desktop's browser: chromium follows the address to the end.
    void OpenUrl(const QUrl& url) {
        // Recorded before the browser starts, so the cases can count the sign-ins and inspect the
        // address even if chromium fails to start.
        m_arrOpened << url;
        QProcess browser;
        browser.setProgram(QStringLiteral("chromium-headless-shell"));
        // With --dump-dom chromium loads the page, follows its redirects, prints the result and
        // exits by itself, so nobody has to close it. FullyEncoded keeps the escapes of the query:
        // a %20 reaches chromium as %20 and not as a space.
        browser.setArguments({QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                              QStringLiteral("--dump-dom"), url.toString(QUrl::FullyEncoded)});
        // The dumped page and chromium's own messages would otherwise mix with the test's output.
        browser.setStandardOutputFile(QProcess::nullDevice());
        browser.setStandardErrorFile(QProcess::nullDevice());
        // Detached, because the QProcess is a local: a child begun with start() would be killed by
        // its destructor when this slot returns. It also returns at once, which leaves the program
        // free to serve the browser's requests.
        browser.startDetached();
    }

private slots:
    void initTestCase() {
        // No session bus at all, so no Secret Service answers.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
        // Qt calls the handler by its name through the meta-object, so OpenUrl has to stay a slot
        // with a QUrl parameter. The scheme is matched exactly: an https address would go to the
        // real desktop.
        QDesktopServices::setUrlHandler("http", this, "OpenUrl");
    }
    // The handler is global to the process and points at this object, so it goes before the object
    // does.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("http"); }
    void init() { ClearTestHome(); }

    // Two mailboxes differ in their sign-in record: "Home" at index 0 logs in with a password,
    // "Gmail" at index 1 has none and names the provider. The case first compares the command's
    // state for both, then runs the sign-in for the second.
    void signInKeepsTheTokensAndIsOfferedOnlyForProviderMailboxes() {
        CAuthorisationServer auth;
        auth.SetClientId("tarnwick-gui");
        std::string error;
        QVERIFY2(auth.Start(error), error.c_str());
        CMemoryProfileStore profile;
        DescribeProvider(profile, auth);
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home", 110, "alice", "pw");
        AddAccount(*frame, "Gmail", 995, "alice");
        CMailboxSignIn signIn;
        signIn.m_method = CMailboxSignIn::Method::OAuth2;
        signIn.m_strProvider = "test";
        // The record is filed under the mailbox's name, so this string must match the one given to
        // AddAccount. The frame is told of the change afterwards, when both parts are in place.
        QVERIFY(signIn.Save(profile, "Gmail"));
        frame->Host().MailboxesChanged();

        // The command acts on the selected mailbox, so the selection decides its state. Index 1
        // stays selected for the sign-in below.
        frame->Workspace()->SelectMailbox(0);
        QVERIFY(!frame->Router().QueryCommand(Cmd::SignIn).bEnabled);
        frame->Workspace()->SelectMailbox(1);
        QVERIFY(frame->Router().QueryCommand(Cmd::SignIn).bEnabled);

        // The messages go into a local list, so recording is switched off again before the list
        // goes out of scope.
        QStringList boxes;
        CMessageBox::Record(&boxes);
        // The checks below follow without a wait: the command returns after the browser has
        // finished and the tokens are stored.
        frame->Router().OnCommand(Cmd::SignIn);
        CMessageBox::Record(nullptr);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains("Signed in: Gmail"), qPrintable(boxes[0]));
        QCOMPARE(m_arrOpened.size(), 1);
        // S256 means that the address carries a SHA-256 hash of the PKCE verifier, not the
        // verifier itself.
        QVERIFY(m_arrOpened[0].toString().contains("code_challenge_method=S256"));
        CMailboxSecrets secrets;
        QVERIFY(frame->Watcher().AccountAt(1)->ReadSecrets(secrets, error));
        // rfind with position 0 can match at the start alone, so this is a prefix test: "rt-7"
        // gives 0, "xrt-7" gives npos.
        QVERIFY(secrets.m_strRefreshToken.rfind("rt-", 0) == 0);
        QVERIFY(secrets.m_strAccessToken.rfind("at-", 0) == 0);
        QCOMPARE(auth.Stat("authorised"), 1);
    }

    // A stored token the server refuses although its expiry is far off (the
    // provider ended it) is renewed once within the same check, and in the
    // login try; a renewal the provider refuses asks for a new sign-in.
    void aTokenRefusedBeforeItsExpiryIsRenewedOnceWithinTheCheck() {
        CAuthorisationServer auth;
        auth.SetClientId("tarnwick-gui");
        // An hour is far longer than the case runs, so the program's own look at the expiry never
        // calls for a renewal. A refresh counted below can come from a refused login alone.
        auth.SetLifetime(3600);
        std::string error;
        QVERIFY2(auth.Start(error), error.c_str());
        CDovecotServer server;
        // The mail server asks the authorisation server whether a token is valid. That is how a
        // token ended there is refused at the next login, although the program still holds it as
        // good.
        server.EnableOAuth2(auth.IntrospectionUrl());
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "pw"));
        QVERIFY(server.Deliver("alice", "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n"));
        CMemoryProfileStore profile;
        DescribeProvider(profile, auth);
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Gmail", server.Port(), "alice");
        CMailboxSignIn signIn;
        signIn.m_method = CMailboxSignIn::Method::OAuth2;
        signIn.m_strProvider = "test";
        QVERIFY(signIn.Save(profile, "Gmail"));
        frame->Host().MailboxesChanged();
        frame->Workspace()->SelectMailbox(0);
        QStringList boxes;
        CMessageBox::Record(&boxes);
        frame->Router().OnCommand(Cmd::SignIn);
        CMessageBox::Record(nullptr);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains("Signed in: Gmail"), qPrintable(boxes[0]));

        CMailWatcher& watcher = frame->Watcher();
        CPopAccounts& account = *watcher.AccountAt(0);
        watcher.CheckAll();
        QCOMPARE(account.m_bError, 0);
        QCOMPARE(account.MessageCount(), 1);
        // The baseline: a fresh token logs in without a renewal. The counter adds up over the
        // case, so it goes 0, 1, 2 and then stays.
        QCOMPARE(auth.Stat("refreshes"), 0);

        // The provider ends the token an hour early: one renewal, one more
        // login, and the mailbox is checked.
        QVERIFY(auth.ExpireAccessTokens());
        watcher.CheckAll();
        QVERIFY2(account.m_bError == 0, account.GetError().c_str());
        QCOMPARE(auth.Stat("refreshes"), 1);

        // The login try of account test and the Test buttons does the same.
        QVERIFY(auth.ExpireAccessTokens());
        // The first renewal's token has just been ended too, so the try starts with a refused
        // token, as the check did.
        const CLoginTry::CResult tried =
            CLoginTry::Run(watcher.CertificateTrust(), account, watcher.LoginSecret());
        QVERIFY2(tried.bLoggedIn, tried.strError.c_str());
        QCOMPARE(auth.Stat("refreshes"), 2);

        // A renewal the provider refuses is not tried again.
        QVERIFY(auth.RevokeRefreshTokens());
        // Both kinds have to go: with a valid access token the login would succeed and the refresh
        // token would not be needed.
        QVERIFY(auth.ExpireAccessTokens());
        watcher.CheckAll();
        QCOMPARE(account.m_bError, 1);
        // The text joins the program's advice with the provider's error code and description, so
        // the user sees both.
        QCOMPARE(account.GetError(),
                 std::string("Sign in again (the provider said: invalid_grant: Token has been "
                             "revoked.)"));
        QCOMPARE(auth.Stat("refreshes"), 2);
        // The failed check leaves the message found earlier in the list.
        QCOMPARE(account.MessageCount(), 1);
    }

    // The New Mailbox Wizard with a provider's server: OAuth2 is chosen for
    // it, Finish hands the sign-in to the desktop's browser (chromium here)
    // as Mailboxes > Sign In... does, and the next check reads the mailbox.
    void theWizardSignsInAProviderMailboxInTheBrowser() {
        CAuthorisationServer auth;
        auth.SetClientId("tarnwick-gui");
        std::string error;
        QVERIFY2(auth.Start(error), error.c_str());
        CDovecotServer server;
        server.EnableOAuth2(auth.IntrospectionUrl());
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "pw"));
        QVERIFY(server.Deliver("alice", "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n"));
        CMemoryProfileStore profile;
        DescribeProvider(profile, auth);
        // Links the provider to the mail server's host, from which the wizard picks OAuth2 once
        // the address is typed.
        profile.WriteString(COAuthProviders::kSection, "test.Server", server.Host());
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        // The list is shared by the cases and init() does not empty it, so an earlier sign-in
        // would spoil the count of one.
        m_arrOpened.clear();
        bool chosen = false;
        // Plays the user inside the wizard's modal loop. It returns false while no wizard is up,
        // and true once it has clicked through to Finish. What it sees is kept in "chosen" and
        // verified after the wizard has closed.
        const auto drive = [&] {
            auto* wizard = qobject_cast<CNewAccountWiz*>(QApplication::activeModalWidget());
            if (!wizard)
                return false;
            QTest::keyClicks(wizard->NameEdit(), "Mail");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            QComboBox* security = wizard->SecurityBox();
            security->setCurrentIndex(security->findData(CPopAccounts::SECURITY_NONE));
            QTest::keyClicks(
                wizard->ServerEdit(),
                QString("%1:%2").arg(QString::fromStdString(server.Host())).arg(server.Port()));
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            // Read after the server page has been left and before the user name is typed, so the
            // choice comes from the address alone.
            const CMailboxSignIn signIn = wizard->SignIn()->Value();
            chosen =
                signIn.m_method == CMailboxSignIn::Method::OAuth2 && signIn.m_strProvider == "test";
            QTest::keyClicks(wizard->UserEdit(), "alice");
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            return true;
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (drive())
                poll.stop();
        });
        // Has to run before the wizard opens, since RunNewMailboxWizard does not return until the
        // wizard is finished. Every 20 ms it looks for the wizard until drive() succeeds.
        poll.start(20);
        QStringList boxes;
        CMessageBox::Record(&boxes);
        const bool made = frame->SettingsCommands().RunNewMailboxWizard();
        CMessageBox::Record(nullptr);
        QVERIFY(made);
        QVERIFY(chosen);
        QCOMPARE(m_arrOpened.size(), 1);
        QVERIFY(m_arrOpened[0].toString().contains("code_challenge_method=S256"));
        // Comparing the whole list also proves that no warning or second message appeared.
        QCOMPARE(boxes, QStringList{"[Information] Signed in: Mail"});
        QCOMPARE(auth.Stat("authorised"), 1);

        CMailWatcher& watcher = frame->Watcher();
        watcher.CheckAll();
        const CPopAccounts& account = *watcher.AccountAt(0);
        QVERIFY2(account.m_bError == 0, account.GetError().c_str());
        QCOMPARE(account.MessageCount(), 1);
    }

    void theOptionsSheetSaysWhereTheSecretsAreWithoutAKeyring() {
        CMemoryProfileStore profile;
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        CKeychainStore keychain;
        // The keychain store is current but cannot be reached, as initTestCase points the session
        // bus at a path that does not exist.
        CSecretStore::SetCurrent(&keychain);
        QVERIFY(!keychain.IsAvailable());
        COptionsPages values;
        {
            CVemmickOptions sheet(values, frame->Watcher().ActivityLog(), nullptr);
            auto* notice = sheet.GeneralPage()->findChild<QLabel*>("keyFileNotice");
            QVERIFY(notice);
            QCOMPARE(notice->text(), QString(CMailWatcher::kKeyFileNotice));
        }
        // A program that keeps its secrets in the keyring shows nothing.
        CSecretStore::SetCurrent(nullptr);
        // A new sheet, because the first was built while the keychain store was current. The label
        // must be absent altogether, not just hidden.
        CVemmickOptions sheet(values, frame->Watcher().ActivityLog(), nullptr);
        QVERIFY(!sheet.GeneralPage()->findChild<QLabel*>("keyFileNotice"));
    }

private:
    QList<QUrl> m_arrOpened;
};

TARNWICK_GUI_TEST_MAIN(SignInCommandTest)
#include "SignInCommandTest.moc"
