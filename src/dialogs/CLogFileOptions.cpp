/*
 * Builds the activity log page and carries out its two actions, viewing and clearing the file. The
 * choices of what to log live in the shared option values, while path, size and clearing come from
 * the log object. Both actions end by reading the size again. OpenLog is static and takes its log
 * and parent as arguments, so it needs no open page.
 */
#include "CLogFileOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "guikit/CDesktopOpener.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "services/CActivityLog.h"

CLogFileOptions::CLogFileOptions(COptionsPages& values, CActivityLog& log, QWidget* parent)
    : COptionsPage(values, CHelpManual::kOptionsLog, parent), m_log(log) {
    auto* layout = new QVBoxLayout(this);
    m_pEnable = Check("Store results in a log file", values.EnableLog);
    layout->addWidget(m_pEnable);
    m_pGroup = new QGroupBox("What to log", this);
    auto* group = new QVBoxLayout(m_pGroup);
    m_pNewMail = Check("New emails received", values.LogNewMail);
    m_pSpam = Check("Spam Mail not deleted automatically", values.LogSpam);
    m_pUserDelete = Check("Emails deleted by user", values.LogUserDelete);
    m_pAutoDelete = Check("Emails deleted automatically", values.LogAutoDelete);
    for (QCheckBox* box : {m_pNewMail, m_pSpam, m_pUserDelete, m_pAutoDelete}) {
        // The boxes become children of the group, so that disabling the group in ApplyRules greys
        // them all.
        box->setParent(m_pGroup);
        group->addWidget(box);
    }
    layout->addWidget(m_pGroup);

    layout->addWidget(new QLabel("Log Filename:", this));
    m_pPath = new QLabel(Text::FromBytes(log.Path()), this);
    // Plain text keeps a path with characters that look like markup from being shown as rich text.
    m_pPath->setTextFormat(Qt::PlainText);
    m_pPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pPath->setWordWrap(true);
    layout->addWidget(m_pPath);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel("File size: ", this));
    m_pSize = new QLabel(this);
    sizeRow->addWidget(m_pSize);
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    auto* buttons = new QHBoxLayout;
    auto* view = new QPushButton("View Log", this);
    auto* clear = new QPushButton("Clear Log", this);
    for (QPushButton* button : {view, clear}) {
        // Push buttons in a dialog are auto-default in Qt, so Enter could press one of these;
        // turning that off prevents it.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(view, &QPushButton::clicked, this, &CLogFileOptions::ViewLog);
    connect(clear, &QPushButton::clicked, this, &CLogFileOptions::ClearLog);
    RefreshSize();
    ApplyRules();
}

void CLogFileOptions::ApplyRules() {
    // Qt keeps a child disabled while its parent is, so the spam rule can only narrow the group's
    // state: with logging off the spam box stays grey whatever its own rule says.
    const bool on = m_values.LogChoicesEnabled();
    m_pGroup->setEnabled(on);
    // The group's state reaches its boxes; the spam box has its own rule too.
    m_pSpam->setEnabled(m_values.LogSpamEnabled());
}

// The size is read at the moment of the call; a log that grows while the page is open is not
// followed.
void CLogFileOptions::RefreshSize() {
    m_pSize->setText(QString("%1 Bytes").arg(m_log.FileSize()));
}

void CLogFileOptions::ViewLog() {
    OpenLog(m_log, this);
    RefreshSize();
}

void CLogFileOptions::OpenLog(CActivityLog& log, QWidget* parent) {
    // A log that has not been written yet is shown empty, not as an error.
    log.FileSize();
    // The FileSize call above is made for its effect on the file, its result being dropped, so it
    // has to come before the existence test.
    const QString path = Text::FromBytes(log.Path());
    if (!QFileInfo::exists(path)) {
        CMessageBox::Show(parent, QString("Tarnwick could not create the log file %1.").arg(path),
                          CMessageSink::Icon::Warning);
        return;
    }
    // The callback may run after the page is gone. The QPointer then turns null instead of
    // dangling, and the path is captured by value.
    QPointer<QWidget> owner(parent);
    CDesktopOpener::Open(QUrl::fromLocalFile(path), qApp, [owner, path] {
        CMessageBox::Show(owner,
                          QString("Tarnwick could not open the log file %1.\nNo program for "
                                  "text files was found (xdg-open, from the xdg-utils package, "
                                  "starts one); open the file with a text editor instead.")
                              .arg(path),
                          CMessageSink::Icon::Warning);
    });
}

void CLogFileOptions::ClearLog() {
    if (!CMessageBox::Ask(this, "Are you sure you want to clear the log file?",
                          CMessageBox::Buttons::OkCancel))
        return;
    if (!m_log.Clear())
        CMessageBox::Show(this, "The log file cannot be cleared.", CMessageSink::Icon::Warning);
    // Runs after a failed clear too, so the label shows what the file really holds.
    RefreshSize();
}
