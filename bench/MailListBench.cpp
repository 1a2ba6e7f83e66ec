// The e-mail list on a mailbox of 10,000 records, next to a plain
// QStandardItemModel of the same cells filled the obvious way: filling the
// list with its first paint, a sort by Subject, the seen tick and a refresh
// after a check (rows touched), and the model's memory against the records'
// own text. Targets: fill and first paint 150 ms, sort 100 ms, a tick or a
// refresh that changed nothing touches no row, model memory at most twice
// the records' text. Runs on an X display (under xvfb-run when there is
// none and xvfb-run is installed, else offscreen) in a temporary home.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "app/CMailViewsController.h"
#include "app/CMainFrame.h"
#include "check/CMailWatcher.h"
#include "guikit/CMessageBox.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "text/CReadableText.h"
#include "views/CMailImages.h"
#include "views/CMessageSortProxy.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

constexpr int kRecords = 10000;
constexpr double kFillTargetMs = 150;
constexpr double kSortTargetMs = 100;

// A value equal to its target passes, so a target of 0 demands exactly 0. The result goes back to
// the caller, which folds it into the exit code.
bool Report(const char* what, double value, const char* unit, double target) {
    const bool ok = value <= target;
    std::printf("%-44s %10.2f %s  (target %.0f %s) %s\n", what, value, unit, target, unit,
                ok ? "ok" : "MISSED");
    return ok;
}

// For figures without a target: they are printed for comparison and cannot fail the run.
void Plain(const char* what, double value, const char* unit) {
    std::printf("%-44s %10.2f %s\n", what, value, unit);
}

// Bytes in use on the heap, large blocks (mmap) included.
std::size_t HeapInUse() {
    // uordblks leaves out blocks that malloc got straight from mmap, so hblkhd is added; a large
    // array would otherwise be missing from the growth.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double Ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Records as a busy mailbox holds them: one in four subjects and one in ten
// senders in encoded words, some queried, some seen, some with attachments.
std::size_t FillRecords(CMainFrame& frame, CPopAccounts& account) {
    // Sums the raw header text, with encoded words still encoded. Both memory targets in
    // RunListBench are twice this number.
    std::size_t text = 0;
    account.ReserveMessages(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        CMessageInfo* message = account.AddMessage(frame.Host());
        const std::string n = std::to_string(i);
        message->SetFrom(i % 10 == 0 ? "=?utf-8?q?J=C3=BCrgen_" + n + "?= <j" + n + "@example.org>"
                                     : "Sender " + n + " <sender" + n + "@example.org>");
        message->SetTo("alice@example.org");
        message->SetSubject(i % 4 == 0 ? "=?utf-8?b?R3LDvMOfZSBhdXMgQmVybGlu?= " + n
                                       : "Weekly report number " + n + " about the project");
        message->SetDate("Mon, " + std::to_string(1 + i % 28) + " Jan 2024 10:00:00 +0000");
        message->SetReplyTo(i % 3 == 0 ? "replies" + n + "@example.org" : "");
        // Spreads the sizes over 1000 to 200999 without a random generator, so every run has the
        // same data: record 1 gets 8919, record 26 gets 1000 + 205894 % 200000 = 6894. The largest
        // product, 9999 * 7919, still fits in an int.
        message->m_nSize = 1000 + (i * 7919) % 200000;
        // Record 0 and every 85th after it carry both flags. Four in five records start unseen,
        // which leaves work for the seen tick.
        message->m_dwFlags = (i % 5 == 0 ? MI_SEEN : 0) | (i % 17 == 0 ? MI_ATTACHMENT : 0);
        if (i % 50 == 0) {
            message->m_dwFlags |= MI_QUERY;
            message->SetQueryReason("Subject contains \"report\"");
        }
        text += message->GetFrom().size() + message->GetTo().size() + message->GetSubject().size() +
                message->GetDate().size() + message->GetReplyTo().size() +
                message->GetQueryReason().size();
    }
    return text;
}

// The steps build on each other: the sort needs the filled list, the refreshes need it painted,
// and the second tick needs the first. Results are joined with &= rather than &&, so a missed
// target does not stop the later figures from being measured and printed.
bool RunListBench(CMainFrame& frame, CPopAccounts& account, std::size_t text) {
    bool ok = true;
    CVemmickView& view = *frame.EmailView();
    frame.MailViews().RefreshMailboxCounts();

    const std::size_t heapBefore = HeapInUse();
    QElapsedTimer timer;
    timer.start();
    frame.Workspace()->SelectMailbox(0); // fills the list, selects message 0
    // repaint() paints before it returns, whereas update() would only queue the paint for the
    // event loop and leave it out of the time.
    view.viewport()->repaint();
    const double fillMs = Ms(timer);
    // Taken before the sort and the edits below, so the growth reported at the end belongs to the
    // fill and first paint alone.
    const std::size_t heapAfter = HeapInUse();
    ok &= Report("CVemmickView fill + first paint", fillMs, "ms", kFillTargetMs);

    timer.restart();
    view.sortByColumn(CMessageListModel::Subject, Qt::AscendingOrder);
    view.viewport()->repaint();
    ok &= Report("CVemmickView sort by Subject + paint", Ms(timer), "ms", kSortTargetMs);

    // The spies start after the fill and the sort, whose own signals would otherwise be counted.
    QSignalSpy changed(&view.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&view.Model(), &QAbstractItemModel::modelReset);
    timer.restart();
    frame.Host().MailboxesChanged(); // a check that changed nothing
    const double idleMs = Ms(timer);
    ok &=
        Report("refresh after a check, nothing changed: rows", double(changed.count()), "rows", 0);
    Plain("  time", idleMs, "ms");
    // The target of 2 below stands for records 10 and 20. A row that is inserted is announced by
    // rowsInserted, not dataChanged, so the new message does not add to that count.
    account.MessageAt(10)->m_dwFlags |= MI_DELETE;
    account.MessageAt(20)->SetSubject("changed");
    CMessageInfo* added = account.AddMessage(frame.Host());
    added->SetSubject("new message");
    timer.restart();
    frame.Host().MailboxesChanged();
    const double someMs = Ms(timer);
    ok &= Report("refresh, 2 rows changed and 1 new: rows", double(changed.count()), "rows", 2);
    ok &= Report("  full rebuilds", double(reset.count()), "", 0);
    Plain("  time", someMs, "ms");
    changed.clear();
    frame.show();
    timer.restart();
    const int marked = view.OnSeenTick();
    const double tickMs = Ms(timer);
    Plain("seen tick: records marked seen", double(marked), "");
    Plain("  rows repainted (image changed)", double(changed.count()), "rows");
    // The reset spy is never cleared, so this count covers the refreshes above as well as the
    // tick.
    ok &= Report("  full rebuilds", double(reset.count()), "", 0);
    Plain("  time", tickMs, "ms");
    // Cleared so that only the second tick is counted; the first has just marked what there was to
    // mark.
    changed.clear();
    view.OnSeenTick();
    ok &= Report("second seen tick (nothing to mark): rows", double(changed.count()), "rows", 0);

    const double ownKb = double(view.Model().OwnBytes()) / 1024;
    // The sizes are unsigned, so a heap that shrank would wrap to a huge number. Subtracting the
    // smaller of the two gives 0 instead: with 500 before and 400 after, 400 - 400.
    const double heapKb = double(heapAfter - std::min(heapAfter, heapBefore)) / 1024;
    Plain("records' own text", double(text) / 1024, "KB");
    ok &= Report("CMessageListModel memory (counted)", ownKb, "KB", 2.0 * double(text) / 1024);
    ok &= Report("  heap growth over the fill, proxy included", heapKb, "KB",
                 2.0 * double(text) / 1024);
    return ok;
}

// Reads the account as RunListBench left it, edits included. All its figures go through Plain, so
// the comparison cannot change the exit code.
void RunStandardModelBench(CPopAccounts& account) {
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.resize(1000, 600);
    view.show();
    // Lets the window be shown before the heap is read, which keeps its set-up out of the model's
    // figure.
    QApplication::processEvents();
    const std::size_t heapBefore = HeapInUse();
    QElapsedTimer timer;
    timer.start();
    // The view is the parent and deletes the model; the model in turn owns the items of each
    // appended row.
    auto* model = new QStandardItemModel(0, CMessageListModel::Count, &view);
    for (int i = 0; i < account.MessageCount(); ++i) {
        const CMessageInfo& message = *account.MessageAt(i);
        QList<QStandardItem*> row;
        // Cells must be appended in the column order of CMessageListModel, since the sort below
        // picks its column by that enum.
        row << new QStandardItem(
            CMailImages::StateImage(CMessageListModel::StateImage(message.m_dwFlags)), "");
        row << new QStandardItem(message.HasFlag(MI_ATTACHMENT)
                                     ? CMailImages::StateImage(CMailImages::State::Paperclip)
                                     : QIcon(),
                                 "");
        for (const std::string_view value :
             {message.GetFrom(), message.GetTo(), message.GetSubject(), message.GetQueryReason(),
              message.GetDate()})
            row << new QStandardItem(QString::fromStdString(CReadableText::HeaderValue(value)));
        row << new QStandardItem(QString::number(message.m_nSize));
        row << new QStandardItem(
            QString::fromStdString(CReadableText::HeaderValue(message.GetReplyTo())));
        model->appendRow(row);
    }
    // Attached only once it is full, so the view does not have to follow each appendRow.
    view.setModel(model);
    view.viewport()->repaint();
    const double fillMs = Ms(timer);
    const std::size_t heapAfter = HeapInUse();
    Plain("QStandardItemModel fill + first paint", fillMs, "ms");
    timer.restart();
    model->sort(CMessageListModel::Subject);
    view.viewport()->repaint();
    Plain("QStandardItemModel sort by Subject + paint", Ms(timer), "ms");
    Plain("QStandardItemModel memory (heap growth)",
          double(heapAfter - std::min(heapAfter, heapBefore)) / 1024, "KB");
}

} // namespace

int main(int argc, char** argv) {
    // The marker variable prevents an endless restart should DISPLAY still be empty the second
    // time.
    if (qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("TARNWICK_BENCH_XVFB")) {
        // Under Xvfb when it can be had; the environment marks the second start.
        setenv("TARNWICK_BENCH_XVFB", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        // On success this never returns, as the process is replaced. If xvfb-run cannot be
        // started, execution simply goes on to the offscreen platform below.
        execvp("xvfb-run", args.data());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the execvp, which runs no destructors and would leave the directory behind.
    // The variables must be set before the application and frame that read them, and the frame,
    // declared later, is destroyed before its home is removed.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    QStringList boxes;
    CMessageBox::Record(&boxes);
    CMemoryProfileStore profile;
    CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock clock;
    CMainFrame frame(profile, dialer, clock, TestFrameOptions());
    if (!frame.Create())
        return 1;
    frame.resize(1200, 800);
    frame.show();
    QApplication::processEvents();
    CPopAccounts* account = frame.Watcher().NewAccount();
    account->SetAccountName("Big");
    const std::size_t text = FillRecords(frame, *account);
    // The first mailbox of a fresh tree: shown once selected.
    frame.Workspace()->RebuildMailboxTree(frame.Watcher().Accounts(), frame.Watcher().State());
    QApplication::processEvents();
    const bool ok = RunListBench(frame, *account, text);
    RunStandardModelBench(*account);
    return ok ? 0 : 1;
}
