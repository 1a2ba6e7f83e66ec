/*
 * Lays out the connection choices and ties them to the shared options values. The radio buttons
 * and check boxes are created together with the value they stand for, while the list reports its
 * choice through ChooseConnection. ApplyRules then asks the values which controls are enabled.
 */
#include "CDialupOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "guikit/CHelpManual.h"
#include "guikit/CText.h"

CDialupOptions::CDialupOptions(COptionsPages& values, QWidget* parent)
    : COptionsPage(values, CHelpManual::kOptionsConnection, parent) {
    auto* grid = new QGridLayout(this);
    m_pLan = Radio("Connect using LAN", values.UseDun, 0);
    m_pDial = Radio("Connect using a NetworkManager connection", values.UseDun, 1);
    grid->addWidget(m_pLan, 0, 0, 1, 3);
    grid->addWidget(m_pDial, 1, 0, 1, 3);
    m_pNoDial = Check("Never dial (only check for mail if connected)", values.NoDial);
    m_pDialStartup = Check("Dial for startup mail check only", values.DialStartup);
    m_pDropLine = Check("Disconnect modem when finished", values.DropLine);
    m_pNoDrop = Check("Stay connected if there is new mail", values.NoDropIfMail);
    grid->addWidget(m_pNoDial, 2, 1, 1, 2);
    grid->addWidget(m_pDialStartup, 3, 2);
    grid->addWidget(m_pDropLine, 4, 1, 1, 2);
    grid->addWidget(m_pNoDrop, 5, 1, 1, 2);
    m_pListLabel = new QLabel("Specify Internet Connection:", this);
    m_pConnections = new QComboBox(this);
    // Rows are added in the order of Connections(), because ChosenConnection and ChooseConnection
    // exchange plain row numbers with the list.
    for (const std::string& name : values.Connections())
        m_pConnections->addItem(Text::FromBytes(name));
    m_pConnections->setCurrentIndex(values.ChosenConnection());
    m_pListLabel->setBuddy(m_pConnections);
    grid->addWidget(m_pListLabel, 6, 1, 1, 2);
    grid->addWidget(m_pConnections, 7, 1, 1, 2);
    // Two narrow columns make the indents: the radio buttons start in column 0, the dial options
    // in column 1 and the startup option in column 2.
    grid->setColumnMinimumWidth(0, 20);
    grid->setColumnMinimumWidth(1, 20);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(8, 1);
    // The activated signal comes only from a choice by the user, so setting the current row in
    // code does not write back to the values.
    connect(m_pConnections, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_values.ChooseConnection(index); });
    if (values.m_bDialerMissing)
        m_pDial->setToolTip("NetworkManager (nmcli) is not installed.");
    // Needs all the controls to exist, so it comes last.
    ApplyRules();
}

void CDialupOptions::ApplyRules() {
    m_pDial->setEnabled(m_values.DialRadioEnabled());
    const bool dial = m_values.DialOptionsEnabled();
    // The casts give the list one element type, which the loop needs for controls of different
    // classes.
    for (QWidget* widget : {static_cast<QWidget*>(m_pNoDial), static_cast<QWidget*>(m_pDropLine),
                            static_cast<QWidget*>(m_pNoDrop), static_cast<QWidget*>(m_pListLabel),
                            static_cast<QWidget*>(m_pConnections)})
        widget->setEnabled(dial);
    // The startup option has a rule of its own and is therefore not in the loop above.
    m_pDialStartup->setEnabled(m_values.DialStartupEnabled());
}
