// The main window's connection monitor restart and the user manual.
#include "CMainFrame.h"
#include "check/CMailWatcher.h"
#include "guikit/CCommandIds.h"
#include "guikit/CHelpManual.h"
#include "services/CConnectionMonitor.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"

void CMainFrame::RestartMonitor() {
    if (!m_pMonitor)
        return;
    // Monitor and timer are both stopped first, so repeated calls are harmless and new settings
    // take hold. Unless UseDun is 1 they stay stopped.
    m_pMonitor->StopMonitor();
    m_monitorTimer.stop();
    if (m_pWatcher->Settings().UseDun == 1) {
        m_pMonitor->StartMonitor();
        if (m_options.bTimers)
            m_monitorTimer.start();
    }
}

QString CMainFrame::HelpSection() const {
    // The null test matters: with no active view and no filter view yet, two null pointers would
    // compare equal and pick the filters section.
    if (m_pActiveView && m_pActiveView == m_pFilterView)
        return CHelpManual::kFilters;
    if (m_pActiveView && m_pActiveView == m_pSpamForm)
        return CHelpManual::kSpamSettings;
    return CHelpManual::kEmailList;
}

void CMainFrame::OpenHelp(int id) {
    CHelpManual::Open(id == Cmd::HelpTopics ? QString(CHelpManual::kContents) : HelpSection(),
                      this);
}
