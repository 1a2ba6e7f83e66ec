// Memory running out in the tray program: a command or a timer that meets
// std::bad_alloc ends with "Out of memory", the program goes on, and the data
// file holds what the last save wrote.
#include <QSignalSpy>
#include <QTimer>

#include <new>

#include "CCommandRouter.h"
#include "CFakeClock.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CTestFiles.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTarget.h"
#include "services/CDataFolder.h"
#include "services/CMemoryProfileStore.h"
#include "services/CSettings.h"
#include "views/CVemmickView.h"

namespace {

// A view whose Check All runs out of memory half-way: the mailbox is renamed
// in memory, and the save that would follow never comes.
class CFailingView : public QWidget, public CCommandTarget {
public:
    explicit CFailingView(CMailWatcher& watcher) : m_watcher(watcher) {
        Bind(Cmd::CheckAll, [this] {
            m_watcher.AccountAt(0)->SetAccountName("half-made");
            throw std::bad_alloc();
        });
    }

private:
    CMailWatcher& m_watcher;
};

// The time of day, until it is told to run out of memory once.
class CFailingClock : public CFakeClock {
public:
    std::time_t Now() const override {
        if (m_bFailNext) {
            m_bFailNext = false;
            throw std::bad_alloc();
        }
        return CFakeClock::Now();
    }
    mutable bool m_bFailNext = false;
};

QByteArray DataFileBytes() {
    return QByteArray::fromStdString(CTestFiles::Read(CDataFolder::FolderPath() + "TarnwickData"));
}

} // namespace

class OutOfMemoryFrameTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CFailingClock m_clock;

private slots:
    void init() {
        CMessageBox::Recorded()->clear();
        ClearTestHome();
    }

    void commandEndsWithTheMessageAndSavesNothing() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        QVERIFY(frame->Watcher().SaveMailData());
        const QByteArray saved = DataFileBytes();
        QVERIFY(saved.contains("Home"));

        CFailingView view(frame->Watcher());
        frame->SwitchView(&view);
        frame->Router().OnCommand(Cmd::CheckAll);
        QCOMPARE(*CMessageBox::Recorded(), QStringList{"[Stop] Out of memory"});
        QCOMPARE(DataFileBytes(), saved);

        // The program goes on: the next command runs.
        frame->Router().OnCommand(Cmd::ShowEmails);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->EmailView()));
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
    }

    void timerTickEndsWithTheMessage() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->Watcher().Settings().CheckAuto = 1;
        auto* minuteTimer = frame->findChild<QTimer*>("minuteTimer");
        QVERIFY(minuteTimer);

        minuteTimer->setSingleShot(true);
        QSignalSpy ticks(minuteTimer, &QTimer::timeout);

        // The minute tick reads the clock outside any check.
        m_clock.m_bFailNext = true;
        minuteTimer->start(0);
        QTRY_COMPARE(ticks.count(), 1);
        QVERIFY(!m_clock.m_bFailNext);
        QCOMPARE(*CMessageBox::Recorded(), QStringList{"[Stop] Out of memory"});

        // The next tick goes on as usual.
        minuteTimer->start(0);
        QTRY_COMPARE(ticks.count(), 2);
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
    }
};

TARNWICK_GUI_TEST_MAIN(OutOfMemoryFrameTest)
#include "OutOfMemoryFrameTest.moc"
