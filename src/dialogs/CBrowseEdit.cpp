/*
 * Joins a line edit and a "..." button in one row; the text lives in the line edit alone, so
 * typing, SetText and a chosen file are all announced through the same relayed TextChanged.
 */
#include "CBrowseEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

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
    // Focus given to the field as a whole lands in the edit.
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
    const QString chosen =
        s_chooser ? s_chooser(m_strTitle, Text(), m_strFilter)
                  : QFileDialog::getOpenFileName(this, m_strTitle, Text(), m_strFilter);
    // A cancelled chooser leaves the text as it was; a relative answer is made absolute against
    // the current directory.
    if (!chosen.isEmpty())
        SetText(QFileInfo(chosen).absoluteFilePath());
}
