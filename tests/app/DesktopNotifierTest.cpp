// Desktop notifications against a notification server on a private session
// bus (the test runs under dbus-run-session): the server here records every
// Notify and sends ActionInvoked as a desktop would, and the main window runs
// real checks against a local Dovecot.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVariantMap>

#include <memory>

#include "CDesktopNotifier.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CSystemTray.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

// A connection of its own name gives the test server its own place on the bus, apart from the
// sessionBus() connection that the notifier uses. The destructor needs the same name to close it.
const char* const kServerConnection = "test-notification-server";

// One Notify call as the server received it.
struct CNotifyCall {
    QString strApp;
    // Zero asks for a new notification; another value is the id of the one to replace.
    uint nReplaces = 0;
    QString strIcon;
    QString strSummary;
    QString strBody;
    QStringList arrActions;
    QVariantMap hints;
    int nTimeout = 0;
    // The id that the server answered with, kept so that a test can compare it with what the
    // notifier remembers.
    uint nId = 0;
};

} // namespace

// A notification server with the capabilities a test gives it.
class CNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Opens the connection but claims nothing yet; Register does that, so that a test can check
    // whether it worked.
    explicit CNotificationServer(QStringList capabilities)
        : m_arrCapabilities(std::move(capabilities)),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kServerConnection)) {}
    // Gives up the object and the service name before the connection is dropped. Later cases in
    // the same process register the same name, and the last one needs it to have no owner.
    ~CNotificationServer() override {
        m_bus.unregisterObject(CDesktopNotifier::kPath);
        m_bus.unregisterService(CDesktopNotifier::kService);
        QDBusConnection::disconnectFromBus(kServerConnection);
    }
    // Stops at the first step that fails. The service name can have one owner on a bus, which is
    // why the test needs a private bus without a real desktop's server. ExportAllSlots makes the
    // public slots below callable as D-Bus methods under the interface named in Q_CLASSINFO.
    bool Register() {
        return m_bus.isConnected() && m_bus.registerService(CDesktopNotifier::kService) &&
               m_bus.registerObject(CDesktopNotifier::kPath, this, QDBusConnection::ExportAllSlots);
    }
    // What a desktop sends when the user picks an action.
    void Invoke(uint id, const QString& key) {
        // The second argument is the interface; the service name serves here because both are the
        // same string. The signal is broadcast, so the notifier has to compare the id itself.
        QDBusMessage signal = QDBusMessage::createSignal(
            CDesktopNotifier::kPath, CDesktopNotifier::kService, "ActionInvoked");
        signal << id << key;
        m_bus.send(signal);
    }

    QStringList m_arrCapabilities;
    // Holds the calls in order of arrival, replacements included, so its size counts Notify calls
    // and not the notifications on screen.
    QList<CNotifyCall> m_arrNotify;
    // "GetCapabilities" and "Notify", in the order they came.
    QStringList m_arrOrder;
    QList<uint> m_arrClosed;

public slots:
    // The answer decides what the notifier may send: with an empty list it leaves out the body and
    // the extra actions.
    QStringList GetCapabilities() {
        m_arrOrder << "GetCapabilities";
        return m_arrCapabilities;
    }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        m_arrOrder << "Notify";
        // A replacement keeps its id and a new notification takes the next number. The first call
        // gets 41, and a call that replaces 41 gets 41 again without moving the counter.
        const uint id = replaces != 0 ? replaces : ++m_nLastId;
        m_arrNotify << CNotifyCall{app, replaces, icon, summary, body, actions, hints, timeout, id};
        return id;
    }
    void CloseNotification(uint id) { m_arrClosed << id; }

private:
    QDBusConnection m_bus;
    // Starting above zero keeps the ids apart from 0, which stands for no notification, and from
    // the small mailbox indexes used in the cases.
    uint m_nLastId = 40;
};

class DesktopNotifierTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

    // Builds a complete message with CRLF line ends and an empty line between header and body.
    // Sender and subject go in unchanged, so a caller can pass encoded words.
    static std::string Mail(const std::string& from, const std::string& subject) {
        return "From: " + from + "\r\nTo: me@home.example\r\nSubject: " + subject +
               "\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\n\r\n"
               "A body long enough to pass the smallest-message test of the screen.\r\n";
    }

private slots:
    void initTestCase() {
        // When this fails Qt Test does not run the cases, which gives one clear message instead of
        // a row of timeouts.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "no session bus: run this test under dbus-run-session");
    }

    void compose_data() {
        // Both rows describe the same notice from compose(); they differ in whether the server
        // reads markup in the body.
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("category");
        const QString dash = QString::fromUtf8("\u2013");
        // The summary adds up the mailboxes: 5 + 1 = 6. Home & Away has 5 new messages but lists
        // 3, so the line "and 2 more" covers the rest.
        QTest::newRow("plain") << false << "6 new messages"
                               << "Home & Away: 5 new messages\n"
                                  "  Ann Lee " +
                                      dash + " <b>Lunch</b>\n  j@b.example " + dash +
                                      " (no subject)\n  Quoted, Name " + dash +
                                      " Re: x\n  and 2 more\n"
                                      "Work: 1 new message\n  w@w.example " +
                                      dash +
                                      " One line\n"
                                      "Lists could not be checked: -ERR [AUTH] failed <x>"
                               << "email.arrived";
        // With markup the characters &, < and > must be escaped in the body, or a subject such as
        // <b>Lunch</b> would be shown as formatting. The summary is the same in both rows.
        QTest::newRow("markup") << true << "6 new messages"
                                << "Home &amp; Away: 5 new messages\n"
                                   "  Ann Lee " +
                                       dash + " &lt;b&gt;Lunch&lt;/b&gt;\n  j@b.example " + dash +
                                       " (no subject)\n  Quoted, Name " + dash +
                                       " Re: x\n  and 2 more\n"
                                       "Work: 1 new message\n  w@w.example " +
                                       dash +
                                       " One line\n"
                                       "Lists could not be checked: -ERR [AUTH] failed &lt;x&gt;"
                                << "email.arrived";
    }
    void compose() {
        QFETCH(bool, markup);
        CDesktopNotice notice;
        // The fields are mailbox index, name, number of new messages, and the sender and subject
        // pairs to list. The senders cover a display name with address, a bare address in angle
        // brackets and a quoted name with a comma; the subject of blanks must read "(no subject)".
        notice.m_arrNewMail.push_back({0,
                                       "Home & Away",
                                       5,
                                       {{"Ann Lee <ann@a.example>", "<b>Lunch</b>"},
                                        {"<j@b.example>", "  "},
                                        {"\"Quoted, Name\" <q@c.example>", "Re: x"}}});
        // A folded subject has a line break inside. It must come out as "One line", since each
        // listed message takes one line of the body.
        notice.m_arrNewMail.push_back({2, "Work", 1, {{"w@w.example", "One\r\n line"}}});
        notice.m_arrFailures.push_back({3, "Lists", "-ERR [AUTH] failed <x>"});
        // Compose needs no bus and no window. The decoder is passed in, and this one does no
        // header decoding, so the expected texts follow from the notice alone.
        const CDesktopNotifier::CText text = CDesktopNotifier::Compose(
            notice, markup, [](const std::string& s) { return QString::fromStdString(s); });
        // QTEST compares with the column of the current data row, so the same three checks serve
        // both rows.
        QTEST(text.strSummary, "summary");
        QTEST(text.strBody, "body");
        QTEST(text.strCategory, "category");
    }

    void composeFailuresOnly() {
        CDesktopNotice notice;
        // With no new mail the failure moves up into the summary and the category becomes
        // network.error.
        notice.m_arrFailures.push_back({1, "Work", "Connection refused"});
        const auto decode = [](const std::string& s) { return QString::fromStdString(s); };
        CDesktopNotifier::CText text = CDesktopNotifier::Compose(notice, false, decode);
        QCOMPARE(text.strSummary, "Work could not be checked");
        QCOMPARE(text.strBody, "Work could not be checked: Connection refused");
        QCOMPARE(text.strCategory, "network.error");
        // One failed mailbox is named in the summary; from two on a count takes the place of the
        // name.
        notice.m_arrFailures.push_back({2, "Lists", "Timed out"});
        text = CDesktopNotifier::Compose(notice, false, decode);
        QCOMPARE(text.strSummary, "2 mailboxes could not be checked");
    }

    // A check with new mail and a failure, a second check that replaces the
    // notification, and the three actions acting on the main window's core.
    void checksNotifyAndActionsAct() {
        CNotificationServer server({"actions", "body", "body-markup"});
        QVERIFY(server.Register());
        CDovecotServer dovecot;
        std::string error;
        QVERIFY2(dovecot.Start(error), error.c_str());
        QVERIFY(dovecot.AddUser("home", "secret"));
        QVERIFY(dovecot.AddUser("work", "secret"));
        QVERIFY(dovecot.DeliverAll("home", {Mail("Ann <ann@a.example>", "Lunch <today>"),
                                            Mail("bob@b.example", "Report")}));

        QTemporaryDir folder;
        const QString started = folder.filePath("client-started");
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "home", dovecot.Port(), "home", "secret");
        AddAccount(*frame, "work", dovecot.Port(), "work", "wrong");
        frame->Watcher().Settings().EmailClient = "touch '" + started.toStdString() + "'";

        frame->Watcher().CheckAll();
        QTRY_COMPARE(server.m_arrNotify.size(), 1);
        QCOMPARE(server.m_arrOrder, (QStringList{"GetCapabilities", "Notify"}));
        const CNotifyCall first = server.m_arrNotify[0];
        QCOMPARE(first.strApp, "Tarnwick");
        QCOMPARE(first.nReplaces, 0u);
        QCOMPARE(first.strIcon, "tarnwick");
        QCOMPARE(first.strSummary, "2 new messages");
        const QString dash = QString::fromUtf8("\u2013");
        QVERIFY2(first.strBody.startsWith("home: 2 new messages\n  Ann " + dash +
                                          " Lunch &lt;today&gt;\n  bob@b.example " + dash +
                                          " Report\nwork could not be checked: "),
                 qPrintable(first.strBody));
        QCOMPARE(first.arrActions, (QStringList{"default", "Show", "show", "Show", "email-client",
                                                "Start Email Client", "seen", "Mark as Seen"}));
        QCOMPARE(first.hints.value("category").toString(), "email.arrived");
        QCOMPARE(first.hints.value("desktop-entry").toString(), "org.osterlund.Tarnwick");
        QCOMPARE(first.nTimeout, -1);
        QTRY_COMPARE(frame->DesktopNotifier().CurrentId(), first.nId);

        // The same failure and no new mail: nothing new to tell.
        frame->Watcher().CheckAll();
        QTest::qWait(200);
        QCOMPARE(server.m_arrNotify.size(), 1);
        // New mail again: the notification is replaced, not added.
        QVERIFY(dovecot.Deliver("home", Mail("=?UTF-8?Q?Caf=C3=A9_Crew?= <cafe@c.example>",
                                             "=?UTF-8?B?VGhpcmQg4pyT?=")));
        frame->Watcher().CheckAll();
        QTRY_COMPARE(server.m_arrNotify.size(), 2);
        QCOMPARE(server.m_arrNotify[1].nReplaces, first.nId);
        QCOMPARE(server.m_arrNotify[1].strSummary, "1 new message");
        QVERIFY(!server.m_arrNotify[1].strBody.contains("could not be checked"));
        // Senders and subjects are decoded for reading.
        QCOMPARE(server.m_arrNotify[1].strBody,
                 QString::fromUtf8("home: 1 new message\n  Caf\u00e9 Crew \u2013 Third \u2713"));
        const uint id = server.m_arrNotify[1].nId;
        QTRY_COMPARE(frame->DesktopNotifier().CurrentId(), id);

        // "Mark as Seen": the new mail counts as seen and the tray leaves
        // its new-mail state (the failed mailbox's image wins over it anyway).
        CPopAccounts* home = frame->Watcher().AccountAt(0);
        QCOMPARE(home->MessageCount(), 3);
        QVERIFY(frame->Watcher().State().m_nNewMail > 0);
        QVERIFY(!home->MessageAt(2)->HasFlag(MI_SEEN));
        server.Invoke(id, "seen");
        QTRY_VERIFY(home->MessageAt(2)->HasFlag(MI_SEEN));
        for (int i = 0; i < home->MessageCount(); ++i)
            QVERIFY(home->MessageAt(i)->HasFlag(MI_SEEN));
        QCOMPARE(frame->Watcher().State().m_nNewMail, 0);
        QVERIFY(!frame->Watcher().State().m_bNewMailShown);
        QCOMPARE(frame->Tray().CurrentImage(), TrayImage::Error);

        // "Start Email Client" runs the client set in the options.
        server.Invoke(id, "email-client");
        QTRY_VERIFY(QFile::exists(started));

        // An action on another notification is not ours.
        frame->EmailView()->ShowMailboxMessages(1);
        QCOMPARE(frame->EmailView()->ShownMailbox(), 1);
        frame->Tray().ParkWindow(frame.get());
        QVERIFY(!frame->isVisible());
        server.Invoke(id + 1, "show");
        QTest::qWait(200);
        QVERIFY(!frame->isVisible());
        // "Show": the main window comes back on the mailbox's list.
        server.Invoke(id, "show");
        QTRY_VERIFY(frame->isVisible());
        QTreeWidgetItem* current = frame->Workspace()->MailboxTree()->currentItem();
        QVERIFY(current);
        QCOMPARE(current->data(0, Qt::UserRole).toInt(), 0);
        QCOMPARE(frame->EmailView()->ShownMailbox(), 0);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->EmailView()));
    }

    // A server without actions or body text gets the summary and the click
    // only; a click still shows the main window.
    void plainServerGetsSummaryAndClick() {
        CNotificationServer server({});
        QVERIFY(server.Register());
        CDesktopNotifier notifier(QDBusConnection::sessionBus());
        // The spy stands in for the main window and has to exist before the click is sent.
        QSignalSpy shown(&notifier, &CDesktopNotifier::ShowRequested);
        CDesktopNotice notice;
        // Index 4 belongs to no real account here. It is a value to recognise when ShowRequested
        // hands it back.
        notice.m_arrNewMail.push_back({4, "Home", 1, {{"a@b.example", "<Hi>"}}});
        notifier.Show(notice, true);
        QTRY_COMPARE(server.m_arrNotify.size(), 1);
        QCOMPARE(server.m_arrNotify[0].strSummary, "1 new message");
        QCOMPARE(server.m_arrNotify[0].strBody, QString());
        QCOMPARE(server.m_arrNotify[0].arrActions, (QStringList{"default", "Show"}));
        // The click must wait for the id, because an action with an id that the notifier does not
        // know yet would be ignored.
        QTRY_COMPARE(notifier.CurrentId(), server.m_arrNotify[0].nId);
        server.Invoke(notifier.CurrentId(), "default");
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].toInt(), 4);
    }

    // Without a notification area the user is told where Tarnwick is; a
    // click brings the window to the front.
    void traylessStartTellsWhereTarnwickIs() {
        CNotificationServer server({"actions", "body"});
        QVERIFY(server.Register());
        CMemoryProfileStore profile;
        // Written before the window is built, so that it is in the profile by the time the window
        // reads its settings.
        profile.WriteInt("Settings", "StartMinimized", 1);
        CMainFrame::COptions options = TestFrameOptions();
        // The shared test options report a notification area; this case takes it away and keeps
        // the rest, such as the timers being off.
        options.trayAvailable = [] { return false; };
        CMainFrame frame(profile, m_dialer, m_clock, options);
        QVERIFY(frame.Create());
        frame.ShowAtStartup();
        QTRY_COMPARE(server.m_arrNotify.size(), 1);
        QCOMPARE(server.m_arrNotify[0].strSummary, "Tarnwick is running without a tray icon");
        QVERIFY(server.m_arrNotify[0].strBody.contains("stays on the task bar"));
        // The server supports actions, yet the mail actions are missing, because this notice is
        // about the program and not about a mailbox.
        QCOMPARE(server.m_arrNotify[0].arrActions, (QStringList{"default", "Show"}));
        QVERIFY(frame.isMinimized());
        // The click is sent after the window knows the id, for the same reason as in the cases
        // above.
        QTRY_COMPARE(frame.DesktopNotifier().CurrentId(), server.m_arrNotify[0].nId);
        server.Invoke(server.m_arrNotify[0].nId, "default");
        QTRY_VERIFY(!frame.isMinimized());
        QVERIFY(frame.isVisible());
        // Quitting takes the notification off the desktop.
        frame.Quit();
        // The close request travels over the bus and is waited for, while the window forgets its
        // id at once, as the plain compare after it shows.
        QTRY_COMPARE(server.m_arrClosed, QList<uint>{server.m_arrNotify[0].nId});
        QCOMPARE(frame.DesktopNotifier().CurrentId(), 0u);
    }

    // No notification server on the bus, or no bus at all: nothing is shown
    // and nothing fails.
    void noServerNothingBreaks() {
        // No test server is made here, and the earlier ones released the service name, so the
        // calls find no owner on a working bus.
        CDesktopNotifier onBus(QDBusConnection::sessionBus());
        CDesktopNotice notice;
        notice.m_arrNewMail.push_back({0, "Home", 1, {}});
        onBus.Show(notice, false);
        onBus.ShowText("Tarnwick", "text");
        // This name was not opened with connectToBus, so the object stands for a connection that
        // is not there.
        CDesktopNotifier noBus(QDBusConnection("not-connected"));
        noBus.Show(notice, false);
        // Gives the error replies time to arrive, so that handling them is part of the case. An id
        // of 0 afterwards means that nothing counts as shown.
        QTest::qWait(300);
        QCOMPARE(onBus.CurrentId(), 0u);
        QCOMPARE(noBus.CurrentId(), 0u);
    }
};

TARNWICK_GUI_TEST_MAIN(DesktopNotifierTest)
#include "DesktopNotifierTest.moc"
