/*
 * Keeps an edit box and a button in one widget: Browse passes the current text to a chooser and
 * writes the answer back through SetText, so a chosen path raises TextChanged just as typing does.
 */
#include "CBrowseEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "guikit/CText.h"
#include "services/CNotifier.h"

CBrowseEdit::CBrowseEdit(const QString& title, const QString& filter, QWidget* parent)
    : QWidget(parent), m_strTitle(title), m_strFilter(filter) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_pEdit = new QLineEdit(this);
    m_pButton = new QToolButton(this);
    m_pButton->setText("...");
    m_pButton->setToolTip(title);
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(m_pButton);
    setFocusProxy(m_pEdit);
    connect(m_pButton, &QToolButton::clicked, this, &CBrowseEdit::Browse);
    connect(m_pEdit, &QLineEdit::textChanged, this, &CBrowseEdit::TextChanged);
}

QString CBrowseEdit::Text() const {
    return m_pEdit->text();
}

void CBrowseEdit::SetText(const QString& text) {
    m_pEdit->setText(text);
}

void CBrowseEdit::Browse() {
    // A command line's chooser starts at its program.
    QString start = Text();
    if (m_bCommandLine) {
        // Before :: the compiler looks up only namespaces and types, so the Text() method does not
        // hide the Text helpers here.
        const std::vector<std::string> words = CNotifier::SplitCommandLine(Text::ToBytes(start));
        start = words.empty() ? QString() : Text::FromBytes(words.front());
    }
    // The replacement chooser is static, so once set it answers for every field.
    const QString chosen = s_chooser
                               ? s_chooser(m_strTitle, start, m_strFilter)
                               : QFileDialog::getOpenFileName(this, m_strTitle, start, m_strFilter);
    // An empty answer is a cancelled chooser and leaves the text as it was.
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    SetText(m_bCommandLine ? Text::FromBytes(CNotifier::QuoteWord(Text::ToBytes(path))) : path);
}
