/*
 * Builds the page for automatic checking: one box and the interval in minutes. Edits go straight
 * to the shared values and raise a flag that the schedule changed. ApplyRules enables the interval
 * row by the values' own rule.
 */
#include "CMailCheckingOptions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CNumberSpin.h"
#include "guikit/CHelpManual.h"
#include "guikit/CText.h"

CMailCheckingOptions::CMailCheckingOptions(COptionsPages& values, QWidget* parent)
    : COptionsPage(values, CHelpManual::kOptionsSchedule, parent) {
    auto* layout = new QVBoxLayout(this);
    m_pAuto = Check("Check Email Automatically", values.CheckAuto);
    layout->addWidget(m_pAuto);
    auto* row = new QHBoxLayout;
    auto* every = new QLabel("Check mailboxes every", this);
    m_pInterval =
        new CNumberSpin(COptionsPages::kMinInterval, COptionsPages::kMaxIntervalSpin, this);
    // Filled in before Edited is connected, so that showing the stored interval does not count as
    // an edit.
    m_pInterval->SetText(QString::fromStdString(values.CheckInterval));
    every->setBuddy(m_pInterval);
    auto* minutes = new QLabel("minutes", this);
    row->addSpacing(20);
    row->addWidget(every);
    row->addWidget(m_pInterval);
    row->addWidget(minutes);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    m_arrIntervalControls = {every, m_pInterval, minutes};
    // Opening the page leaves the flag clear; a click or an edit sets it.
    values.m_bScheduleChanged = false;
    connect(m_pAuto, &QCheckBox::clicked, this, [this] { m_values.m_bScheduleChanged = true; });
    connect(m_pInterval, &CNumberSpin::Edited, this, [this] {
        // The text is stored as typed, with no range check at this point.
        m_values.CheckInterval = Text::ToBytes(m_pInterval->Text());
        m_values.m_bScheduleChanged = true;
    });
    ApplyRules();
}

// The label, the field and the unit are switched together, so the row greys as one.
void CMailCheckingOptions::ApplyRules() {
    for (QWidget* widget : m_arrIntervalControls)
        widget->setEnabled(m_values.IntervalEnabled());
}
