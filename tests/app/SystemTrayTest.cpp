// The tray component through its own interface: images, tooltip, the
// flashing animation, the pending add, the menu with one item per mailbox
// and the default command.
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "CSystemTray.h"
#include "GuiTestMain.h"
#include "guikit/CCommandIds.h"

namespace {

// Looks one level deep and returns the first submenu with exactly this title, or nullptr. A plain
// item with the same text is passed over.
QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// "text=id" per item, "-" per separator.
QStringList Items(const QMenu* menu) {
    QStringList items;
    // An action without data yields 0, which is why submenus read "Check Mail=0" in the expected
    // lists. The text is taken raw, so a doubled ampersand stays doubled.
    for (const QAction* action : menu->actions())
        items << (action->isSeparator()
                      ? QString("-")
                      : QString("%1=%2").arg(action->text()).arg(action->data().toInt()));
    return items;
}

} // namespace

// Drives the tray component without a real tray or a running timer. Prepare() lets m_bAvailable
// decide whether a tray exists, and the cases call AnimationStep(), RetryPending() and
// PrepareMenu() themselves where the program would wait for time or a click. What the tray shows
// is then read back through its own getters and its menu.
class SystemTrayTest : public QObject {
    Q_OBJECT
    bool m_bAvailable = true;

    // Called before CreateIcon, which asks the probe. The lambda reads the member at each call, so
    // a case can make the tray appear later by changing m_bAvailable.
    void Prepare(CSystemTray& tray) {
        tray.SetAvailabilityProbe([this] { return m_bAvailable; });
    }

private slots:
    // The missing-tray case sets the flag to false and would otherwise pass that on to the cases
    // after it.
    void init() { m_bAvailable = true; }

    // Every state in both variants has a name in the icon theme, which the
    // build's copy of the theme holds, and a picture of its own; no two
    // states look alike in either variant, and the monochrome pictures are
    // one grey on transparency.
    void namedIconsInBothVariants_data() {
        QTest::addColumn<bool>("monochrome");
        QTest::newRow("colour") << false;
        QTest::newRow("monochrome") << true;
    }
    void namedIconsInBothVariants() {
        QFETCH(bool, monochrome);
        // A new state has to be added here by hand, or its name and pictures go unchecked.
        const QList<TrayImage> states = {
            TrayImage::Idle,  TrayImage::NewMail,  TrayImage::NewMailFlash, TrayImage::Waiting,
            TrayImage::Error, TrayImage::Checking, TrayImage::Suspended,    TrayImage::Dialling};
        QStringList names;
        for (TrayImage image : states) {
            const QString name = CSystemTray::ThemeName(image, monochrome);
            QVERIFY2(name.startsWith("tarnwick-tray-"), qPrintable(name));
            // Checks both directions: a monochrome name must have the suffix and a colour name
            // must not.
            QCOMPARE(name.endsWith("-symbolic"), monochrome);
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;
            QCOMPARE(CSystemTray::Image(image, monochrome).name(), name);
        }
        // The program's own pictures, for trays that take pictures and for a
        // system without the installed theme.
        QList<QImage> pictures;
        for (TrayImage image : states) {
            const QIcon icon = CSystemTray::OwnImage(image, monochrome);
            const char* name = qPrintable(CSystemTray::ThemeName(image, monochrome));
            // Small pictures are where two states are most easily confused, and where a drawing
            // can vanish.
            for (int size : {16, 22}) {
                // ARGB32 holds the colours unmultiplied. In a premultiplied format the grey 0xbe
                // (190) at alpha 200 would read as 149 and fail the test of the grey below.
                const QImage picture =
                    icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(picture.size(), QSize(size, size));
                int drawn = 0;
                int offGrey = 0; // the largest distance of a channel from the symbolic grey
                QSet<QRgb> colours;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        const QRgb pixel = picture.pixel(x, y);
                        // Faint edge pixels are left out, since their colour is unreliable and
                        // they would add to the count of drawn pixels.
                        if (qAlpha(pixel) <= 128)
                            continue;
                        ++drawn;
                        // The mask drops the alpha, so one colour at two opacities counts once.
                        colours << (pixel & 0xffffff);
                        // Keeps the worst channel of the whole picture: a pixel 0xc0bebd is 2, 0
                        // and 1 away from 0xbe and gives 2.
                        for (int channel : {qRed(pixel), qGreen(pixel), qBlue(pixel)})
                            offGrey = std::max(offGrey, std::abs(channel - 0xbe));
                    }
                }
                // More than 16 of 256 pixels, or 22 of 484, must be drawn. Without this an empty
                // picture would pass as monochrome, because its offGrey stays 0.
                QVERIFY2(drawn > size, name);
                // Edges may round the grey by a step or two, never more.
                if (monochrome)
                    QVERIFY2(offGrey <= 2, name);
                else
                    QVERIFY2(offGrey > 40 && colours.size() > 3, name);
                // One size is enough to tell the states apart, and pictures of different sizes
                // would differ anyway. The comparison comes before the append, so a picture never
                // meets itself.
                if (size == 16) {
                    for (const QImage& other : pictures)
                        QVERIFY2(other != picture, name);
                    pictures << picture;
                }
            }
        }
    }

    // The variant follows the setting at once, also while the icon flashes.
    void monochromeSwitchesTheShownIcon() {
        CSystemTray tray;
        Prepare(tray);
        QVERIFY(tray.CreateIcon("", TrayImage::Error, 132, false));
        QCOMPARE(tray.ShownIcon().name(), QString("tarnwick-tray-error"));
        // No new image is set here: the icon already shown has to change its variant.
        tray.SetMonochrome(true);
        QVERIFY(tray.IsMonochrome());
        QCOMPARE(tray.ShownIcon().name(), QString("tarnwick-tray-error-symbolic"));
        tray.SetAnimationIcons({TrayImage::NewMail, TrayImage::NewMailFlash});
        tray.RunAnimation(300, -1);
        // Stepping by hand keeps the case independent of the timer. The first step moves to the
        // second image of the list, hence the flash picture.
        tray.AnimationStep();
        QCOMPARE(tray.ShownIcon().name(), QString("tarnwick-tray-newmail-flash-symbolic"));
        tray.AnimationStep();
        QCOMPARE(tray.ShownIcon().name(), QString("tarnwick-tray-newmail-symbolic"));
        // The change must show without another step. The animation stands at NewMail, so that is
        // the picture to appear in colour, not the Error underneath.
        tray.SetMonochrome(false);
        QCOMPARE(tray.ShownIcon().name(), QString("tarnwick-tray-newmail"));
        tray.EndAnimation();
        QCOMPARE(tray.ShownIcon().name(), QString("tarnwick-tray-error"));
    }

    void createdIconShowsImageAndCutTooltip() {
        CSystemTray tray;
        Prepare(tray);
        QVERIFY(tray.CreateIcon("", TrayImage::NewMail, 132, false));
        QCOMPARE(tray.CurrentImage(), TrayImage::NewMail);
        QVERIFY(tray.IsVisibleInTray());
        const QString tip = QString(200, 'x');
        // Cutting is not a failure: 200 characters go in, the call reports success and the first
        // 127 remain.
        QVERIFY(tray.SetTipText(tip));
        QCOMPARE(tray.TipText(), tip.left(127));
    }

    void flashingAlternatesUntilEndedThenRestoresImage() {
        CSystemTray tray;
        Prepare(tray);
        QVERIFY(tray.CreateIcon("", TrayImage::NewMail, 132, false));
        // Replaces the image given at creation, so the end of the animation has to bring back
        // Waiting and not NewMail.
        tray.SetIconImage(TrayImage::Waiting);
        tray.SetAnimationIcons({TrayImage::NewMail, TrayImage::NewMailFlash});
        tray.RunAnimation(300, -1);
        QVERIFY(tray.IsAnimating());
        // The first step shows the second image of the list.
        const QList<TrayImage> expected = {TrayImage::NewMailFlash, TrayImage::NewMail,
                                           TrayImage::NewMailFlash, TrayImage::NewMail};
        // Four steps over two images show that the list wraps round after its last entry.
        for (TrayImage image : expected) {
            tray.AnimationStep();
            QCOMPARE(tray.CurrentImage(), image);
        }
        tray.EndAnimation();
        QVERIFY(!tray.IsAnimating());
        QCOMPARE(tray.CurrentImage(), TrayImage::Waiting);
        // A second end changes nothing.
        tray.SetIconImage(TrayImage::Idle);
        // If the image kept from before the animation were restored a second time, Waiting would
        // overwrite Idle here.
        tray.EndAnimation();
        QCOMPARE(tray.CurrentImage(), TrayImage::Idle);
    }

    void missingTrayIsFailedAddThatIsRetriedLater() {
        m_bAvailable = false;
        CSystemTray tray;
        Prepare(tray);
        // The add fails but is remembered: the tray is pending and counts as removed until a retry
        // succeeds.
        QVERIFY(!tray.CreateIcon("", TrayImage::NewMail, 132, false));
        QVERIFY(tray.IsPending());
        QVERIFY(tray.IsRemoved());
        // Changes while not shown are kept and reported as done.
        QVERIFY(tray.SetIconImage(TrayImage::Error));
        QVERIFY(tray.SetTipText("Tarnwick: waiting"));
        // A retry while the tray is still missing must leave the add pending, so that a later one
        // can succeed.
        tray.RetryPending();
        QVERIFY(tray.IsPending());
        m_bAvailable = true;
        tray.RetryPending();
        QVERIFY(!tray.IsPending());
        QVERIFY(tray.IsVisibleInTray());
        // The late add uses the latest values, Error and the new tooltip, not the NewMail that
        // CreateIcon was given.
        QCOMPARE(tray.CurrentImage(), TrayImage::Error);
        QCOMPARE(tray.TipText(), QString("Tarnwick: waiting"));
    }

    void menuHasOneItemPerMailboxAfterCheckAll_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QStringList{"Check All=32776"};
        // Mailbox items take consecutive ids in list order: 32868 plus the index, so the third is
        // 32870. The ampersand is doubled because Qt would take a single one as the mark of a
        // shortcut key. Without mailboxes the separator is missing too.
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
        // Fills the menu from the names supplied above, so it has to follow SetMailboxNames.
        tray.PrepareMenu();
        QMenu* checkMail = SubMenu(tray.Menu(), "Check Mail");
        QVERIFY(checkMail);
        QCOMPARE(Items(checkMail), expected);
        // The main menu is the same for both data rows, since mailboxes appear in the submenu
        // alone.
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
        // Gives the two commands opposite treatment: Check All is disabled, and Suspend AutoCheck
        // is enabled, checkable and checked. The menu has to take over both.
        tray.SetCommandState([](int id) {
            CCommandState state;
            state.bEnabled = id != Cmd::CheckAll;
            state.bCheckable = id == Cmd::SuspendAutoCheck;
            state.bChecked = id == Cmd::SuspendAutoCheck;
            return state;
        });
        // Picks the first item of the menu, Show Window, as the checks of the default action and
        // command below confirm.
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

        // The spy has to be in place before the item is triggered, as it records later signals
        // only.
        QSignalSpy commands(&tray, &CSystemTray::Command);
        checkMail->actions().first()->setEnabled(true);
        // Emits the menu's own signal in place of a click, so the path from the chosen action to
        // its command id is tested without opening the menu.
        tray.Menu()->triggered(tray.Menu()->actions().first());
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().first().toInt(), Cmd::ShowWindow);
    }

    // Parking works on the window alone: this case creates no icon and sets no probe. The odd
    // position makes a window put back at a default place fail the last comparison.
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
