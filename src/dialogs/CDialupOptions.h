#pragma once

#include "COptionsPage.h"

class QComboBox;
class QLabel;

// The Connection page: the local network or a NetworkManager connection
// that the program brings up for a check, and when it does.
class CDialupOptions : public COptionsPage {
    Q_OBJECT
public:
    explicit CDialupOptions(COptionsPages& values, QWidget* parent = nullptr);
    void ApplyRules() override;

    QRadioButton* LanRadio() const { return m_pLan; }
    QRadioButton* DialRadio() const { return m_pDial; }
    QCheckBox* NoDialBox() const { return m_pNoDial; }
    QCheckBox* DialStartupBox() const { return m_pDialStartup; }
    QCheckBox* DropLineBox() const { return m_pDropLine; }
    QCheckBox* NoDropBox() const { return m_pNoDrop; }
    QComboBox* ConnectionList() const { return m_pConnections; }

private:
    QRadioButton* m_pLan = nullptr;
    QRadioButton* m_pDial = nullptr;
    QCheckBox* m_pNoDial = nullptr;
    QCheckBox* m_pDialStartup = nullptr;
    QCheckBox* m_pDropLine = nullptr;
    QCheckBox* m_pNoDrop = nullptr;
    QLabel* m_pListLabel = nullptr;
    QComboBox* m_pConnections = nullptr;
};
