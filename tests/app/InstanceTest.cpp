// One Tarnwick per user: a second start, in this process or as the real
// program, asks the first to show itself and ends; a holder of the lock that
// does not answer makes a later start give up.
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include "CInstanceChecker.h"
#include "GuiTestMain.h"

class InstanceTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartActivatesTheFirst() {
        CInstanceChecker first;
        QCOMPARE(first.Start(0), CInstanceChecker::Result::First);
        QVERIFY(first.PublishMainWindow());
        QSignalSpy activated(&first, &CInstanceChecker::ActivateRequested);

        CInstanceChecker second;
        QCOMPARE(second.Start(0), CInstanceChecker::Result::Activated);
        QVERIFY(activated.wait(5000));
    }

    void secondProgramExitsAfterActivating() {
        CInstanceChecker first;
        QCOMPARE(first.Start(0), CInstanceChecker::Result::First);
        QVERIFY(first.PublishMainWindow());
        QSignalSpy activated(&first, &CInstanceChecker::ActivateRequested);

        QProcess program;
        program.start(TARNWICK_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(activated.wait(20000));
        // It may have ended while the spy waited: waitForFinished then says false.
        QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void silentLockHolderMakesLaterStartBusy() {
        CInstanceChecker holder;
        QCOMPARE(holder.Start(0), CInstanceChecker::Result::First);
        CInstanceChecker later;
        QCOMPARE(later.Start(0), CInstanceChecker::Result::Busy);
        // The holder is this test program.
        QCOMPARE(later.HolderProgram(),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    void lockIsFreeAgainAfterTheFirstEnds() {
        {
            CInstanceChecker first;
            QCOMPARE(first.Start(0), CInstanceChecker::Result::First);
        }
        CInstanceChecker next;
        QCOMPARE(next.Start(0), CInstanceChecker::Result::First);
    }
};

TARNWICK_GUI_TEST_MAIN(InstanceTest)
#include "InstanceTest.moc"
