// The program on a Linux desktop as Qt's xcb platform sees it: a private X
// server without an XEmbed tray and a private session bus.
//
// The tray icon on a StatusNotifierItem tray (KDE Plasma, GNOME with the
// AppIndicator extension, waybar and other Wayland panels): a stand-in tray
// service on the bus (tests/support/tray_watcher.py), so that Qt's own
// StatusNotifierItem is what registers. A click arrives as the item's
// Activate method, called over the bus from another connection as a panel
// calls it. And the manual and the log on a desktop that has no program to
// show them: xdg-open says so, and so does Tarnwick.
//
// Qt decides once per process whether the desktop has such a tray, so each
// case runs in a process and on a bus of its own (tests/app/CMakeLists.txt).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CSystemTray.h"
#include "CTestHome.h"
#include "GuiTestMain.h"
#include "guikit/CCommandIds.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CCheckProgressWindow.h"

namespace {

// The stand-in tray service; "ready" once it owns its name, then one line
// per registered item.
class CTrayWatcher {
public:
    explicit CTrayWatcher(bool host) {
        QStringList args = {TARNWICK_TRAY_WATCHER};
        if (!host)
            args << "--no-host";
        m_process.start("/usr/bin/python3", args);
    }
    ~CTrayWatcher() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    // The next line it prints, waited for with the event loop running.
    QString NextLine(int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < timeoutMs) {
            m_process.waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// Calls the item's Activate(x, y), as a panel does on a click.
void Activate(const QString& item) {
    // The item is "service" or "service/path"; Qt's item is at /StatusNotifierItem.
    QString service = item;
    QString path = "/StatusNotifierItem";
    if (const int slash = item.indexOf('/'); slash > 0) {
        service = item.left(slash);
        path = item.mid(slash);
    }
    QDBusConnection panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "panel");
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, "org.kde.StatusNotifierItem", "Activate");
    call << 10 << 10;
    // Not waited for here: the answer comes from this process's own loop.
    panel.asyncCall(call);
}

// The item's IconName as a panel reads it, "" when it does not answer.
QString ItemIconName(const QString& item) {
    QString service = item;
    QString path = "/StatusNotifierItem";
    if (const int slash = item.indexOf('/'); slash > 0) {
        service = item.left(slash);
        path = item.mid(slash);
    }
    QDBusConnection panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "panel");
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.kde.StatusNotifierItem") << QString("IconName");
    // The answer comes from this process's own loop, which the wait runs.
    QDBusPendingCall reply = panel.asyncCall(get);
    if (!QTest::qWaitFor([&] { return reply.isFinished(); }, 20000))
        return {};
    if (reply.isError() || reply.reply().arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.reply().arguments().at(0)).variant().toString();
}

} // namespace

class LinuxDesktopTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

    // The desktop's own tray probes; no timers, no wizard; the start-up
    // wait for a tray only recorded.
    static CMainFrame::COptions DesktopOptions(QList<int>& waits) {
        CMainFrame::COptions options;
        options.bTimers = false;
        options.bFirstRunWizard = false;
        options.trayWait = [&waits](int seconds) { waits << seconds; };
        return options;
    }

private slots:
    void clickShowsTheWindowAndHidesItAgain() {
        CTrayWatcher watcher(true);
        QCOMPARE(watcher.NextLine(), QString("ready"));
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

        CMemoryProfileStore profile;
        profile.WriteInt("Settings", "StartMinimized", 1);
        QList<int> waits;
        CMainFrame frame(profile, m_dialer, m_clock, DesktopOptions(waits));
        QVERIFY(frame.Create());
        frame.ShowAtStartup();
        QVERIFY(frame.HasTray());
        QVERIFY(waits.isEmpty());
        QVERIFY(frame.Tray().IsParked());
        QVERIFY(!frame.isVisible());

        const QString item = watcher.NextLine();
        QVERIFY2(!item.isEmpty(), qPrintable(watcher.Errors()));
        Activate(item);
        QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), 20000);
        QVERIFY(!frame.Tray().IsParked());

        // A click while the window is in front takes it back into the tray.
        frame.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(frame.isActiveWindow(), 20000);
        Activate(item);
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 20000);
        QVERIFY(frame.Tray().IsParked());
        Activate(item);
        QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), 20000);
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        frame.Quit();
    }

    // A panel draws the icon by its name in the icon theme (the build's copy
    // of the installed icons), in the monochrome variant when it is chosen.
    void trayIconIsNamedInTheTheme() {
        CTrayWatcher watcher(true);
        QCOMPARE(watcher.NextLine(), QString("ready"));
        CMemoryProfileStore profile;
        QList<int> waits;
        CMainFrame frame(profile, m_dialer, m_clock, DesktopOptions(waits));
        QVERIFY(frame.Create());
        frame.ShowAtStartup();
        QVERIFY(frame.HasTray());
        const QString item = watcher.NextLine();
        QVERIFY2(!item.isEmpty(), qPrintable(watcher.Errors()));
        QCOMPARE(ItemIconName(item), CSystemTray::ThemeName(frame.Tray().CurrentImage(), false));
        frame.Tray().SetMonochrome(true);
        QCOMPARE(ItemIconName(item), CSystemTray::ThemeName(frame.Tray().CurrentImage(), true));
        frame.Tray().SetIconImage(TrayImage::Error);
        QCOMPARE(ItemIconName(item), QString("tarnwick-tray-error-symbolic"));
        frame.Quit();
    }

    void trayServiceWithoutPanelIsWaitedFor() {
        // The tray service runs, but no panel has registered as its host
        // yet: the panel is on its way, so start-up waits for it once.
        CTrayWatcher watcher(false);
        QCOMPARE(watcher.NextLine(), QString("ready"));
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(CSystemTray::TrayServiceRunning());

        CMemoryProfileStore profile;
        QList<int> waits;
        CMainFrame frame(profile, m_dialer, m_clock, DesktopOptions(waits));
        QVERIFY(frame.Create());
        QCOMPARE(waits, QList<int>{15});
        QVERIFY(!frame.HasTray());
        frame.ShowAtStartup();
        QVERIFY(frame.isVisible());
        frame.Quit();
    }

    void noTrayServiceShowsTheWindowAtOnce_data() {
        QTest::addColumn<int>("startMinimized");
        QTest::newRow("shown") << 0;
        QTest::newRow("StartMinimized: minimised on the task bar") << 1;
    }
    void noTrayServiceShowsTheWindowAtOnce() {
        // Nothing owns the tray service's name and there is no XEmbed tray:
        // no wait, the window comes at once.
        QFETCH(int, startMinimized);
        QVERIFY(!CSystemTray::TrayServiceRunning());
        CMemoryProfileStore profile;
        profile.WriteInt("Settings", "StartMinimized", startMinimized);
        profile.WriteInt("Settings", "IconStartDelay", 60);
        QList<int> waits;
        CMainFrame frame(profile, m_dialer, m_clock, DesktopOptions(waits));
        QVERIFY(frame.Create());
        QVERIFY(waits.isEmpty());
        frame.ShowAtStartup();
        QVERIFY(!frame.HasTray());
        QVERIFY(frame.isVisible());
        QCOMPARE(frame.isMinimized(), startMinimized == 1);
        // The icon is still looked for in the background.
        QVERIFY(frame.Tray().IsPending());
        frame.Quit();
    }
    void progressWindowTakesTheFocusOnlyFromTarnwick_data() {
        QTest::addColumn<bool>("mainActive");
        QTest::newRow("another program is active") << false;
        QTest::newRow("Tarnwick's window is active") << true;
    }
    void progressWindowTakesTheFocusOnlyFromTarnwick() {
        QFETCH(bool, mainActive);
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        QVERIFY(server.Deliver("alice", "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n"));
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "alice", server.Port(), "alice", "secret");
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        // Another program's window, where the user is typing.
        QLineEdit other;
        other.setWindowTitle("another program");
        other.show();
        QWidget* active = mainActive ? static_cast<QWidget*>(frame.get()) : &other;
        active->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(active));

        struct CActivations : QObject {
            int m_nCount = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::WindowActivate)
                    ++m_nCount;
                return false;
            }
        } activations;
        frame->Progress().installEventFilter(&activations);
        bool shown = false;
        QTimer::singleShot(0, frame.get(), [&] { shown = frame->Progress().isVisible(); });
        frame->Router().OnCommand(Cmd::CheckAll);
        QVERIFY(shown);
        QCOMPARE(frame->Watcher().AccountAt(0)->MessageCount(), 1);
        QCOMPARE(activations.m_nCount > 0, mainActive);
        if (!mainActive) {
            // The keyboard stayed where the user was typing.
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&other));
        }
    }

    void manualAndLogSayWhenNothingCanOpenThem() {
        CMemoryProfileStore profile;
        QList<int> waits;
        CMainFrame frame(profile, m_dialer, m_clock, DesktopOptions(waits));
        QVERIFY(frame.Create());
        frame.ShowAtStartup();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CMessageBox::Recorded()->clear();
        // F1 on the main window, and Help Topics from the menu.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(CMessageBox::Recorded()->size(), 1, 20000);
        const QString manual = CHelpManual::Url("").toLocalFile();
        QVERIFY2(CMessageBox::Recorded()->at(0).startsWith("[Warning] The user manual cannot"),
                 qPrintable(CMessageBox::Recorded()->at(0)));
        QVERIFY(CMessageBox::Recorded()->at(0).contains(manual));
        frame.Router().OnCommand(Cmd::HelpTopics);
        QTRY_COMPARE_WITH_TIMEOUT(CMessageBox::Recorded()->size(), 2, 20000);
        QVERIFY(CMessageBox::Recorded()->at(1).contains(manual));
        frame.Router().OnCommand(Cmd::ViewLogFile);
        QTRY_COMPARE_WITH_TIMEOUT(CMessageBox::Recorded()->size(), 3, 20000);
        QVERIFY(CMessageBox::Recorded()->at(2).contains(
            QString::fromStdString(frame.Watcher().LogFilePath())));
        frame.Quit();
    }
};

// A private X server for the program (Qt's StatusNotifierItem needs the xcb
// platform), inside a fresh temporary home, message boxes recorded.
int main(int argc, char** argv) {
    CTestHome home;
    QProcess xserver;
    xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QByteArray display;
    for (int i = 0; i < 200 && !display.contains('\n'); ++i) {
        xserver.waitForReadyRead(100);
        display += xserver.readAllStandardOutput();
    }
    if (display.trimmed().isEmpty()) {
        fprintf(stderr, "Xvfb did not start: %s\n", xserver.readAllStandardError().constData());
        return 1;
    }
    qputenv("DISPLAY", ":" + display.trimmed());
    // xdg-open must find no desktop of the machine running the tests.
    for (const char* name : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
        qunsetenv(name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    int status = 0;
    {
        QApplication app(argc, argv);
        QStringList boxes;
        SetUpTestApplication(boxes);
        LinuxDesktopTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    xserver.terminate();
    xserver.waitForFinished(5000);
    return status;
}

#include "LinuxDesktopTest.moc"
