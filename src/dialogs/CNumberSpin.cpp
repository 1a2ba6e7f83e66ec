#include "CNumberSpin.h"

#include <QLineEdit>

#include "forms/COptionsPages.h"
#include "guikit/CText.h"

CNumberSpin::CNumberSpin(int lower, int upper, QWidget* parent)
    : QAbstractSpinBox(parent), m_nLower(lower), m_nUpper(upper) {
    setWrapping(true);
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    // Room for five digits besides the arrows, whatever the style.
    setMinimumWidth(fontMetrics().horizontalAdvance("000000") + 36);
    setMaximumWidth(fontMetrics().horizontalAdvance("000000") + 60);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CNumberSpin::Edited);
}

QString CNumberSpin::Text() const {
    return lineEdit()->text();
}

void CNumberSpin::SetText(const QString& text) {
    lineEdit()->setText(text);
}

// SpinStep works out the next number from the raw text and the range. setText raises no
// textEdited, so Edited is emitted here by hand.
void CNumberSpin::stepBy(int steps) {
    const int next = COptionsPages::SpinStep(Text::ToBytes(Text()), steps, m_nLower, m_nUpper);
    SetText(QString::number(next));
    emit Edited();
}

// Empty text passes, as the loop finds nothing to refuse.
QValidator::State CNumberSpin::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (c < '0' || c > '9')
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CNumberSpin::stepEnabled() const {
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}
