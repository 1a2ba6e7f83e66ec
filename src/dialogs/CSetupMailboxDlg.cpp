#include "CSetupMailboxDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "CAmendMailboxDlg.h"
#include "CDialogArt.h"
#include "check/CMailWatcher.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "records/CPopAccounts.h"

CSetupMailboxDlg::CSetupMailboxDlg(CMailWatcher& watcher, QWidget* parent)
    : QDialog(parent), m_watcher(watcher), m_setup(watcher) {
    setObjectName("setupMailbox");
    setWindowTitle("Setup Mailbox");
    // Kept as a function so that SetAmend can put another in its place. Its result matters to
    // OnNew alone.
    m_amend = [this](int index) { return CAmendMailboxDlg::AmendAccount(m_watcher, index, this); };

    auto* grid = new QGridLayout(this);
    auto* label = new QLabel("&Account name", this);
    m_pList = new QListWidget(this);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    label->setBuddy(m_pList);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_pList, 1, 0, 2, 1);

    auto* group = new QGroupBox("Options", this);
    auto* column = new QVBoxLayout(group);
    m_pNew = new QPushButton("&New", group);
    m_pModify = new QPushButton("&Modify", group);
    m_pCopy = new QPushButton("&Copy", group);
    m_pDelete = new QPushButton("&Delete", group);
    for (QPushButton* button : {m_pNew, m_pModify, m_pCopy, m_pDelete}) {
        // Otherwise Enter would press whichever of these buttons has the focus, Delete for one;
        // now it goes to the dialog's default button.
        button->setAutoDefault(false);
        column->addWidget(button);
    }
    auto* moves = new QHBoxLayout;
    m_pUp = new QToolButton(group);
    m_pUp->setIcon(CDialogArt::UpIcon());
    m_pUp->setToolTip("Move the mailbox up");
    m_pDown = new QToolButton(group);
    m_pDown->setIcon(CDialogArt::DownIcon());
    m_pDown->setToolTip("Move the mailbox down");
    for (QToolButton* button : {m_pUp, m_pDown}) {
        button->setIconSize(QSize(24, 24));
        moves->addWidget(button);
    }
    column->addLayout(moves);
    column->addStretch(1);
    grid->addWidget(group, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    grid->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSetupMailboxDlg::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { CHelpManual::Open(CHelpManual::kSetupMailbox, this); });
    CHelpManual::BindF1(this, [] { return QString(CHelpManual::kSetupMailbox); });

    connect(m_pNew, &QPushButton::clicked, this, &CSetupMailboxDlg::OnNew);
    connect(m_pModify, &QPushButton::clicked, this, &CSetupMailboxDlg::OnModify);
    connect(m_pCopy, &QPushButton::clicked, this, &CSetupMailboxDlg::OnCopy);
    connect(m_pDelete, &QPushButton::clicked, this, &CSetupMailboxDlg::OnDelete);
    connect(m_pUp, &QToolButton::clicked, this, &CSetupMailboxDlg::OnMoveUp);
    connect(m_pDown, &QToolButton::clicked, this, &CSetupMailboxDlg::OnMoveDown);
    connect(m_pList, &QListWidget::currentRowChanged, this, &CSetupMailboxDlg::ApplyButtonRule);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CSetupMailboxDlg::OnModify);

    Fill();
    resize(440, 300);
}

// QDialog sends both Escape and the window's close button here, so exec() returns Accepted either
// way.
void CSetupMailboxDlg::reject() {
    // Every change is already made: closing is the same as OK.
    accept();
}

int CSetupMailboxDlg::Selected() const {
    return m_pList->currentRow();
}

void CSetupMailboxDlg::Fill(int row) {
    // Clearing and refilling move the current row, and each move would run ApplyButtonRule on a
    // half-filled list. Signals stay blocked until Fill returns, which is why the rule is called
    // directly at the end.
    const QSignalBlocker blocker(m_pList);
    m_pList->clear();
    for (const std::string& name : m_setup.Names())
        m_pList->addItem(Text::FromBytes(name));
    // Row 5 in a list of three falls back to row 0. An empty list has no current row: Selected
    // then gives -1, and that is what Buttons receives.
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(row >= 0 && row < m_pList->count() ? row : 0);
    ApplyButtonRule();
}

void CSetupMailboxDlg::ApplyButtonRule() {
    const CMailboxSetup::CButtons buttons = m_setup.Buttons(Selected());
    m_pNew->setEnabled(buttons.bNew);
    m_pModify->setEnabled(buttons.bModify);
    m_pCopy->setEnabled(buttons.bCopy);
    m_pDelete->setEnabled(buttons.bDelete);
    m_pUp->setEnabled(buttons.bUp);
    m_pDown->setEnabled(buttons.bDown);
}

void CSetupMailboxDlg::OnNew() {
    const int index = m_setup.New();
    if (index < 0)
        return;
    // The new account already has its index before the user amends it, so leaving without OK must
    // remove it again.
    if (!m_amend(index))
        m_watcher.RemoveAccount(index);
    Fill();
}

void CSetupMailboxDlg::OnModify() {
    const int index = Selected();
    if (index < 0)
        return;
    // The result is not needed: a cancelled change leaves the account in the list. The refill
    // picks up a changed name and moves the selection to the first row.
    m_amend(index);
    Fill();
}

void CSetupMailboxDlg::OnCopy() {
    // Without a selection this passes -1. A negative result means there is no copy to show, and
    // the list stays as it is; otherwise the copy becomes the selected row.
    const int index = m_setup.Copy(Selected());
    if (index < 0)
        return;
    Fill(index);
}

void CSetupMailboxDlg::OnDelete() {
    const int index = Selected();
    if (index < 0)
        return;
    std::string refused = m_setup.DeleteRefusal();
    if (refused.empty()) {
        // The password and the records go with the mailbox: one click must
        // not do that, nor a stray Enter (No is the default).
        const std::string name = m_watcher.AccountAt(index)->GetAccountName();
        if (!CMessageBox::Ask(this, Text::FromBytes(CMailboxSetup::DeleteQuestion(name)),
                              CMessageBox::Buttons::YesNo, true))
            return;
        refused = m_setup.Delete(index);
    }
    if (!refused.empty())
        CMessageBox::Show(this, Text::FromBytes(refused), CMessageSink::Icon::Warning);
    Fill();
}

void CSetupMailboxDlg::OnMoveUp() {
    // Selecting the row that MoveUp returns lets repeated clicks go on from there; OnMoveDown
    // works the same way.
    Fill(m_setup.MoveUp(Selected()));
}

void CSetupMailboxDlg::OnMoveDown() {
    Fill(m_setup.MoveDown(Selected()));
}
