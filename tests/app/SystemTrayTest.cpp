// The tray component through its own interface: images, tooltip, the
// flashing animation, the pending add, the menu with one item per mailbox
// and the default command.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include "CCommandIds.h"
#include "CSystemTray.h"
#include "GuiTestMain.h"

namespace {

QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// "text=id" per item, "-" per separator.
QStringList Items(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator()
                      ? QString("-")
                      : QString("%1=%2").arg(action->text()).arg(action->data().toInt()));
    return items;
}

} // namespace

class SystemTrayTest : public QObject {
    Q_OBJECT
    bool m_bAvailable = true;

    void Prepare(CSystemTray& tray) {
        tray.SetAvailabilityProbe([this] { return m_bAvailable; });
    }

private slots:
    void init() { m_bAvailable = true; }

    void createdIconShowsImageAndCutTooltip() {
        CSystemTray tray;
        Prepare(tray);
        QVERIFY(tray.CreateIcon("", TrayImage::NewMail, 132, false));
        QCOMPARE(tray.CurrentImage(), TrayImage::NewMail);
        QVERIFY(tray.IsVisibleInTray());
        const QString tip = QString(200, 'x');
        QVERIFY(tray.SetTipText(tip));
        QCOMPARE(tray.TipText(), tip.left(127));
    }

    void flashingAlternatesUntilEndedThenRestoresImage() {
        CSystemTray tray;
        Prepare(tray);
        QVERIFY(tray.CreateIcon("", TrayImage::NewMail, 132, false));
        tray.SetIconImage(TrayImage::Waiting);
        tray.SetAnimationIcons({TrayImage::NewMail, TrayImage::NewMailFlash});
        tray.RunAnimation(300, -1);
        QVERIFY(tray.IsAnimating());
        // The first step shows the second image of the list.
        const QList<int> expected = {TrayImage::NewMailFlash, TrayImage::NewMail,
                                     TrayImage::NewMailFlash, TrayImage::NewMail};
        for (int image : expected) {
            tray.AnimationStep();
            QCOMPARE(tray.CurrentImage(), image);
        }
        tray.EndAnimation();
        QVERIFY(!tray.IsAnimating());
        QCOMPARE(tray.CurrentImage(), TrayImage::Waiting);
        // A second end changes nothing.
        tray.SetIconImage(TrayImage::Idle);
        tray.EndAnimation();
        QCOMPARE(tray.CurrentImage(), TrayImage::Idle);
    }

    void missingTrayIsFailedAddThatIsRetriedLater() {
        m_bAvailable = false;
        CSystemTray tray;
        Prepare(tray);
        QVERIFY(!tray.CreateIcon("", TrayImage::NewMail, 132, false));
        QVERIFY(tray.IsPending());
        QVERIFY(tray.IsRemoved());
        // Changes while not shown are kept and reported as done.
        QVERIFY(tray.SetIconImage(TrayImage::Error));
        QVERIFY(tray.SetTipText("Tarnwick: waiting"));
        tray.RetryPending();
        QVERIFY(tray.IsPending());
        m_bAvailable = true;
        tray.RetryPending();
        QVERIFY(!tray.IsPending());
        QVERIFY(tray.IsVisibleInTray());
        QCOMPARE(tray.CurrentImage(), TrayImage::Error);
        QCOMPARE(tray.TipText(), QString("Tarnwick: waiting"));
    }

    void menuHasOneItemPerMailboxAfterCheckAll_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QStringList{"Check All=32776"};
        QTest::newRow("three") << QStringList{"Home", "Work & Play", "100%"}
                               << QStringList{"Check All=32776", "-", "Home=32868",
                                              "Work && Play=32869", "100%=32870"};
    }

    void menuHasOneItemPerMailboxAfterCheckAll() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        CSystemTray tray;
        Prepare(tray);
        tray.SetMailboxNames([names] { return names; });
        tray.PrepareMenu();
        QMenu* checkMail = SubMenu(tray.Menu(), "Check Mail");
        QVERIFY(checkMail);
        QCOMPARE(Items(checkMail), expected);
        QCOMPARE(Items(tray.Menu()),
                 (QStringList{"Show Window=32779", "-", "Check Mail=0", "Start Email Client=32830",
                              "-", "Suspend AutoCheck=32834", "-", "Setup Mailbox=32816",
                              "Tarnwick Options=32821", "Help=0", "Exit=57665"}));
        QCOMPARE(Items(SubMenu(tray.Menu(), "Help")),
                 (QStringList{"Help Topics=57667", "About Tarnwick=57664"}));
    }

    void menuFollowsCommandStateAndDefaultIsShowWindow() {
        CSystemTray tray;
        Prepare(tray);
        tray.SetCommandState([](int id) {
            CCommandState state;
            state.bEnabled = id != Cmd::CheckAll;
            state.bCheckable = id == Cmd::SuspendAutoCheck;
            state.bChecked = id == Cmd::SuspendAutoCheck;
            return state;
        });
        tray.SetDefaultItem(0, true);
        tray.PrepareMenu();
        QMenu* checkMail = SubMenu(tray.Menu(), "Check Mail");
        QVERIFY(!checkMail->actions().first()->isEnabled());
        QAction* suspend = nullptr;
        for (QAction* action : tray.Menu()->actions())
            if (action->data().toInt() == Cmd::SuspendAutoCheck)
                suspend = action;
        QVERIFY(suspend && suspend->isChecked());
        QCOMPARE(tray.Menu()->defaultAction()->text(), QString("Show Window"));
        QCOMPARE(tray.DefaultCommand(), Cmd::ShowWindow);

        QSignalSpy commands(&tray, &CSystemTray::Command);
        checkMail->actions().first()->setEnabled(true);
        tray.Menu()->triggered(tray.Menu()->actions().first());
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().first().toInt(), Cmd::ShowWindow);
    }

    void parkedWindowComesBackWhereItWas() {
        CSystemTray tray;
        QWidget window;
        window.setGeometry(120, 140, 300, 200);
        window.show();
        tray.HideToTray(&window);
        QVERIFY(window.isHidden());
        QVERIFY(tray.IsParked());
        tray.RestoreFromTray(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!tray.IsParked());
        QCOMPARE(window.geometry().topLeft(), QPoint(120, 140));
    }
};

TARNWICK_GUI_TEST_MAIN(SystemTrayTest)
#include "SystemTrayTest.moc"
