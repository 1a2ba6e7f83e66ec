#pragma once

#include <string>

#include <QDialog>

#include "forms/COptionsPages.h"

class CActivityLog;
class CDialupOptions;
class CGeneralOptions;
class CLogFileOptions;
class CMailCheckingOptions;
class CSoundPlayer;
class CViewOptions;
class COptionsPage;
class QTabWidget;

// The Options sheet: five pages (General, Messages, Connection, Schedule,
// Activity Log) over one set of page values that the caller fills from the
// settings. OK checks the two numbers and keeps the sheet open on a range
// message; only the caller writes the values back after Accepted.
class CVemmickOptions : public QDialog {
    Q_OBJECT
public:
    enum Page { General = 0, Messages = 1, Connection = 2, Schedule = 3, ActivityLog = 4 };

    CVemmickOptions(COptionsPages& values, CActivityLog& log, CSoundPlayer* player,
                    QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_pTabs; }
    CGeneralOptions* GeneralPage() const { return m_pGeneral; }
    CViewOptions* MessagesPage() const { return m_pMessages; }
    CDialupOptions* ConnectionPage() const { return m_pConnection; }
    CMailCheckingOptions* SchedulePage() const { return m_pSchedule; }
    CLogFileOptions* LogPage() const { return m_pLog; }
    QString HelpSection() const;

    void accept() override;

private:
    void OnTabChanged(int index);
    // Shows the page and the message; the page's number gets the cursor,
    // its text selected.
    void Refuse(int page, const std::string& message);

    COptionsPages& m_values;
    QTabWidget* m_pTabs = nullptr;
    CGeneralOptions* m_pGeneral = nullptr;
    CViewOptions* m_pMessages = nullptr;
    CDialupOptions* m_pConnection = nullptr;
    CMailCheckingOptions* m_pSchedule = nullptr;
    CLogFileOptions* m_pLog = nullptr;
    int m_nCurrentTab = 0;
};
