#pragma once

#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QList>

class CCommandTable;
class QKeySequenceEdit;
class QLabel;
class QListWidget;

// Customising the toolbar (add, remove, reorder buttons and separators) and
// the keyboard shortcuts of the main window's commands. Nothing changes until
// OK; then Toolbar() and Shortcuts() hold the user's choice.
class CCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    // The commands of one menu, in menu order, under the menu's title.
    struct CCommandGroup {
        QString strTitle;
        QList<int> arrIds;
    };

    // `groups` are the commands offered for the toolbar, by menu; without
    // groups every command of the table is offered under "Commands".
    CCustomizeDlg(const CCommandTable& commands, const QList<int>& toolbar,
                  const QList<CCommandGroup>& groups = {}, QWidget* parent = nullptr);

    QList<int> Toolbar() const;
    const QHash<int, QList<QKeySequence>>& Shortcuts() const { return m_shortcuts; }

    // The toolbar page's operations (the buttons call them).
    void AddSelected();
    void AddSeparator();
    void RemoveSelected();
    void MoveSelected(int delta);
    void ResetToolbar();
    // The keyboard page's: the selected command gets `key` (in addition to its others).
    void AssignKey(const QKeySequence& key);
    void RemoveKeys();
    void ResetKeys();

    QListWidget* CommandList() const { return m_pCommands; }
    QListWidget* ButtonList() const { return m_pButtons; }
    QListWidget* KeyCommandList() const { return m_pKeyCommands; }

private:
    QWidget* BuildToolbarPage(const QList<CCommandGroup>& groups);
    QWidget* BuildKeyboardPage();
    void AddButtonItem(int id, int row);
    void ShowKeys();

    const CCommandTable& m_commands;
    QHash<int, QList<QKeySequence>> m_shortcuts;
    QListWidget* m_pCommands = nullptr;
    QListWidget* m_pButtons = nullptr;
    QListWidget* m_pKeyCommands = nullptr;
    QKeySequenceEdit* m_pKeyEdit = nullptr;
    QLabel* m_pCurrentKeys = nullptr;
};
