/*
 * Builds check boxes and radio buttons tied by reference to integer members, which must therefore
 * outlive the controls.
 */
#include "COptionsPage.h"

#include <QCheckBox>
#include <QRadioButton>

COptionsPage::COptionsPage(COptionsPages& values, const QString& helpSection, QWidget* parent)
    : QWidget(parent), m_values(values), m_strHelpSection(helpSection) {}

QCheckBox* COptionsPage::Check(const QString& caption, std::int32_t& member) {
    auto* box = new QCheckBox(caption, this);
    box->setChecked(member != 0);
    // setChecked does not raise clicked, so ApplyRules can set a box without writing to the
    // member.
    connect(box, &QCheckBox::clicked, this, [this, &member](bool on) {
        member = on ? 1 : 0;
        ApplyRules();
    });
    return box;
}

QRadioButton* COptionsPage::Radio(const QString& caption, std::int32_t& member,
                                  std::int32_t value) {
    auto* radio = new QRadioButton(caption, this);
    radio->setChecked(member == value);
    connect(radio, &QRadioButton::toggled, this, [this, &member, value](bool on) {
        // Choosing another radio also toggles the old one off; only the one switched on may write.
        if (!on)
            return;
        member = value;
        ApplyRules();
    });
    return radio;
}
