/*
 * Runs one message header through the spam filter as a trial and shows the verdict, the reason and
 * what decided it. SetMessage keeps the header's own bytes beside the text it shows, and RunTest
 * looks at the box's modified flag to choose between the two. Each run with a readable size
 * replaces m_result and the three result labels. The engine is held by reference, so it must
 * outlive the dialog.
 */
#include "CTestMessageDlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "filter/CFilterEngine.h"
#include "forms/CSpamSettingsForm.h"
#include "guikit/CHelpManual.h"
#include "guikit/CText.h"
#include "pop3/CRawMessage.h"

namespace {

// Plain text is set because a QLabel otherwise guesses the format, and a value that looks like
// HTML would be drawn as markup.
QLabel* ResultLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CTestMessageDlg::CTestMessageDlg(const CFilterEngine& engine, QWidget* parent)
    : QDialog(parent), m_engine(engine) {
    setObjectName("testMessageDialog");
    setWindowTitle("Test a Message");
    m_pSource = new QLabel("Paste the header of a message below, as the server sends it.", this);
    m_pSource->setWordWrap(true);
    m_pSource->setTextFormat(Qt::PlainText);
    m_pHeader = new QPlainTextEdit(this);
    m_pHeader->setObjectName("header");
    m_pHeader->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pHeader->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pHeader->setPlaceholderText("From: someone@example.com\nTo: you@example.org\nSubject: ...");
    m_pHeader->setMinimumSize(480, 180);
    m_pSize = new QLineEdit(this);
    m_pSize->setObjectName("size");
    m_pSize->setMaximumWidth(120);
    m_pVerdict = ResultLabel(this, "verdict");
    QFont bold = m_pVerdict->font();
    bold.setBold(true);
    m_pVerdict->setFont(bold);
    m_pReason = ResultLabel(this, "reason");
    m_pDecidedBy = ResultLabel(this, "decidedBy");

    auto* form = new QFormLayout;
    // A row label given as text makes its field the label's buddy, so the "&" lets Alt+S move the
    // cursor to the size.
    form->addRow("&Size in bytes:", m_pSize);
    form->addRow("Verdict:", m_pVerdict);
    form->addRow("Reason:", m_pReason);
    form->addRow("Decided by:", m_pDecidedBy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* test = buttons->addButton("&Test", QDialogButtonBox::ActionRole);
    test->setObjectName("testButton");
    // As the default button, it also runs when Enter is pressed in the size field; in the header
    // box Enter still starts a new line.
    test->setDefault(true);
    // The action role neither accepts nor rejects the dialog, so it stays open and the test can be
    // run again after an edit. The signal ignores RunTest's return value; the labels carry the
    // outcome.
    connect(test, &QPushButton::clicked, this, &CTestMessageDlg::RunTest);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    CHelpManual::BindF1(this, [] { return QString(CHelpManual::kSpamSettings); });
    auto* note = new QLabel("A dry run: hit counts, the rule files and the message stay as they "
                            "are.",
                            this);
    note->setWordWrap(true);
    note->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSource);
    layout->addWidget(m_pHeader, 1);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // A starting size, so that a pasted header can be tested without typing one first.
    m_pSize->setText("5000");
}

void CTestMessageDlg::SetMessage(const std::string& header, std::uint32_t size,
                                 const QString& source) {
    // The exact bytes are kept because the box cannot give them back: its text is decoded and has
    // its line ends changed.
    m_strHeader = header;
    QString text = Text::FromBytes(header);
    text.replace("\r\n", "\n");
    m_pHeader->setPlainText(text);
    // This has to follow setPlainText: the clear flag tells RunTest that the box still shows the
    // stored header. An edit by the user sets it, and the box's text is then used instead.
    m_pHeader->document()->setModified(false);
    m_pSize->setText(QString::number(size));
    m_pSource->setText(source);
}

// The size is checked first. When it cannot be read, the verdict and decider are blanked so that
// an earlier run's answer does not stand beside the error, while m_result keeps that earlier run.
bool CTestMessageDlg::RunTest() {
    const std::optional<std::uint32_t> size =
        CSpamSettingsForm::ParseSize(Text::ToBytes(m_pSize->text()));
    if (!size) {
        m_pVerdict->setText("");
        m_pReason->setText("The size must be a whole number of bytes from 0 to 4294967295.");
        m_pDecidedBy->setText("");
        return false;
    }
    // An untouched header goes in byte for byte; a typed one as UTF-8.
    const std::string bytes = m_pHeader->document()->isModified() || m_strHeader.empty()
                                  ? Text::ToBytes(m_pHeader->toPlainText())
                                  : m_strHeader;
    // The end of the header is looked for as CRLF pairs. "Subject: x" followed by one CRLF gets
    // one more, "Subject: x" with no line end gets two, and a text that already has an empty line
    // stays as it is.
    std::string text = CSpamDryRun::ServerText(bytes);
    // The header ends at its empty line; one is added when the paste has none.
    if (text.find("\r\n\r\n") == std::string::npos)
        text +=
            text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0 ? "\r\n" : "\r\n\r\n";
    CRawMessage message;
    message.SetText(std::move(text));
    // The size is passed beside the message and not measured from it, since the box may hold just
    // a header.
    m_result = CSpamDryRun::Run(m_engine, message, *size);
    m_pVerdict->setText(QString::fromStdString(m_result.strVerdict));
    QPalette palette = m_pVerdict->palette();
    // Indexed by the verdict number: 0 green, 1 amber, 2 red. The range test below keeps any other
    // number from reading past the array and gives it the first colour.
    const QColor colours[] = {QColor(27, 122, 39), QColor(176, 112, 0), QColor(190, 20, 20)};
    palette.setColor(
        QPalette::WindowText,
        colours[m_result.nVerdict >= 0 && m_result.nVerdict < 3 ? m_result.nVerdict : 0]);
    m_pVerdict->setPalette(palette);
    m_pReason->setText(m_result.strReason.empty() ? QString("-")
                                                  : Text::FromBytes(m_result.strReason));
    m_pDecidedBy->setText(Text::FromBytes(m_result.strDecidedBy));
    return true;
}
