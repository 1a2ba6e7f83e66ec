/*
 * Shows one message's text or a notice in its place, and saves, copies or prints what is shown.
 * ShowMessage keeps the raw header values and the stored text, and ShowStored renders that text
 * decoded or as source, so switching the view does not read the message again. m_bNotice tells the
 * two kinds of content apart and blocks rendering while a notice stands. Save and Print take the
 * text back from the text box, and Print adds the kept header values.
 */
#include "CMessageBar.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "guikit/CMessageBox.h"
#include "records/CMessageInfo.h"
#include "text/CReadableText.h"

CMessageBar::CMessageBar(QWidget* parent) : QWidget(parent) {
    setObjectName("messageBar");
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName("messageText");
    m_pText->setReadOnly(true);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Has to follow setReadOnly, which sets these flags itself. Keyboard selection is added here
    // without making the text editable.
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pText->setFrameShape(QFrame::NoFrame);

    m_pSource = new QToolButton(this);
    m_pSource->setObjectName("showSource");
    m_pSource->setText("Show source");
    m_pSource->setToolTip("Show the message as it was received, undecoded");
    m_pSource->setCheckable(true);
    m_pSource->setAutoRaise(true);
    // A click leaves the focus in the list; Tab from the text reaches it.
    m_pSource->setFocusPolicy(Qt::TabFocus);
    m_pSource->setEnabled(false);
    connect(m_pSource, &QToolButton::toggled, this, &CMessageBar::SetShowSource);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(4, 0, 4, 0);
    strip->addStretch(1);
    strip->addWidget(m_pSource);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(strip);
    layout->addWidget(m_pText, 1);
    // Focus given to the bar as a whole goes to the text.
    setFocusProxy(m_pText);
}

const char* CMessageBar::NoticeFor(const CMessageInfo& message) {
    if (message.HasFlag(MI_TOO_BIG))
        return kTooBigNotice;
    if (message.HasFlag(MI_NO_AUTO_DOWNLOAD))
        return kNoDownloadNotice;
    return nullptr;
}

// The header values are taken first, so they belong to the current message even when a notice is
// shown. The source setting is left alone: once switched on, it applies to the next message too.
void CMessageBar::ShowMessage(const CMessageInfo& message) {
    m_strFrom = message.GetFrom();
    m_strTo = message.GetTo();
    m_strSubject = message.GetSubject();
    m_strDate = message.GetDate();
    if (const char* notice = NoticeFor(message)) {
        m_bNotice = true;
        m_strStored.clear();
        m_pText->setPlainText(notice);
        m_pSource->setEnabled(false);
        return;
    }
    std::string error;
    if (!message.ReadText(m_strStored, error)) {
        m_bNotice = true;
        // Drops whatever a failed read may have left behind.
        m_strStored.clear();
        m_pText->setPlainText(QString(kUnreadableNotice) + QString::fromStdString(error));
        m_pSource->setEnabled(false);
        return;
    }
    // Must come before ShowStored, which does nothing while the flag is set.
    m_bNotice = false;
    m_pSource->setEnabled(!m_strStored.empty());
    ShowStored();
}

void CMessageBar::ShowStored() {
    // Switching the source view during a notice must not replace the notice with a rendering of
    // the emptied m_strStored.
    if (m_bNotice)
        return;
    m_pText->setPlainText(QString::fromStdString(m_bSource
                                                     ? CReadableText::SourceText(m_strStored)
                                                     : CReadableText::MessageText(m_strStored)));
}

void CMessageBar::ClearBar() {
    m_pText->clear();
    // Otherwise a later SetShowSource would bring the old text back.
    m_strStored.clear();
    m_strFrom.clear();
    m_strTo.clear();
    m_strSubject.clear();
    m_strDate.clear();
    m_pSource->setEnabled(false);
}

// Reached both from the button's toggled signal and from direct calls. For a direct call
// setChecked brings the button into line, and the blocker keeps that from emitting toggled again.
void CMessageBar::SetShowSource(bool source) {
    if (m_bSource == source)
        return;
    m_bSource = source;
    const QSignalBlocker blocker(m_pSource);
    m_pSource->setChecked(source);
    ShowStored();
}

bool CMessageBar::IsEmpty() const {
    return m_pText->document()->isEmpty();
}

bool CMessageBar::HasSelection() const {
    return m_pText->textCursor().hasSelection();
}

QString CMessageBar::ShownText() const {
    return m_pText->toPlainText();
}

// The values are kept as raw bytes and decoded on each call. Their order here must match that of
// CHeader.
CMessagePrinter::CHeader CMessageBar::Header() const {
    const auto shown = [](const std::string& bytes) {
        return QString::fromStdString(CReadableText::HeaderValue(bytes));
    };
    return {shown(m_strFrom), shown(m_strTo), shown(m_strSubject), shown(m_strDate)};
}

void CMessageBar::Copy() {
    m_pText->copy();
}

void CMessageBar::SelectAll() {
    m_pText->setFocus();
    m_pText->selectAll();
}

bool CMessageBar::SaveTo(const QString& path, QString* error) const {
    QByteArray bytes = ShownText().toUtf8();
    // The text box returns bare line feeds, so "a\nb" grows from 3 bytes to 4. The file is opened
    // without text mode, which on Windows would add another carriage return to each line.
    bytes.replace("\n", "\r\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Written bytes may still sit in the file's buffer, so an error such as a full disk may show
    // up only in the flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString CMessageBar::DefaultSavePath() {
    // The documents folder, not wherever the program was started from.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath("Message.txt");
}

// The flag is separate from the path because an empty path is itself an answer, cancel. Both are
// static, so the next Save of whichever bar comes first uses up the answer.
void CMessageBar::AnswerSaveDialog(const QString& path) {
    s_bAnswered = true;
    s_strAnswer = path;
}

void CMessageBar::Save() {
    QString path;
    if (s_bAnswered) {
        s_bAnswered = false;
        path = s_strAnswer;
    } else {
        QFileDialog dialog(window(), "Save message", DefaultSavePath(), "Text files (*.txt)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "notes" becomes "notes.txt".
        dialog.setDefaultSuffix("txt");
        // QFileDialog asks before it overwrites a file.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    QString error;
    // Passing both values to a single arg call fills them in one pass, so a "%2" within the path
    // is not taken for a placeholder.
    if (!SaveTo(path, &error))
        CMessageBox::Show(window(), QString("The file %1 could not be saved.\n%2").arg(path, error),
                          CMessageSink::Icon::Warning);
}

void CMessageBar::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(CMessagePrinter::kJobName);
    QPrintDialog dialog(&printer, window());
    // The dialog's own choices stay, among them "Print to File (PDF)", the
    // only way to print without a printer; a message has no page range.
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options |= QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
    options &= ~(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage);
    // Offers the selection choice only when there is a selection, and clears the option otherwise.
    options.setFlag(QAbstractPrintDialog::PrintSelection, HasSelection());
    if (HasSelection())
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog writes the user's choice back into the printer. The preset is only a suggestion:
    // whoever changes it to all pages gets the whole text despite a selection.
    PrintAndReport(printer, printer.printRange() == QPrinter::Selection);
}

bool CMessageBar::PrintAndReport(QPrinter& printer, bool selectionOnly) {
    // No page printed: the job could not start (QPainter::begin failed).
    if (PrintTo(printer, selectionOnly) > 0)
        return true;
    CMessageBox::Show(window(), PrintFailureText(printer), CMessageSink::Icon::Warning);
    return false;
}

// The order of the cases matters. A PDF job with a file name failed on that file; a PDF format
// without a name, or an empty printer name, is taken as no printer being set up. What remains is a
// named printer.
QString CMessageBar::PrintFailureText(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QString("The message could not be printed: Tarnwick cannot write the file %1.")
            .arg(printer.outputFileName());
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return "The message could not be printed: no printer is set up. Choose \"Print to File "
               "(PDF)\" to keep it as a PDF file.";
    return QString("The message could not be printed on %1. Check that the printer is ready, or "
                   "choose \"Print to File (PDF)\".")
        .arg(printer.printerName());
}

// Returns the printer's page count, which PrintAndReport reads as failure when it is not above 0.
// With selectionOnly set but nothing selected, the whole text is printed. The job name is set here
// as well because PrintAndReport accepts a printer that did not come from Print.
int CMessageBar::PrintTo(QPrinter& printer, bool selectionOnly) const {
    printer.setDocName(CMessagePrinter::kJobName);
    // Puts the origin at the corner of the sheet instead of the printable area.
    printer.setFullPage(true);
    QString text = ShownText();
    if (selectionOnly && HasSelection()) {
        text = m_pText->textCursor().selectedText();
        // selectedText marks line breaks with Unicode separators, unlike toPlainText, so they are
        // turned into line feeds to give both sources the same form.
        text.replace(QChar::ParagraphSeparator, '\n');
        text.replace(QChar::LineSeparator, '\n');
    }
    return CMessagePrinter::Print(printer, Header(), text);
}
