/*
 * Declares an options page that edits the automatic check setting and its interval.
 */
#pragma once

#include "COptionsPage.h"

class CNumberSpin;

// The Schedule page: automatic checks and their interval.
class CMailCheckingOptions : public COptionsPage {
    Q_OBJECT
public:
    explicit CMailCheckingOptions(COptionsPages& values, QWidget* parent = nullptr);
    void ApplyRules() override;

    QCheckBox* AutoBox() const { return m_pAuto; }
    CNumberSpin* IntervalSpin() const { return m_pInterval; }

private:
    QCheckBox* m_pAuto = nullptr;
    CNumberSpin* m_pInterval = nullptr;
    // The interval row, greyed as one by ApplyRules; the widgets belong to the page, not to this
    // list.
    QList<QWidget*> m_arrIntervalControls;
};
