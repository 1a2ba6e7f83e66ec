// The main window while a check waits for a server or for the network: the
// window keeps handling events, the dialling state is visible, Cancel ends
// the wait; and the end of the desktop session leaves the windows working.
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWhatsThis>

#include "CCommandRouter.h"
#include "CFakePop3Server.h"
#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "CSystemTray.h"
#include "CTestBrowser.h"
#include "GuiTestMain.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "services/CWatcherState.h"
#include "views/CCheckProgressWindow.h"

class ShellTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

private slots:
    void init() { CMessageBox::Recorded()->clear(); }

    void silentServerKeepsTheWindowAliveAndCancelEndsTheWait() {
        // The server takes the connection and never greets.
        CFakePop3Server server;
        server.Stall(30000);
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        AddAccount(*frame, "Silent", server.Port(), "u", "p");
        frame->Watcher().AccountAt(0)->m_dwTimeout = 8000;

        // Events go on while the check waits: a timer fires and the user
        // clicks Cancel in the progress window.
        bool timerRan = false;
        QTimer::singleShot(300, frame.get(), [&] {
            timerRan = true;
            auto* cancel = frame->Progress().findChild<QPushButton*>("cancelButton");
            QVERIFY(cancel && frame->Progress().isVisible());
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        QElapsedTimer took;
        took.start();
        frame->Router().OnCommand(Cmd::CheckAll);

        QVERIFY(timerRan);
        // Ended at the click, not at the mailbox's timeout (twice 8 s before).
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!frame->Watcher().State().m_bChecking);
        QCOMPARE(frame->Watcher().AccountAt(0)->m_bError, 0);
        QVERIFY(frame->Progress().isHidden());
    }

    void progressWindowNamesTheMailboxThroughASlowCheck() {
        // Every stage takes a while, so the window is seen at each of them.
        CFakePop3Server server;
        server.Stall(900)
            .Send("+OK ready\r\n")
            .Expect("USER u\r\n")
            .Stall(600)
            .Send("+OK\r\n")
            .Reply("PASS p\r\n", "+OK\r\n")
            .Reply("CAPA\r\n", "-ERR\r\n")
            .Expect("STAT\r\n")
            .Stall(600)
            .Send("+OK 1 200\r\n")
            .Reply("UIDL\r\n", "-ERR\r\n")
            .Reply("STAT\r\n", "+OK 1 200\r\n")
            .Reply("LIST\r\n", "+OK\r\n1 200\r\n.\r\n")
            .Expect("TOP 1 0\r\n")
            .Stall(600)
            .Send("+OK\r\nFrom: a@example.org\r\nSubject: one\r\n\r\n.\r\n")
            .Reply("QUIT\r\n", "+OK\r\n");
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        AddAccount(*frame, "Slow Provider", server.Port(), "u", "p");
        frame->Watcher().Settings().DownloadAlways = 0;
        frame->Watcher().AccountAt(0)->m_dwTimeout = 8000;

        // What the window says, sampled while the check waits.
        QStringList seen;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, frame.get(), [&] {
            const QString text = frame->Progress().StatusText();
            if (frame->Progress().isVisible() && (seen.isEmpty() || seen.last() != text))
                seen << text;
        });
        sampler.start(40);
        frame->Router().OnCommand(Cmd::CheckAll);
        sampler.stop();
        QVERIFY2(server.Finish(), server.Failure().c_str());

        const QString mailbox = "Checking for mail at Slow Provider\n";
        const QStringList stages = {mailbox + "Connecting to 127.0.0.1", mailbox + "Signing in",
                                    mailbox + "Reading the message list",
                                    mailbox + "Reading headers 1 of 1"};
        qsizetype from = 0;
        for (const QString& stage : stages) {
            const qsizetype at = seen.indexOf(stage, from);
            QVERIFY2(at >= 0, qPrintable(stage + " not seen after " + QString::number(from) +
                                         " in: " + seen.join(" | ")));
            from = at + 1;
        }
    }

    void dialingIsShownWhileTheConnectionComesUp() {
        // A connection that takes a while to come up: six slices of 20 ms,
        // each sampling what the user sees after the wait hook ran.
        CScriptedDialer dialer;
        dialer.m_arrEntries = {"Home DSL"};
        dialer.m_bDialBringsUp = false;
        dialer.m_nDialSlices = 6;
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        CMailWatcher& watcher = frame->Watcher();
        watcher.Settings().UseDun = 1;
        watcher.Settings().DialUpService = "Home DSL";
        AddAccount(*frame, "Home", 1);
        QStringList texts;
        QList<TrayImage> images;
        bool progressShown = true;
        bool timerRan = false;
        bool timerRanDuringDial = false;
        dialer.m_afterSlice = [&] {
            timerRanDuringDial = timerRan;
            texts << frame->Progress().StatusText();
            images << frame->Tray().CurrentImage();
            progressShown = progressShown && frame->Progress().isVisible();
        };
        // A timer that only fires if events flow during the dial.
        QTimer::singleShot(0, frame.get(), [&] { timerRan = true; });
        frame->Router().OnCommand(Cmd::CheckAll);

        QCOMPARE(texts.size(), 6);
        QCOMPARE(texts.first(), QString("Dialing..."));
        QCOMPARE(images.first(), TrayImage::Dialling);
        QVERIFY(progressShown);
        QVERIFY(timerRanDuringDial);
    }

    void endOfSessionLeavesTheWindowsWorking() {
        CFakePop3Server server;
        server.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Reply("PASS p\r\n", "+OK\r\n")
            .Reply("CAPA\r\n", "-ERR unknown command\r\n")
            .Reply("STAT\r\n", "+OK 0 0\r\n")
            .Reply("QUIT\r\n", "+OK bye\r\n");
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home", server.Port(), "u", "p");

        // The desktop announces the end of the session, then does not end it.
        frame->OnEndSession();
        QVERIFY(frame->Progress().IsCreated());

        bool progressShown = false;
        QTimer::singleShot(0, frame.get(), [&] { progressShown = frame->Progress().isVisible(); });
        frame->Router().OnCommand(Cmd::CheckAll);
        QVERIFY(server.Finish());
        QVERIFY(progressShown);
    }

    void everyCommandAndBarHasWhatsThisHelp() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        for (int id : frame->Commands().Ids())
            QVERIFY2(!frame->Commands().Action(id)->whatsThis().isEmpty(),
                     qPrintable(QString::number(id)));
        QCOMPARE(frame->Commands().Action(Cmd::CheckAll)->whatsThis(),
                 QString("<b>Check All Mailboxes</b><p>Check all Mailboxes.</p>"));
        for (QDockWidget* dock : frame->findChildren<QDockWidget*>())
            QVERIFY2(!dock->whatsThis().isEmpty(), qPrintable(dock->objectName()));
        QVERIFY(!frame->Progress().findChild<QPushButton*>("cancelButton")->whatsThis().isEmpty());
        frame->Router().OnCommand(Cmd::ContextHelp);
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QWhatsThis::leaveWhatsThisMode();
    }

    void viewLogFileShowsTheLogOrSaysWhyNot() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        const QString path = QString::fromStdString(frame->Watcher().LogFilePath());
        QVERIFY(!QFileInfo::exists(path));

        // No program for text files: xdg-open says so by its exit status,
        // the user is told, and the log now exists.
        frame->Router().OnCommand(Cmd::ViewLogFile);
        QVERIFY(QFileInfo::exists(path));
        QTRY_COMPARE_WITH_TIMEOUT(CMessageBox::Recorded()->size(), 1, 20000);
        QVERIFY(CMessageBox::Recorded()->first().contains(path));

        // xdg-open finds a program (here the one $BROWSER names): no warning.
        CTestBrowser browser;
        CMessageBox::Recorded()->clear();
        frame->Router().OnCommand(Cmd::ViewLogFile);
        QTRY_COMPARE_WITH_TIMEOUT(browser.Urls(), QList<QUrl>{QUrl::fromLocalFile(path)}, 20000);
        QTest::qWait(200);
        QVERIFY(CMessageBox::Recorded()->isEmpty());
    }

    void viewSwitchesCarryNoCheckMarks() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        for (int id : {Cmd::ShowFilters, Cmd::ShowEmails}) {
            frame->Router().OnCommand(id);
            frame->Router().UpdateCommandUI();
            QVERIFY(!frame->Router().QueryCommand(Cmd::ShowFilters).bCheckable);
            QVERIFY(!frame->Commands().Action(Cmd::ShowFilters)->isCheckable());
            QVERIFY(!frame->Commands().Action(Cmd::ShowEmails)->isCheckable());
        }
    }
};

TARNWICK_GUI_TEST_MAIN(ShellTest)
#include "ShellTest.moc"
