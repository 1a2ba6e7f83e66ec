#pragma once

#include <QDialog>

#include <functional>

#include "forms/CMailboxSetup.h"

class CMailWatcher;
class QListWidget;
class QPushButton;
class QToolButton;

// Setup Mailbox: the mailbox list in check order with New, Modify, Copy,
// Delete and the moves. Every action changes the account list at once;
// there is no Cancel, and closing the window counts as OK. Delete asks
// first, naming the mailbox. The main window opens it only while no check
// runs, and starts none while it is open.
class CSetupMailboxDlg : public QDialog {
    Q_OBJECT
public:
    // How New and Modify amend an account (tests answer without a dialog);
    // true when the user left it with OK.
    using Amend = std::function<bool(int index)>;

    CSetupMailboxDlg(CMailWatcher& watcher, QWidget* parent = nullptr);
    void SetAmend(Amend amend) { m_amend = std::move(amend); }

    void OnNew();
    void OnModify();
    void OnCopy();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();

    QListWidget* List() const { return m_pList; }
    QPushButton* NewButton() const { return m_pNew; }
    QPushButton* ModifyButton() const { return m_pModify; }
    QPushButton* CopyButton() const { return m_pCopy; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

    void reject() override;

private:
    // Fills the list and selects `row` (the first row when out of range).
    void Fill(int row = 0);
    void ApplyButtonRule();
    int Selected() const;

    CMailWatcher& m_watcher;
    CMailboxSetup m_setup;
    Amend m_amend;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pNew = nullptr;
    QPushButton* m_pModify = nullptr;
    QPushButton* m_pCopy = nullptr;
    QPushButton* m_pDelete = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
};
