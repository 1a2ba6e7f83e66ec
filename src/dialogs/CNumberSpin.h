#pragma once

#include <QAbstractSpinBox>

// A number field with spin arrows that takes digits only and holds what is
// typed, also beyond the arrows' range, so that the page's range check can
// refuse it with its message. The arrows run from the lower to the upper
// end and wrap around at both ends.
class CNumberSpin : public QAbstractSpinBox {
    Q_OBJECT
public:
    CNumberSpin(int lower, int upper, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void Edited();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_nLower;
    int m_nUpper;
};
