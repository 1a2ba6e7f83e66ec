// The main window on a desktop without a notification area: it is never
// hidden where the user cannot reach it, the close box asks before it quits,
// and a notification area that appears later takes over.
#include <memory>

#include "CCommandRouter.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CSystemTray.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "guikit/CCommandIds.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

class TraylessTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;
    bool m_bTray = false;
    QList<int> m_arrWaits;

    std::unique_ptr<CMainFrame> MakeFrame(CProfileStore& profile) {
        CMainFrame::COptions options = TestFrameOptions();
        options.trayAvailable = [this] { return m_bTray; };
        options.trayWait = [this](int seconds) { m_arrWaits << seconds; };
        options.bFirstRunWizard = false;
        return std::make_unique<CMainFrame>(profile, m_dialer, m_clock, options);
    }

private slots:
    void init() {
        CMessageBox::Recorded()->clear();
        m_bTray = false;
        m_arrWaits.clear();
    }

    void windowStaysReachable_data() {
        QTest::addColumn<int>("startMinimized");
        QTest::newRow("shown") << 0;
        QTest::newRow("StartMinimized: on the task bar") << 1;
    }
    void windowStaysReachable() {
        QFETCH(int, startMinimized);
        CMemoryProfileStore profile;
        profile.WriteInt("Settings", "StartMinimized", startMinimized);
        auto frame = MakeFrame(profile);
        QVERIFY(frame->Create());
        // No tray service on the bus, so no notification area is on its
        // way: start-up went on without a tray and without a wait.
        QVERIFY(!CSystemTray::TrayServiceRunning());
        QVERIFY(m_arrWaits.isEmpty());
        QVERIFY(!frame->HasTray());
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        frame->ShowAtStartup();
        QVERIFY(!frame->Tray().IsParked());
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->isMinimized(), startMinimized == 1);

        // Minimising, by the user or by the e-mail client setting, leaves the
        // window on the task bar instead of parking it.
        frame->showNormal();
        frame->setWindowState(Qt::WindowMinimized);
        QTest::qWait(50);
        QVERIFY(!frame->Tray().IsParked());
        QVERIFY(frame->isVisible());
        frame->showNormal();
        frame->Host().MinimizeMainWindow();
        QTest::qWait(50);
        QVERIFY(!frame->Tray().IsParked());
        QVERIFY(frame->isMinimized());
        frame->Host().ShowMainWindow();
        QVERIFY(!frame->isMinimized());
        QVERIFY(frame->Host().IsMainWindowVisible());
        frame->close();
    }

    void closeBoxAsksBeforeQuitting_data() {
        QTest::addColumn<bool>("quit");
        QTest::newRow("No keeps the window") << false;
        QTest::newRow("Yes quits") << true;
    }
    void closeBoxAsksBeforeQuitting() {
        QFETCH(bool, quit);
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile);
        QVERIFY(frame->Create());
        frame->ShowAtStartup();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        CMessageBox::Answer(quit);
        frame->close();
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY(CMessageBox::Recorded()->at(0).startsWith("[Question] Tarnwick has no icon"));
        QCOMPARE(frame->isVisible(), !quit);
        // Saved only when it quit.
        QCOMPARE(profile.Has("Settings", "FirstRun"), quit);
        if (quit)
            return;
        // Exit closes at once.
        frame->Router().OnCommand(Cmd::Exit);
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY(!frame->isVisible());
        QVERIFY(profile.Has("Settings", "FirstRun"));
    }

    void trayAppearingLaterTakesOver() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile);
        QVERIFY(frame->Create());
        frame->ShowAtStartup();
        frame->showMinimized();
        QVERIFY(!frame->HasTray());

        m_bTray = true;
        frame->Tray().RetryPending(); // the retry timer's tick
        QVERIFY(frame->HasTray());
        QVERIFY(frame->Tray().IsVisibleInTray());
        // The window left on the task bar goes into the tray.
        QVERIFY(frame->Tray().IsParked());
        QVERIFY(!frame->isVisible());
        // The icon shows the present state, not the start-up image.
        QCOMPARE(frame->Tray().CurrentImage(), TrayImage::Idle);

        // From now on the close box quits without asking, as with a tray
        // from the start.
        frame->Host().ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->close();
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        QVERIFY(!frame->isVisible());
    }
};

TARNWICK_GUI_TEST_MAIN(TraylessTest)
#include "TraylessTest.moc"
