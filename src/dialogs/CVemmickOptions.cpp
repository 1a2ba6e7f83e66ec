/*
 * Holds the five option pages in tabs over one shared set of values and stops the user from
 * leaving with a value that fails its check. Changing tabs and pressing OK both validate, and both
 * hand a failure to Refuse, which brings the page at fault back to the front. m_nCurrentTab
 * remembers the page last settled on, because the tab signal names only the new one.
 */
#include "CVemmickOptions.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CDialupOptions.h"
#include "CGeneralOptions.h"
#include "CLogFileOptions.h"
#include "CMailCheckingOptions.h"
#include "CNumberSpin.h"
#include "CViewOptions.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"

CVemmickOptions::CVemmickOptions(COptionsPages& values, CActivityLog& log, CSoundPlayer* player,
                                 QWidget* parent)
    : QDialog(parent), m_values(values) {
    setObjectName("options");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    // Every tab stays in sight; the sheet grows to hold them.
    m_pTabs->setUsesScrollButtons(false);
    m_pGeneral = new CGeneralOptions(values, player, m_pTabs);
    m_pMessages = new CViewOptions(values, m_pTabs);
    m_pConnection = new CDialupOptions(values, m_pTabs);
    m_pSchedule = new CMailCheckingOptions(values, m_pTabs);
    m_pLog = new CLogFileOptions(values, log, m_pTabs);
    // The tabs must be added in the order of the Page enum, since its numbers are used as tab
    // indexes: Schedule is 3, the fourth tab.
    m_pTabs->addTab(m_pGeneral, "General");
    m_pTabs->addTab(m_pMessages, "Messages");
    m_pTabs->addTab(m_pConnection, "Connection");
    m_pTabs->addTab(m_pSchedule, "Schedule");
    m_pTabs->addTab(m_pLog, "Activity Log");
    layout->addWidget(m_pTabs);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVemmickOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CVemmickOptions::reject);
    // The section is looked up at the moment of the click, so the help follows the tab in front.
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { CHelpManual::Open(HelpSection(), this); });
    CHelpManual::BindF1(this, [this] { return HelpSection(); });
    // Connected after the tabs are in place, because adding the first one already emits
    // currentChanged.
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CVemmickOptions::OnTabChanged);
}

QString CVemmickOptions::HelpSection() const {
    auto* page = qobject_cast<COptionsPage*>(m_pTabs->currentWidget());
    return page ? page->HelpSection() : QString(CHelpManual::kContents);
}

// The tab has already changed when this runs. Going from Messages (1) to Schedule (3),
// m_nCurrentTab is still 1, so the limit is checked and a failure leads back to 1. Going from
// General to Connection checks nothing.
void CVemmickOptions::OnTabChanged(int index) {
    // The size limit is checked when its page is left, as on OK.
    if (m_nCurrentTab == Messages && index != Messages) {
        const std::string message = m_values.ValidateMessages();
        if (!message.empty()) {
            Refuse(Messages, message);
            return;
        }
    }
    m_nCurrentTab = index;
}

// The base class closes the sheet only when no message came back; otherwise it stays open at the
// page Validate named.
void CVemmickOptions::accept() {
    int page = -1;
    const std::string message = m_values.Validate(&page);
    if (!message.empty()) {
        Refuse(page, message);
        return;
    }
    QDialog::accept();
}

void CVemmickOptions::Refuse(int page, const std::string& message) {
    {
        // Without the blocker, this switch would run OnTabChanged and could validate again in the
        // middle of a refusal. The page still changes, but m_nCurrentTab has to be set by hand
        // afterwards.
        const QSignalBlocker blocker(m_pTabs);
        m_pTabs->setCurrentIndex(page);
    }
    m_nCurrentTab = page;
    CMessageBox::Show(this, Text::FromBytes(message), CMessageSink::Icon::Warning);
    // Only these two pages have a number to correct; for another page the pointer is null and the
    // focus is left alone.
    CNumberSpin* number = page == Messages   ? m_pMessages->SizeSpin()
                          : page == Schedule ? m_pSchedule->IntervalSpin()
                                             : nullptr;
    if (number) {
        number->setFocus(Qt::OtherFocusReason);
        number->selectAll();
    }
}
