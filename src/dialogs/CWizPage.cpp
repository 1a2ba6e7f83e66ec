/*
 * Stacks texts, controls and layouts in one column in the order they are added, and leaves the
 * permission to move on to an optional callback.
 */
#include "CWizPage.h"

#include <QLabel>
#include <QVBoxLayout>

CWizPage::CWizPage(const QString& caption, QWidget* parent)
    : QWizardPage(parent), m_strCaption(caption) {
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setSpacing(10);
}

QLabel* CWizPage::AddText(const QString& text, bool bold) {
    auto* label = new QLabel(text, this);
    // Keeps a text with markup characters from being detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    m_pLayout->addWidget(label);
    return label;
}

void CWizPage::AddWidget(QWidget* widget) {
    m_pLayout->addWidget(widget);
}

void CWizPage::AddLayout(QLayout* layout) {
    m_pLayout->addLayout(layout);
}

void CWizPage::AddStretch() {
    m_pLayout->addStretch(1);
}

bool CWizPage::validatePage() {
    // A page without a check lets Next through; calling an empty std::function would throw.
    return !m_check || m_check();
}
