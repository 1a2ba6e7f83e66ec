#pragma once

#include <QHash>
#include <QObject>

#include "guikit/CCommandTarget.h"

class CCommandTable;
class QAction;
class CMainFrame;

// The main window's commands, one QAction each, built from the command table
// and owned here; the menus, the toolbar and the keyboard share them, and a
// context menu's item stands in for one (BindItem). Each action's triggered
// signal runs its command, which goes to the first that takes it: the control of the focused
// docking bar, the active view, the mail views, the focused control's Edit commands, and last the
// window's own commands. Whether a command can be chosen, and its check mark,
// are asked in the same order and written to its action (UpdateCommandUI).
// The ids are the keys of the command table and of saved toolbar layouts.
class CCommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CCommandRouter(CMainFrame& frame);

    CCommandTable& Commands() { return *m_pTable; }
    // Makes item, a menu entry with its own text, stand for the command's
    // action: choosing it runs the command, and Refresh gives it the
    // command's present state.
    void BindItem(QAction* item, int id);
    // Writes the command's present state to the item bound to it.
    void Refresh(QAction* item) const;

    // Runs a command when it is enabled; a command that runs out of memory
    // ends here, not the program.
    void OnCommand(int id);
    CCommandState QueryCommand(int id) const;
    // Applies the enabling and check-mark rules to every action.
    void UpdateCommandUI();
    // Commands whose dialog must not open while a check runs: its modal
    // loop would run inside the check's message pump and hold the check
    // until it closed. They are disabled until the check has finished.
    bool WaitsForCheck(int id) const;

private:
    void Dispatch(int id);
    const CCommandTarget* FocusedTarget() const;
    // Disabled, and saying so, while a check runs (WaitsForCheck).
    CCommandState QueryWaitingForCheck(int id) const;
    // The first in the router's order that takes the command, with the
    // command's state written to state; null when nobody handles it.
    const CCommandHandler* Taker(int id, CCommandState& state) const;
    // The Edit commands go to the focused text or list control, by its own slots.
    static CCommandState EditCommandState(int id);
    static void RunEditCommand(int id);

    CMainFrame& m_frame;
    CCommandTable* m_pTable = nullptr;
    QHash<int, CCommandHandler> m_editHandlers;
};
