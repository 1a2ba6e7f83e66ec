/*
 * Builds the page for the message list, the tray icon and message downloads on top of the shared
 * option values. Most controls are made by handing Check or Radio the field they stand for; the
 * size limit is filled and copied back by hand. The constructor collects the controls that depend
 * on the download choice, and ApplyRules enables or greys them together.
 */
#include "CViewOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CNumberSpin.h"
#include "guikit/CHelpManual.h"
#include "guikit/CText.h"

CViewOptions::CViewOptions(COptionsPages& values, QWidget* parent)
    : COptionsPage(values, CHelpManual::kOptionsMessages, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* listGroup = new QGroupBox("Email List View", this);
    auto* list = new QVBoxLayout(listGroup);
    list->addWidget(Check("Show Horizontal Gridlines", values.HorizGrid));
    list->addWidget(Check("Show Vertical Gridlines", values.VertGrid));
    m_pAltColors = Check("Alternate Colors", values.AltColors);
    list->addWidget(m_pAltColors);
    layout->addWidget(listGroup);

    // For trays that show the program's own pictures (XEmbed); trays that
    // draw the icon by its name take the theme's colours anyway.
    auto* trayGroup = new QGroupBox("Tray Icon", this);
    auto* tray = new QVBoxLayout(trayGroup);
    m_pMonoTray = Check("Monochrome tray icon", values.MonoTrayIcon);
    tray->addWidget(m_pMonoTray);
    layout->addWidget(trayGroup);

    auto* group = new QGroupBox("Message Options", this);
    auto* grid = new QGridLayout(group);
    m_pQueryBlack = Check("Always query when adding sender to blacklist", values.QueryBlackThis);
    // The grid has four columns: the indent, the choice, the number and its unit. Boxes that are
    // not indented span all four.
    grid->addWidget(m_pQueryBlack, 0, 0, 1, 4);
    grid->addWidget(
        Check("Always confirm after adding sender to blacklist", values.ConfirmBlackThis), 1, 0, 1,
        4);
    grid->addWidget(
        Check("Always query when adding sender to Friends list", values.QueryFriendThis), 2, 0, 1,
        4);
    grid->addWidget(
        Check("Always confirm after adding sender to Friends list", values.ConfirmFriendThis), 3, 0,
        1, 4);
    m_pDownloadAlways = Check("Always download messages", values.DownloadAlways);
    grid->addWidget(m_pDownloadAlways, 4, 0, 1, 4);
    // The label ends in a space because row 5 reads as one sentence: this text, the number, then
    // "kilobytes".
    QCheckBox* abort = Check("Don't download if larger than ", values.AbortOnSize);
    m_pSize = new CNumberSpin(COptionsPages::kMinAbortLimit, COptionsPages::kMaxAbortLimit, group);
    m_pSize->SetText(QString::fromStdString(values.AbortLimit));
    auto* kilobytes = new QLabel("kilobytes", group);
    // Both buttons share DisplayType, which tells them apart by 0 for the full message and 1 for
    // the body only.
    QRadioButton* full = Radio("Download full message (including header)", values.DisplayType, 0);
    QRadioButton* body = Radio("Download message body only", values.DisplayType, 1);
    grid->addWidget(abort, 5, 1);
    grid->addWidget(m_pSize, 5, 2);
    grid->addWidget(kilobytes, 5, 3);
    grid->addWidget(full, 6, 1, 1, 3);
    grid->addWidget(body, 7, 1, 1, 3);
    grid->addWidget(Check("Always display the message", values.DisplayAlways), 8, 0, 1, 4);
    // The download choices sit one step in under "Always download messages".
    grid->setColumnMinimumWidth(0, 20);
    // The last column takes the spare width, so the number stays close to the text before it.
    grid->setColumnStretch(3, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    // The list must be filled before ApplyRules runs, or nothing would be greyed at the start. The
    // unit label is in it so that the whole row changes together.
    m_arrDownloadControls = {abort, m_pSize, kilobytes, full, body};
    // Connected after SetText, so filling the field does not write back. The text is copied
    // unchecked; the sheet validates it when the page is left or OK is pressed.
    connect(m_pSize, &CNumberSpin::Edited, this,
            [this] { m_values.AbortLimit = Text::ToBytes(m_pSize->Text()); });
    ApplyRules();
}

// Sets the state afresh from the values on each call, so it can be repeated in any order with
// other changes.
void CViewOptions::ApplyRules() {
    for (QWidget* widget : m_arrDownloadControls)
        widget->setEnabled(m_values.DownloadControlsEnabled());
}
