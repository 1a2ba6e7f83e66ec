#pragma once

#include <QWidget>

#include <cstdint>

#include "forms/COptionsPages.h"

class QCheckBox;
class QRadioButton;

// The common part of the Options sheet's pages: every control writes its
// value into the shared page values as soon as it changes, and then the
// page applies its enabling rules again.
class COptionsPage : public QWidget {
    Q_OBJECT
public:
    COptionsPage(COptionsPages& values, const QString& helpSection, QWidget* parent = nullptr);

    const QString& HelpSection() const { return m_strHelpSection; }
    // Enables and disables the page's controls from the values.
    virtual void ApplyRules() = 0;

protected:
    // A check box showing `member` (0 or 1) and writing it back when clicked.
    QCheckBox* Check(const QString& caption, std::int32_t& member);
    // A radio button that sets `member` to `value` when chosen.
    QRadioButton* Radio(const QString& caption, std::int32_t& member, std::int32_t value);

    COptionsPages& m_values;

private:
    QString m_strHelpSection;
};
