// Tarnwick under a Wayland compositor (weston, headless; see WaylandTest.sh):
// the main window opens and is drawn, commands run, the tray falls back as
// on a desktop without a notification area, the program itself starts and
// keeps running at a first start, and Qt prints no warning on the way.
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "CCommandRouter.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CSettingsCommands.h"
#include "CSystemTray.h"
#include "CTestHome.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "guikit/CCommandIds.h"
#include "guikit/CMessageBox.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CFilterView.h"
#include "views/CVemmickView.h"

namespace {

// Every warning Qt or the program prints, from before the application exists.
QStringList g_warnings;

void RecordMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
    fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

class WaylandTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

private slots:
    void runsOnWayland() { QCOMPARE(QGuiApplication::platformName(), QString("wayland")); }

    void windowOpensAndCommandsRun() {
        CMemoryProfileStore profile;
        CMainFrame::COptions options = TestFrameOptions();
        // The desktop's own answer: nobody on this private bus shows tray icons.
        options.trayAvailable = nullptr;
        auto frame = std::make_unique<CMainFrame>(profile, m_dialer, m_clock, options);
        QVERIFY(frame->Create());
        QVERIFY(!frame->HasTray());
        frame->ShowAtStartup();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QVERIFY(!frame->Tray().IsParked());
        QVERIFY(CMessageBox::Recorded()->isEmpty());

        AddAccount(*frame, "Home");
        QVERIFY(frame->WorkspaceDock()->isVisible());
        frame->Router().OnCommand(Cmd::ToggleWorkspace);
        QVERIFY(!frame->WorkspaceDock()->isVisible());
        frame->Router().OnCommand(Cmd::ToggleWorkspace);
        QVERIFY(frame->WorkspaceDock()->isVisible());
        frame->Router().OnCommand(Cmd::ShowFilters);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->FilterView()));
        frame->Router().OnCommand(Cmd::ShowEmails);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->EmailView()));

        // A modal dialog opens as a window of its own and closes again.
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 10000);
            QWidget* sheet = QApplication::activeModalWidget();
            shown = QTest::qWaitForWindowExposed(sheet);
            qobject_cast<QDialog*>(sheet)->reject();
        });
        QVERIFY(!frame->SettingsCommands().RunOptions());
        QVERIFY(shown);

        // Minimising keeps the window on the task bar.
        frame->Host().MinimizeMainWindow();
        QTest::qWait(100);
        QVERIFY(!frame->Tray().IsParked());
        frame->Host().ShowMainWindow();
        QVERIFY(frame->Host().IsMainWindowVisible());
        // Without a tray the close box asks before it quits.
        CMessageBox::Answer(true);
        frame->close();
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY(CMessageBox::Recorded()->at(0).startsWith("[Question] Tarnwick has no icon"));
        QVERIFY(!frame->isVisible());
    }

    // The program as a user starts it the first time: the wizard opens on
    // the main window, and nothing crashes or warns.
    void programStartsAndStays() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("TARNWICK_PROGRAM_UNDER_TEST"), QStringList());
        QVERIFY(program.waitForStarted(10000));
        // Start-up waits for a notification area before it goes on without one.
        QVERIFY(!program.waitForFinished(25000));
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        program.waitForFinished(10000);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit || err.isEmpty(), qPrintable(err));
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }

    void cleanupTestCase() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n'))); }
};

int main(int argc, char** argv) {
    qInstallMessageHandler(RecordMessage);
    CTestHome home;
    QApplication app(argc, argv);
    QStringList boxes;
    SetUpTestApplication(boxes);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WaylandTest.moc"
