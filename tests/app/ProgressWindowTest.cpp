// The progress window: percentages and caption rewrites, the literal status
// text, Escape, Cancel and a quit request while pumping, and its position.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "GuiTestMain.h"
#include "services/CMemoryProfileStore.h"
#include "views/CCheckProgressWindow.h"

namespace {
// Exercises the progress window on its own, without a main frame, over an in-memory profile store.
// Keys and the quit request are posted to Qt's event queue and take effect when
// PumpProgressMessages runs, so the tests post, pump, and then read IsCancelled or QuitRequested.
// The pump's argument says whether Escape may cancel. CEventCounter counts the User events that
// reach it, which shows whether a pump delivered what was queued. The position tests use the
// profile instead: it is read when the window is created and written when it is destroyed.
struct CEventCounter : QObject {
    int m_nEvents = 0;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            ++m_nEvents;
        return QObject::event(event);
    }
};
} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    // At 0 per cent the caption has no suffix and is not rewritten. With an upper bound of 300,
    // steps 1 and 2 leave the base text, step 3 writes [1%], and step 4, at 1.33, rounds down to
    // the same value: one write in all.
    void stepsShowPercentagesAndRewriteCaptionOnlyOnChange_data() {
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("captions"); // after each step
        QTest::addColumn<int>("writes");
        const QString base = "Checking Mailboxes...";
        QTest::newRow("four steps")
            << 4 << 4
            << QStringList{base + " [25%]", base + " [50%]", base + " [75%]", base + " [100%]"}
            << 4;
        // 1/3 and 2/3 of a per cent round down to the same value.
        QTest::newRow("three steps per per cent")
            << 300 << 4 << QStringList{base, base, base + " [1%]", base + " [1%]"} << 1;
        // Steps past the upper bound are not clamped: the third step of two gives 150 per cent.
        QTest::newRow("beyond the range")
            << 2 << 3 << QStringList{base + " [50%]", base + " [100%]", base + " [150%]"} << 3;
    }

    void stepsShowPercentagesAndRewriteCaptionOnlyOnChange() {
        QFETCH(int, upper);
        QFETCH(int, steps);
        QFETCH(QStringList, captions);
        QFETCH(int, writes);
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        QVERIFY(window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true));
        window.ResetProgress();
        window.SetProgressRange(0, upper, 1);
        QStringList shown;
        for (int i = 0; i < steps; ++i) {
            window.StepProgress();
            shown << window.windowTitle();
        }
        QCOMPARE(shown, captions);
        // Equal captions cannot show a needless rewrite of the same text, so the writes are
        // counted as well.
        QCOMPARE(window.CaptionWrites(), writes);
        // ShowProgress was not called in this test; creating and stepping the window is enough to
        // bring it up.
        QVERIFY(window.isVisible());
    }

    void statusTextIsLiteralAndCut() {
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true);
        // Per cent signs, format codes and tags must come back unchanged: the text is neither a
        // format string nor markup.
        window.SetProgressText("Checking 100% <b>mailbox</b> %s %d");
        QCOMPARE(window.StatusText(), QString("Checking 100% <b>mailbox</b> %s %d"));
        window.SetProgressText(QString(600, 'a'));
        // Longer text is cut without an error: of 600 characters, 511 stay.
        QCOMPARE(window.StatusText().size(), 511);
        window.ResetProgress();
        QVERIFY(window.StatusText().isEmpty());
    }

    void escapeCancelsOnlyWhenAskedAndResetClears() {
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true);
        window.ShowProgress();
        // Escape counts only while this window is active, so the test has to wait for activation
        // before it posts the key.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The event must come from new, because the queue takes ownership and deletes it after
        // delivery.
        QCoreApplication::postEvent(
            &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        window.PumpProgressMessages(false);
        QVERIFY(!window.IsCancelled());
        QCoreApplication::postEvent(
            &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        window.PumpProgressMessages(true);
        QVERIFY(window.IsCancelled());
        QVERIFY(window.isHidden());
        // Clears the cancelled state, so the same window can serve another check.
        window.ResetProgress();
        QVERIFY(!window.IsCancelled());
    }

    void escapeElsewhereDoesNotCancel() {
        // Escape that closes a menu or leaves another window of the program
        // while the check pumps belongs to that window.
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true);
        window.ShowProgress();
        QWidget other;
        auto* field = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCoreApplication::postEvent(
            field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        window.PumpProgressMessages(true);
        QVERIFY(!window.IsCancelled());
        // Even one sent to the progress window counts only while it is active.
        QCoreApplication::postEvent(
            &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        window.PumpProgressMessages(true);
        QVERIFY(!window.IsCancelled());
        // The same key now cancels, which shows that being inactive was the reason it had no
        // effect before.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::postEvent(
            &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        window.PumpProgressMessages(true);
        QVERIFY(window.IsCancelled());
    }

    void cancelButtonCancels() {
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true);
        window.ShowProgress();
        // Looked up by object name, so the window must keep that name on its button.
        auto* button = window.findChild<QPushButton*>("cancelButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QString(" Cancel "));
        // mouseClick delivers straight to the button, so no pump is needed here.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.IsCancelled());
        QVERIFY(window.isHidden());
    }

    void quitRequestEndsPumpingAndCancels() {
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true);
        window.ShowProgress();
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        window.PumpProgressMessages(true);
        QVERIFY(window.QuitRequested());
        // Quitting closes the windows; for this one that is Cancel.
        QVERIFY(window.IsCancelled());
        // Later pumps leave the events for the main loop, which ends.
        window.ResetProgress();
        // ResetProgress has cleared the cancel but not the quit request, so the next pump must
        // return without delivering this event.
        CEventCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        window.PumpProgressMessages(true);
        QCOMPARE(counter.m_nEvents, 0);
        // Delivered by hand, the event arrives after all: the pump had left it in the queue and
        // not thrown it away.
        QCoreApplication::sendPostedEvents(&counter);
        QCOMPARE(counter.m_nEvents, 1);
    }

    // A value of -1 means the key is not written at all. In the last row x is usable and y is not,
    // and one bad coordinate is enough to centre the window in both directions.
    void positionIsRestoredOrCentred_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("centred");
        QTest::newRow("never saved") << -1 << -1 << true;
        QTest::newRow("on screen") << 40 << 60 << false;
        QTest::newRow("off to the right") << 100000 << 60 << true;
        QTest::newRow("negative y") << 40 << -5 << true;
    }

    void positionIsRestoredOrCentred() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, centred);
        CMemoryProfileStore profile;
        if (x != -1)
            profile.WriteInt("Settings", "X", x);
        if (y != -1)
            profile.WriteInt("Settings", "Y", y);
        CCheckProgressWindow window(profile);
        window.CreateProgressWindow(nullptr, "Checking Mailboxes...", true);
        // The whole screen is the measure, not the part free of panels, and the halves are whole
        // numbers. On an 800 by 600 screen the centre is (399, 299), so a 300 by 100 window is
        // expected at (249, 249).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint expected =
            centred ? screen.center() - QPoint(window.width() / 2, window.height() / 2)
                    : QPoint(x, y);
        QCOMPARE(window.pos(), expected);
        window.move(70, 80);
        // Destroying the window is what saves its position, so the move has to come first. The
        // default of -1 would show a key that was not written.
        window.DestroyProgressWindow();
        QCOMPARE(profile.GetInt("Settings", "X", -1), 70);
        QCOMPARE(profile.GetInt("Settings", "Y", -1), 80);
    }

    void operationsBeforeCreationDoNothing() {
        CMemoryProfileStore profile;
        CCheckProgressWindow window(profile);
        window.SetProgressRange(0, 4, 1);
        // The range set before creation is not taken up, so the step reports no progress.
        QCOMPARE(window.StepProgress(), 0);
        window.ShowProgress();
        QVERIFY(window.isHidden());
        window.DestroyProgressWindow();
        // A window that was never created has no position of its own; saving one here would
        // misplace the next real window.
        QVERIFY(!profile.Has("Settings", "X"));
    }
};

TARNWICK_GUI_TEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
