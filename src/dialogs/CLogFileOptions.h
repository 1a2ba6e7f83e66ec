#pragma once

#include "COptionsPage.h"

class CActivityLog;
class QGroupBox;
class QLabel;
class QPushButton;

// The Activity Log page: what the log records, where it is, its size, and
// viewing and clearing it.
class CLogFileOptions : public COptionsPage {
    Q_OBJECT
public:
    CLogFileOptions(COptionsPages& values, CActivityLog& log, QWidget* parent = nullptr);
    void ApplyRules() override;

    QLabel* PathLabel() const { return m_pPath; }
    QLabel* SizeLabel() const { return m_pSize; }
    QCheckBox* EnableBox() const { return m_pEnable; }
    QCheckBox* NewMailBox() const { return m_pNewMail; }
    QCheckBox* SpamBox() const { return m_pSpam; }
    void ViewLog();
    void ClearLog();
    // Opens the log with the desktop's program for text files (creating an
    // empty one first), or tells the user why it cannot be shown.
    static void OpenLog(CActivityLog& log, QWidget* parent);
    void RefreshSize();

private:
    CActivityLog& m_log;
    QCheckBox* m_pEnable = nullptr;
    QGroupBox* m_pGroup = nullptr;
    QCheckBox* m_pNewMail = nullptr;
    QCheckBox* m_pSpam = nullptr;
    QCheckBox* m_pUserDelete = nullptr;
    QCheckBox* m_pAutoDelete = nullptr;
    QLabel* m_pPath = nullptr;
    QLabel* m_pSize = nullptr;
};
