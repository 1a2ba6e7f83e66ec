// The spam settings form on a blacklist of 100,000 lines: loading it into the
// editor, typing in the middle of it (each keystroke with the work the form
// does for it: the item count and the Edit commands' states), and applying
// it (saved crash-safely and read back). Targets: load 1.5 s, a keystroke
// 5 ms on average, apply 1 s. Runs offscreen in a temporary home.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cstdio>

#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "app/CCommandRouter.h"
#include "app/CMainFrame.h"
#include "check/CMailWatcher.h"
#include "filter/CFilterEngine.h"
#include "guikit/CMessageBox.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CFilteringFormView.h"

namespace {

constexpr int kLines = 100000;
constexpr int kKeys = 300;
constexpr double kLoadTargetMs = 1500;
constexpr double kKeyTargetMs = 5;
constexpr double kApplyTargetMs = 1000;

bool Report(const char* what, double ms, double target) {
    const bool ok = ms <= target;
    std::printf("%-34s %9.2f ms  (target %.0f ms) %s\n", what, ms, target, ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    QStringList boxes;
    CMessageBox::Record(&boxes);
    CMemoryProfileStore profile;
    CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock clock;
    CMainFrame frame(profile, dialer, clock, TestFrameOptions());
    if (!frame.Create())
        return 1;
    frame.show();
    QFile file(QString::fromStdString(frame.Watcher().DataFolder() + "BList.lst"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < kLines; ++i)
        file.write(QString("sender%1@spam%2.example\r\n").arg(i).arg(i % 997).toLatin1());
    file.close();

    QElapsedTimer timer;
    timer.start();
    frame.ShowFilterList("Other");
    QApplication::processEvents();
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    CFilteringFormView& form = *frame.SpamForm();
    form.findChild<QPushButton*>("editButton")->click();
    QPlainTextEdit* editor = form.Editor();
    editor->setFocus();
    QTextCursor cursor(editor->document()->findBlockByNumber(kLines / 2));
    editor->setTextCursor(cursor);

    timer.restart();
    for (int i = 0; i < kKeys; ++i) {
        QTest::keyClick(editor, i % 40 == 39 ? Qt::Key_Return : Qt::Key(Qt::Key_A + i % 26));
        frame.Router().UpdateCommandUI();
    }
    QTest::qWait(200); // the item count's timer
    const double keyMs = double(timer.nsecsElapsed() - 200e6) / 1e6 / kKeys;

    timer.restart();
    frame.ShowFilterList("Subject");
    const double applyMs = double(timer.nsecsElapsed()) / 1e6;

    bool ok = Report("load 100,000 lines", loadMs, kLoadTargetMs);
    ok = Report("one keystroke", keyMs, kKeyTargetMs) && ok;
    ok = Report("apply (save and read back)", applyMs, kApplyTargetMs) && ok;
    const std::size_t entries = std::count(frame.Watcher().Engine().Blacklist().begin(),
                                           frame.Watcher().Engine().Blacklist().end(), '\n');
    std::printf("blacklist lines after apply: %zu (%s)\n", entries,
                qPrintable(form.ItemCountText()));
    if (!boxes.isEmpty())
        std::printf("message boxes: %s\n", qPrintable(boxes.join(" | ")));
    return ok ? 0 : 1;
}
