// The message bar on the real core: notices, DisplayAlways, readable text
// and its source, Save with CR LF, Print read back from a PDF, and the
// add-sender commands with their dialogs.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <unistd.h>

#include "CCommandRouter.h"
#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "dialogs/CSenderPromptDlg.h"
#include "filter/CFilterEngine.h"
#include "filter/CRuleList.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "records/CAccountList.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CMailImages.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

// Runs a complete main frame against an in-memory profile and checks what its message bar shows,
// saves and prints. Each test builds its own frame, adds accounts and records, selects a mailbox
// so that the bar loads a message, then sends commands through the router and looks at the bar's
// text, the enabled actions, the written files and the recorded dialogs. The dialer, the clock and
// one temporary folder are shared by the whole test object, so the tests use different file names.
// Recorded message boxes and sender prompts outlive a frame and are emptied before each test.
CMessageInfo& AddRecord(CMainFrame& frame, int account, const std::string& from,
                        std::uint32_t flags, const std::string& text = "") {
    CMessageInfo* message = frame.Watcher().AccountAt(account)->AddMessage(frame.Host());
    message->SetFrom(from);
    message->SetTo("me@example.org");
    // Q-encoded UTF-8: C3 BC is "ü" and C3 9F is "ß", so the decoded subject is "Grüße". Tests
    // that look at the parsed header or the printed subject line rely on this value, whatever the
    // message text holds.
    message->SetSubject("=?utf-8?q?Gr=C3=BC=C3=9Fe?=");
    message->SetDate("Mon, 1 Jan 2024 10:00:00 +0000");
    // Replaces the whole flag word; tests that want an ordinary message with text pass 0.
    message->m_dwFlags = flags;
    message->SetText(text);
    return *message;
}

// The text of a PDF, page by page, as pdftotext reads it.
QStringList PdfPages(const QString& path) {
    QProcess run;
    // The "-" sends the text to standard output, and -layout keeps the printed line arrangement,
    // which the callers need to compare line by line.
    run.start("pdftotext", {"-layout", path, "-"});
    // False after 20 seconds or when the program could not run. The empty list then fails the
    // caller's page count or text check.
    if (!run.waitForFinished(20000))
        return {};
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last
    // one empty. Dropping that piece makes the list size equal the page count.
    QStringList pages = QString::fromUtf8(run.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

class MessageBarTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    // Dialer and clock are members so that they outlive the frames built on them. Within a test
    // the profile is declared before the frame for the same reason: locals are destroyed in
    // reverse order, so the frame goes first.
    CSystemClock m_clock;
    // Removed with the test object, not after each test, so files written by one test are still
    // there during the next.
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this before each test function and each data row. Without it the exact
    // comparisons of recorded boxes and prompts would also see entries from earlier tests.
    void init() {
        CMessageBox::Recorded()->clear();
        CSenderPromptDlg::Shown().clear();
    }

    // Supplies the rows for the test of the same name without "_data". The "print" column also
    // tells whether real text is shown: where it is false, a notice is expected instead.
    void noticesAndTheirCommands_data() {
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("print");
        // Three flags are set together, and the too-big notice must win over the no-download one.
        QTest::newRow("too big over no download")
            << uint(MI_TOO_BIG | MI_NO_AUTO_DOWNLOAD | MI_QUERY)
            << QString(CMessageBar::kTooBigNotice) << false;
        QTest::newRow("no download")
            << uint(MI_NO_AUTO_DOWNLOAD) << QString(CMessageBar::kNoDownloadNotice) << false;
        // The record gets an encoded subject and CR LF line ends; the bar is expected to show the
        // subject decoded and plain "\n" breaks.
        QTest::newRow("downloaded text, decoded")
            << 0u << QString::fromUtf8("Subject: Grüße\n\nHello there") << true;
    }

    void noticesAndTheirCommands() {
        QFETCH(uint, flags);
        QFETCH(QString, shown);
        QFETCH(bool, print);
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        // The text is stored for each row, including the notice rows, so those also prove that the
        // flags decide what is shown even when a text is present.
        AddRecord(*frame, 0, "a@example.org", flags,
                  "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n\r\nHello there\r\n");
        frame->Workspace()->SelectMailbox(0);
        CMessageBar& bar = *frame->MessageBar();
        QVERIFY2(bar.ShownText().contains(shown), qPrintable(bar.ShownText()));
        // Brings the actions' enabled states up to date before they are read below.
        frame->Router().UpdateCommandUI();
        // Save stays available for a notice as well, while Print and Select All need real text.
        QVERIFY(frame->Commands().Action(Cmd::SaveMessage)->isEnabled());
        QCOMPARE(frame->Commands().Action(Cmd::PrintMessage)->isEnabled(), print);
        QCOMPARE(frame->Commands().Action(Cmd::SelectAll)->isEnabled(), print);
        QCOMPARE(bar.NoticeShown(), !print);
        if (print) {
            bar.SetShowSource(true);
            // Source view keeps the encoded subject as it came, but its lines still end in "\n",
            // not CR LF.
            QVERIFY(bar.ShownText().startsWith("Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n"));
            bar.SetShowSource(false);
            QVERIFY(bar.ShownText().startsWith(QString::fromUtf8("Subject: Grüße")));
        }
        // Checked for the notice rows too: the subject comes from the record's own field, so it is
        // decoded even when no text is shown.
        QCOMPARE(bar.Header().strSubject, QString::fromUtf8("Grüße"));
    }

    void aTextTheDataFileLostShowsWhyAndNoOtherBytes() {
        // A save moves the texts into the data file; another program then
        // cuts the file in place. The text that was there is not shown as
        // anything else: the bar says why it cannot be read.
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        // The reference is kept because the same record is shown a second time after the file has
        // been cut.
        CMessageInfo& record = AddRecord(*frame, 0, "a@example.org", 0,
                                         "Subject: kept in the file\r\n\r\nHello there\r\n");
        const std::string path = (m_dir.path() + "/MailData.dat").toStdString();
        QVERIFY(frame->Watcher().Accounts().SaveMailData(path, frame->Host()));
        // Needed for the rest of the test to mean anything: if the text were still in memory,
        // cutting the file would not affect it.
        QVERIFY(record.TextInFile());
        frame->Workspace()->SelectMailbox(0);
        CMessageBar& bar = *frame->MessageBar();
        QVERIFY2(bar.ShownText().startsWith("Subject: kept in the file\n\nHello there"),
                 qPrintable(bar.ShownText()));
        QVERIFY(!bar.NoticeShown());

        // Cuts the existing file to 20 bytes rather than putting a new one in its place. A
        // replaced file would leave an already open handle on the old, complete bytes, and the
        // loss would not be seen.
        QCOMPARE(::truncate(path.c_str(), 20), 0);
        // Cutting the file tells the bar nothing, so the record is shown again to make it read the
        // text afresh.
        bar.ShowMessage(record);
        QVERIFY2(bar.ShownText().startsWith(CMessageBar::kUnreadableNotice),
                 qPrintable(bar.ShownText()));
        QVERIFY(bar.ShownText().contains("changed by another program"));
        QVERIFY(bar.NoticeShown());
        // With no text to be read there is no source to switch to, and printing is disabled just
        // as for the other notices.
        QVERIFY(!bar.findChild<QToolButton*>("showSource")->isEnabled());
        frame->Router().UpdateCommandUI();
        QVERIFY(!frame->Commands().Action(Cmd::PrintMessage)->isEnabled());
    }

    void showSourceIsReachedFromTheKeyboard() {
        // A click on "Show source" leaves the focus where it was; Tab from
        // the text reaches it, and Space switches it.
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        frame->activateWindow();
        // Focus checks and key presses depend on the window being active, and activation arrives
        // from the window system some time after the request.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        AddAccount(*frame, "Home");
        AddRecord(*frame, 0, "a@example.org", 0,
                  "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n\r\nHello there\r\n");
        frame->Workspace()->SelectMailbox(0);
        CMessageBar& bar = *frame->MessageBar();
        QVERIFY(frame->MessageDock()->isVisible());
        auto* source = bar.findChild<QToolButton*>("showSource");
        QVERIFY(source && source->isEnabled());
        // Gives the focus a known place first, so that the check after the click can tell whether
        // the button took it.
        frame->EmailView()->setFocus();
        QTest::mouseClick(source, Qt::LeftButton);
        QVERIFY(source->isChecked());
        QVERIFY(frame->EmailView()->hasFocus());
        // Switches the source off again, so that the later Space press has to turn it on;
        // otherwise the final checks would start from the wrong state.
        QTest::mouseClick(source, Qt::LeftButton);
        bar.findChild<QPlainTextEdit*>("messageText")->setFocus();
        // The key goes to whichever widget holds the focus, as a real Tab would, so this fails if
        // the text box keeps Tab for itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(source));
        QTest::keyClick(source, Qt::Key_Space);
        QVERIFY(source->isChecked());
        QVERIFY(bar.ShownText().startsWith("Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?="));
    }

    void displayAlwaysFollowsTheSelection() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        AddAccount(*frame, "Empty");
        AddAccount(*frame, "Full");
        AddRecord(*frame, 1, "a@example.org", 0, "Subject: one\r\n\r\nfirst\r\n");
        AddRecord(*frame, 1, "b@example.org", 0, "Subject: two\r\n\r\nsecond\r\n");
        // A precondition: the first half of the test relies on the setting being on in a fresh
        // profile.
        QVERIFY(frame->Watcher().Settings().DisplayAlways);
        frame->Workspace()->SelectMailbox(1);
        QVERIFY(frame->MessageDock()->isVisible());
        QVERIFY(frame->MessageBar()->ShownText().contains("first"));
        // The keyboard moves through the messages as clicks do.
        QTest::keyClick(frame->EmailView(), Qt::Key_Down);
        QVERIFY(frame->MessageBar()->ShownText().contains("second"));
        QTest::keyClick(frame->EmailView(), Qt::Key_Up);
        QVERIFY(frame->MessageBar()->ShownText().contains("first"));
        frame->Workspace()->SelectMailbox(0);
        QVERIFY(!frame->MessageDock()->isVisible());
        QVERIFY(frame->MessageBar()->IsEmpty());
        frame->Workspace()->SelectMailbox(1);
        QVERIFY(frame->MessageDock()->isVisible());
        // The list on its own leaves the bar as it is.
        frame->EmailView()->ShowMailboxMessages(0);
        // Mailbox 0 is empty, so a bar that followed the list alone would have lost "first" here.
        // Only a selection in the workspace may change it.
        QVERIFY(frame->MessageBar()->ShownText().contains("first"));
        // Without DisplayAlways the bar stays as the user left it.
        frame->Watcher().Settings().DisplayAlways = 0;
        // The same empty mailbox hid the pane earlier. With the setting off the pane stays open,
        // but its old text must still go.
        frame->Workspace()->SelectMailbox(0);
        QVERIFY(frame->MessageDock()->isVisible());
        QVERIFY(frame->MessageBar()->IsEmpty());
    }

    // With DisplayAlways the pane follows the mailbox the user clicks in the
    // tree: an empty mailbox hides it, the next one with messages shows its
    // first message at once, without a click on a row.
    void displayAlwaysShowsThePaneWhenTheUserComesBack() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Full");
        AddAccount(*frame, "Empty");
        AddRecord(*frame, 0, "a@example.org", 0, "Subject: one\r\n\r\nfirst\r\n");
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QVERIFY(frame->Watcher().Settings().DisplayAlways);
        QTreeWidget* tree = frame->Workspace()->MailboxTree();
        // Mailboxes are the children of the tree's first top-level item, in the order they were
        // added. The item rectangle is in viewport coordinates, so the click goes to the viewport
        // and not to the tree itself.
        const auto click = [tree](int mailbox) {
            QTreeWidgetItem* item = tree->topLevelItem(0)->child(mailbox);
            const QPoint at = tree->visualItemRect(item).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        // The second round is the real check: it starts with the pane hidden by the empty mailbox
        // and must bring it back.
        for (int round = 0; round < 2; ++round) {
            click(0);
            // Retries while events are processed, since the pane need not change within the click
            // itself.
            QTRY_VERIFY(frame->MessageDock()->isVisible());
            QCOMPARE(frame->EmailView()->SelectedMessages(), QList<int>({0}));
            QVERIFY(frame->MessageBar()->ShownText().contains("first"));
            click(1);
            QTRY_VERIFY(!frame->MessageDock()->isVisible());
            QVERIFY(frame->MessageBar()->IsEmpty());
        }
        // Back through the keyboard, as through the Filters tab.
        tree->setFocus();
        // The last click left the current row on "Empty", the second mailbox, so one step up
        // reaches "Full".
        QTest::keyClick(tree, Qt::Key_Up);
        QTRY_VERIFY(frame->MessageDock()->isVisible());
        QVERIFY(frame->MessageBar()->ShownText().contains("first"));
        click(1);
        QTRY_VERIFY(!frame->MessageDock()->isVisible());
        // The mailbox is selected while the Filters tab is in front; after the return to the
        // Mailboxes tab the pane must show its first message without a click in the tree.
        frame->Workspace()->setCurrentIndex(CWorkspaceBar::FiltersTab);
        frame->Workspace()->SelectMailbox(0);
        frame->Workspace()->setCurrentIndex(CWorkspaceBar::MailboxesTab);
        QTRY_VERIFY(frame->MessageDock()->isVisible());
        QVERIFY(frame->MessageBar()->ShownText().contains("first"));
    }

    void saveWritesCrLfAndReportsFailures() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        AddRecord(*frame, 0, "a@example.org", 0, "line one\r\nline two\r\n");
        frame->Workspace()->SelectMailbox(0);
        const QString path = m_dir.filePath("Message.txt");
        // Sets the answer beforehand, so that the command does not wait on a file dialog.
        CMessageBar::AnswerSaveDialog(path);
        frame->Router().OnCommand(Cmd::SaveMessage);
        QFile saved(path);
        // Opened without the text flag, so the line ends are compared byte for byte.
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("line one\r\nline two\r\n"));
        QVERIFY(CMessageBox::Recorded()->isEmpty());

        // The parent folders do not exist, so the file cannot be created. The list of boxes was
        // empty just before, hence exactly one warning is expected.
        CMessageBar::AnswerSaveDialog(m_dir.filePath("no/such/folder/Message.txt"));
        frame->Router().OnCommand(Cmd::SaveMessage);
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY(CMessageBox::Recorded()->first().startsWith("[Warning] The file "));
    }

    void saveDialogStartsInTheDocumentsFolder() {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Qt returns this location whether or not the folder exists. It is created here so that
        // the dialog can really open in it; mkpath also succeeds when it is already there.
        QVERIFY(QDir().mkpath(documents));
        QCOMPARE(CMessageBar::DefaultSavePath(), QDir(documents).filePath("Message.txt"));
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        AddRecord(*frame, 0, "a@example.org", 0, "text\r\n");
        frame->Workspace()->SelectMailbox(0);
        QString shownFolder;
        // The command blocks in the modal dialog, so the check is queued first and runs from the
        // dialog's own event loop. It notes the folder and rejects the dialog, which lets the
        // command return without saving.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        frame->Router().OnCommand(Cmd::SaveMessage);
        QCOMPARE(shownFolder, QDir(documents).absolutePath());
    }

    void printLayoutReadBackFromPdf() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        QString body;
        // Eighty lines are too many for one page, so the print has to break.
        for (int i = 1; i <= 80; ++i)
            body += QString("body line %1\r\n").arg(i);
        AddRecord(*frame, 0, "Ann <a@example.org>", 0, body.toStdString());
        frame->Workspace()->SelectMailbox(0);
        CMessageBar& bar = *frame->MessageBar();

        const QString whole = m_dir.filePath("whole.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // A fixed paper size keeps the page count of 2 from depending on the machine's default
        // paper.
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(whole);
        QCOMPARE(bar.PrintTo(printer, false), 2);
        const QStringList pages = PdfPages(whole);
        QCOMPARE(pages.size(), 2);
        // Dropping blank lines makes the indexes count printed lines only: 0 is the page title, 1
        // to 4 the header lines, and 5 the first body line.
        const QStringList first = pages[0].split('\n', Qt::SkipEmptyParts);
        // The title and page number stand apart on the line; simplified() reduces the gap to a
        // single space.
        QVERIFY(first[0].simplified() == "Tarnwick 1");
        QCOMPARE(first[1].trimmed(), QString("From: Ann <a@example.org>"));
        QCOMPARE(first[2].trimmed(), QString("To: me@example.org"));
        QCOMPARE(first[3].trimmed(), QString::fromUtf8("Subject: Grüße"));
        QCOMPARE(first[4].trimmed(), QString("Date: Mon, 1 Jan 2024 10:00:00 +0000"));
        // One printed line per CR LF pair, continued on page 2 under its own header.
        QCOMPARE(first[5].trimmed(), QString("body line 1"));
        const QStringList second = pages[1].split('\n', Qt::SkipEmptyParts);
        QVERIFY(second[0].simplified() == "Tarnwick 2");
        QCOMPARE(second.last().trimmed(), QString("body line 80"));
        // One title line is taken off each page, leaving 4 header lines and 80 body lines, 84 in
        // all. A line lost or repeated at the page break would change the sum.
        const int printed = first.size() - 1 + second.size() - 1;
        QCOMPARE(printed, 4 + 80);

        // Selection printing: the header lines and the selected part only.
        QTextCursor cursor = bar.TextBox()->textCursor();
        cursor.setPosition(bar.ShownText().indexOf("body line 7"));
        cursor.setPosition(bar.ShownText().indexOf("body line 9") + 11, QTextCursor::KeepAnchor);
        bar.TextBox()->setTextCursor(cursor);
        const QString part = m_dir.filePath("part.pdf");
        printer.setOutputFileName(part);
        QCOMPARE(bar.PrintTo(printer, true), 1);
        const QStringList lines = PdfPages(part).value(0).split('\n', Qt::SkipEmptyParts);
        // One title, four header lines and three selected lines make 8, so the selected text
        // stands at indexes 5 to 7.
        QCOMPARE(lines.size(), 1 + 4 + 3);
        QCOMPARE(lines[5].trimmed(), QString("body line 7"));
        QCOMPARE(lines[7].trimmed(), QString("body line 9"));
    }

    // The print dialog keeps "Print to File (PDF)", the way to print without
    // a printer, and offers no page range; printing to the file it names
    // writes the message.
    void printOffersPdfAndWritesIt() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        AddAccount(*frame, "Home");
        AddRecord(*frame, 0, "Ann <a@example.org>", 0, "Subject: s\r\n\r\nprinted body\r\n");
        frame->Workspace()->SelectMailbox(0);
        const QString path = m_dir.filePath("dialog.pdf");
        // Each value starts as the opposite of what is expected, so the checks below fail if the
        // dialog never appeared and the handler never ran.
        bool toFile = false, pageRange = true, offered = false;
        // Ticks every 10 ms until a print dialog is the active modal window, then stops before
        // touching it, so the dialog is handled once only.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            toFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            // The printer list is recognised by its PDF entry, since findText gives -1 for a box
            // without it.
            for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
                const int pdf = box->findText("Print to File (PDF)");
                if (pdf < 0)
                    continue;
                offered = true;
                box->setCurrentIndex(pdf);
            }
            if (auto* file = dialog->findChild<QLineEdit*>("filename"))
                file->setText(path);
            // Ends the modal loop, after which the command goes on to print to the file named
            // above.
            dialog->accept();
        });
        poll.start();
        frame->Router().OnCommand(Cmd::PrintMessage);
        QVERIFY(toFile);
        QVERIFY(!pageRange);
        QVERIFY(offered);
        QVERIFY(QFile::exists(path));
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        // Without pdftotext the test still checks the options and that the file exists; only the
        // look at the content is left out.
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty())
            QVERIFY(PdfPages(path).value(0).contains("printed body"));
    }

    // A print job that cannot start prints nothing: the user is told,
    // instead of a line in a log nobody reads.
    void aFailedPrintIsReported() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        AddRecord(*frame, 0, "a@example.org", 0, "text\r\n");
        frame->Workspace()->SelectMailbox(0);
        CMessageBar& bar = *frame->MessageBar();
        struct Case {
            const char* name;
            QString file;
            QString message;
        };
        const QString unwritable = m_dir.filePath("no/such/folder/m.pdf");
        const Case cases[] = {
            {"no printer and no file", "",
             "[Warning] The message could not be printed: no printer is set up. Choose \"Print "
             "to File (PDF)\" to keep it as a PDF file."},
            {"a file that cannot be written", unwritable,
             "[Warning] The message could not be printed: Tarnwick cannot write the file " +
                 unwritable + "."},
        };
        for (const Case& c : cases) {
            // Cleared for each case, so that the comparison proves exactly one box with exactly
            // this wording.
            CMessageBox::Recorded()->clear();
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(c.file);
            QVERIFY2(!bar.PrintAndReport(printer, false), c.name);
            QCOMPARE(*CMessageBox::Recorded(), QStringList{c.message});
        }
        // The counterpart to the failing cases: the same call with a writable path must succeed
        // and show no box.
        QPrinter good(QPrinter::HighResolution);
        good.setOutputFormat(QPrinter::PdfFormat);
        good.setOutputFileName(m_dir.filePath("good.pdf"));
        CMessageBox::Recorded()->clear();
        QVERIFY(bar.PrintAndReport(good, false));
        QVERIFY(CMessageBox::Recorded()->isEmpty());
    }

    void addSendersWordingAndDontAsk() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        AddRecord(*frame, 0, "Ann <ann@example.org>", 0);
        AddRecord(*frame, 0, "bob@example.org", 0);
        frame->Workspace()->SelectMailbox(0);
        CVemmickView& view = *frame->EmailView();
        CFilterEngine& engine = frame->Watcher().Engine();
        // Taken before the add, so that the later check holds whatever number of entries the list
        // starts with.
        const std::size_t friends = engine.m_arrFriend.Count();

        view.SelectMessages({0, 1});
        // Two dialogs follow, the question and then the result, and each takes one answer. The
        // first value is Yes, the second the "Don't ask" tick.
        CSenderPromptDlg::QueueAnswer({true, false});
        CSenderPromptDlg::QueueAnswer({true, false});
        frame->Router().OnCommand(Cmd::AddToFriends);
        QCOMPARE(CSenderPromptDlg::Shown(),
                 QStringList({"Are you sure you want to add the selected email sender(s) to the "
                              "Friends List?",
                              "2 sender(s) added to Friends List"}));
        QCOMPARE(engine.m_arrFriend.Count(), friends + 2);

        // No, with "Don't ask this question again": nothing added, and the
        // next add goes ahead without the question.
        CSenderPromptDlg::Shown().clear();
        view.SelectMessages({1});
        CSenderPromptDlg::QueueAnswer({false, true});
        frame->Router().OnCommand(Cmd::AddToBlacklist);
        // Only the question appeared: after a No there is no result dialog.
        QCOMPARE(CSenderPromptDlg::Shown().size(), 1);
        QVERIFY(engine.Blacklist().find("bob@example.org") == std::string::npos);
        // The tick is kept even though the answer was No.
        QCOMPARE(frame->Watcher().Settings().NoQueryBlackThis, 1);
        CSenderPromptDlg::Shown().clear();
        // Just one answer is queued, because the question is now skipped and only the result
        // dialog is shown.
        CSenderPromptDlg::QueueAnswer({true, false});
        frame->Router().OnCommand(Cmd::AddToBlacklist);
        QCOMPARE(CSenderPromptDlg::Shown(), QStringList({"1 sender added to blacklist"}));
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // new entry leads the blacklist and ends with CR LF.
        QCOMPARE(engine.Blacklist().rfind("bob@example.org\r\n", 0), 0u);
        // The red cross is on the row at once.
        QCOMPARE(view.Model().SortImage(1, CMessageListModel::Type),
                 int(CMailImages::State::Deleted));
        QCOMPARE(view.ViewIndex(1).data(Qt::DecorationRole).isNull(), false);
    }
};

// The moc file is included below the class because Q_OBJECT is used in a source file: the
// generated code needs the full class definition in the same unit.
TARNWICK_GUI_TEST_MAIN(MessageBarTest)
#include "MessageBarTest.moc"
