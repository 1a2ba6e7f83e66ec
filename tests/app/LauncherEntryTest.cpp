// The new-mail count on the task-bar entry, as a dock sees it: a listener on
// the private session bus (the test runs under dbus-run-session) records
// every com.canonical.Unity.LauncherEntry Update the main window sends.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QVariantMap>

#include <memory>

#include "CFrameTestKit.h"
#include "CLauncherEntry.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

// One Update as the listener received it.
struct CLauncherUpdate {
    QString strPath;
    QString strUri;
    QVariantMap properties;
};

class CLauncherListener : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    CLauncherListener()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher-listener")) {
        m_bConnected =
            m_bus.connect(QString(), QString(), CLauncherEntry::kInterface, CLauncherEntry::kSignal,
                          this, SLOT(Update(QString, QVariantMap)));
    }
    ~CLauncherListener() override { QDBusConnection::disconnectFromBus("launcher-listener"); }

    bool IsListening() const { return m_bConnected; }
    QList<CLauncherUpdate> m_arrUpdates;

public slots:
    void Update(const QString& uri, const QVariantMap& properties) {
        m_arrUpdates << CLauncherUpdate{message().path(), uri, properties};
    }

private:
    QDBusConnection m_bus;
    bool m_bConnected = false;
};

class LauncherEntryTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

    // The values of the last Update, after waiting for it to arrive.
    static void ExpectLast(CLauncherListener& listener, int updates, qint64 count, bool shown) {
        QTRY_COMPARE_WITH_TIMEOUT(listener.m_arrUpdates.size(), updates, 10000);
        const CLauncherUpdate& last = listener.m_arrUpdates.last();
        QCOMPARE(last.strUri, QString("application://org.osterlund.Tarnwick.desktop"));
        QCOMPARE(last.strPath, QString(CLauncherEntry::kPath));
        QCOMPARE(last.properties.value("count").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(last.properties.value("count").toLongLong(), count);
        QCOMPARE(last.properties.value("count-visible").toBool(), shown);
        QCOMPARE(last.properties.value("urgent").toBool(), shown);
    }

private slots:
    void countFollowsTheNewMail() {
        CLauncherListener listener;
        QVERIFY(listener.IsListening());
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // Start-up clears whatever a dock kept from the last run.
        ExpectLast(listener, 1, 0, false);

        CWatcherState& state = frame->Watcher().State();
        state.m_nNewMail = 3;
        frame->Watcher().Notifier().UpdateTrayIcon();
        ExpectLast(listener, 2, 3, true);

        // The tray changes (a check starts and ends) but the count does not:
        // nothing is sent.
        state.m_bChecking = true;
        frame->Watcher().Notifier().UpdateTrayIcon();
        state.m_bChecking = false;
        frame->Watcher().Notifier().UpdateTrayIcon();
        QTest::qWait(300);
        QCOMPARE(listener.m_arrUpdates.size(), 2);

        state.m_nNewMail = 5;
        frame->Watcher().Notifier().UpdateTrayIcon();
        ExpectLast(listener, 3, 5, true);

        // The user sees the main window: the mail is no longer new.
        frame->Host().ShowMainWindow();
        frame->Watcher().Notifier().AcknowledgeNewMail();
        ExpectLast(listener, 4, 0, false);

        // The program ends with new mail: the badge goes with it.
        state.m_nNewMail = 2;
        frame->Watcher().Notifier().UpdateTrayIcon();
        ExpectLast(listener, 5, 2, true);
        frame.reset();
        ExpectLast(listener, 6, 0, false);
    }
};

TARNWICK_GUI_TEST_MAIN(LauncherEntryTest)
#include "LauncherEntryTest.moc"
