/*
 * Finds who handles a command id and keeps the actions' looks in step with that answer. A
 * triggered action goes through OnCommand to Dispatch, which asks Taker for the state and the
 * handler at that moment, runs the handler and then refreshes the actions. QueryCommand asks Taker
 * the same question without running anything, so what is shown and what is run follow one rule. A
 * command that must wait for a running check never reaches Taker.
 */
#include "CCommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>

#include "CMailViewsController.h"
#include "CMainFrame.h"
#include "CMainFrameHost.h"
#include "check/CMailWatcher.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "records/CMemoryGuard.h"

namespace {

const char* EditSlot(int id) {
    switch (id) {
    case Cmd::Cut:
        return "cut";
    case Cmd::Copy:
        return "copy";
    case Cmd::Paste:
        return "paste";
    case Cmd::SelectAll:
        return "selectAll";
    case Cmd::Undo:
        return "undo";
    case Cmd::Redo:
        return "redo";
    default:
        return nullptr;
    }
}

// A widget with no readOnly property gives an invalid variant and counts as writable.
bool IsReadOnly(const QWidget* widget) {
    const QVariant readOnly = widget->property("readOnly");
    return readOnly.isValid() && readOnly.toBool();
}

} // namespace

CCommandRouter::CCommandRouter(CMainFrame& frame)
    : QObject(&frame), m_frame(frame), m_pTable(new CCommandTable(this)) {
    for (int id : m_pTable->Ids())
        connect(m_pTable->Action(id), &QAction::triggered, this, [this, id] { OnCommand(id); });
    // Filled only here, so the pointers Taker hands out into this hash stay good for the router's
    // life.
    for (int id : {Cmd::Cut, Cmd::Copy, Cmd::Paste, Cmd::SelectAll, Cmd::Undo, Cmd::Redo})
        m_editHandlers.insert(id, {{}, [id] { RunEditCommand(id); }});
}

void CCommandRouter::BindItem(QAction* item, int id) {
    // The item keeps the command's key, as the table's actions do.
    item->setData(id);
    connect(item, &QAction::triggered, this, [this, id] { OnCommand(id); });
}

void CCommandRouter::Refresh(QAction* item) const {
    // An item without data, such as a separator, is left as it is; without this test its id would
    // read as 0.
    if (!item->data().isValid())
        return;
    const CCommandState state = QueryCommand(item->data().toInt());
    item->setEnabled(state.bEnabled);
    // Checkable goes before checked, because only a checkable action can be checked. setChecked
    // emits toggled, not triggered, so writing the mark does not run the command.
    item->setCheckable(state.bCheckable);
    item->setChecked(state.bChecked);
}

const CCommandTarget* CCommandRouter::FocusedTarget() const {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* dock : {static_cast<QWidget*>(m_frame.WorkspaceDock()),
                          static_cast<QWidget*>(m_frame.MessageDock())}) {
        if (!focus || !dock || !dock->isAncestorOf(focus))
            continue;
        // Climbs from the focused control towards the dock, so the innermost target wins; the dock
        // itself is not asked.
        for (QWidget* widget = focus; widget && widget != dock; widget = widget->parentWidget())
            if (auto* target = dynamic_cast<CCommandTarget*>(widget))
                return target;
    }
    return nullptr;
}

const CCommandHandler* CCommandRouter::Taker(int id, CCommandState& state) const {
    const CCommandTarget* targets[] = {FocusedTarget(),
                                       dynamic_cast<const CCommandTarget*>(m_frame.ActiveView()),
                                       &m_frame.MailViews()};
    for (const CCommandTarget* target : targets)
        if (target && target->Takes(id, state))
            return target->Handler(id);
    // The six Edit commands end here even when the focus has no matching slot: they come back
    // disabled, with a handler, and the window is not asked.
    if (EditSlot(id)) {
        state = EditCommandState(id);
        return &*m_editHandlers.constFind(id);
    }
    switch (id) {
    // Their handlers belong to the views and dialogs that own them; until one
    // takes the command it cannot be chosen.
    case Cmd::NewFilter:
    case Cmd::DeleteFilter:
    case Cmd::ModifyFilter:
    case Cmd::MoveFilterUp:
    case Cmd::MoveFilterDown:
    case Cmd::TestMessage:
        state.bEnabled = false;
        return nullptr;
    default:
        break;
    }
    // A command nobody handles stays enabled and does nothing.
    const CCommandTarget& window = m_frame;
    return window.Takes(id, state) ? window.Handler(id) : nullptr;
}

void CCommandRouter::OnCommand(int id) {
    CMemoryGuard::Run(m_frame.Host(), [this, id] { Dispatch(id); });
}

void CCommandRouter::Dispatch(int id) {
    // The action may still show a state from before the check began, so both answers are taken
    // afresh before anything runs.
    if (QueryWaitingForCheck(id).bWaitsForCheck)
        return;
    CCommandState state;
    const CCommandHandler* handler = Taker(id, state);
    if (!state.bEnabled)
        return;
    if (handler)
        handler->Run();
    UpdateCommandUI();
}

bool CCommandRouter::WaitsForCheck(int id) const {
    const CSettings& settings = m_frame.Watcher().Settings();
    switch (id) {
    case Cmd::Options:
    case Cmd::NewMailboxWizard:
    case Cmd::SetupMailbox:
    case Cmd::CustomizeDialog:
    case Cmd::About:
    case Cmd::TestMessage:
    case Cmd::TrustCertificate:
    case Cmd::SignIn:
    case Cmd::NewFilter:
    case Cmd::ModifyFilter:
    case Cmd::SaveMessage:
    case Cmd::PrintMessage:
    // It empties the records the check is working on.
    case Cmd::ClearAndRecheck:
        return true;
    // Only their question and confirmation are dialogs.
    case Cmd::AddToFriends:
        // With NoQueryFriendThis 1 and NoConfirmFriendThis 0 a dialog would still open, so the
        // command waits; with both non-zero it may run during a check.
        return settings.NoQueryFriendThis == 0 || settings.NoConfirmFriendThis == 0;
    case Cmd::AddToBlacklist:
        return settings.NoQueryBlackThis == 0 || settings.NoConfirmBlackThis == 0;
    default:
        return false;
    }
}

CCommandState CCommandRouter::QueryWaitingForCheck(int id) const {
    CCommandState state;
    if (m_frame.Watcher().State().m_bChecking && WaitsForCheck(id)) {
        state.bEnabled = false;
        state.bWaitsForCheck = true;
    }
    return state;
}

CCommandState CCommandRouter::QueryCommand(int id) const {
    CCommandState state = QueryWaitingForCheck(id);
    if (!state.bWaitsForCheck)
        Taker(id, state);
    return state;
}

void CCommandRouter::UpdateCommandUI() {
    // The queries below reach the watcher, the docks and the active view through the frame, so
    // none is made while it is being destroyed.
    if (m_frame.IsDestroying())
        return;
    for (int id : m_pTable->Ids()) {
        QAction* action = m_pTable->Action(id);
        const CCommandState state = QueryCommand(id);
        action->setEnabled(state.bEnabled);
        action->setCheckable(state.bCheckable);
        action->setChecked(state.bChecked);
        // A command that waits for the check says so where the user looks.
        if (const CCommandInfo* info = CCommandTable::Info(id)) {
            const QString wait = state.bWaitsForCheck ? CMainFrame::kWaitsForCheckTip : "";
            // Built from the table's text each time, so the waiting note does not pile up and goes
            // away after the check.
            action->setStatusTip(info->strPrompt + wait);
            action->setToolTip(info->strTooltip + wait);
        }
    }
    m_frame.UpdateReadyPane();
}

CCommandState CCommandRouter::EditCommandState(int id) {
    CCommandState state;
    const QWidget* focus = QApplication::focusWidget();
    const char* slot = EditSlot(id);
    // The meta-object is searched by full signature, so Paste looks for "paste()"; -1 means that
    // neither the control's class nor its bases have it.
    const bool has =
        focus && slot && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0;
    const bool changes = id != Cmd::Copy && id != Cmd::SelectAll;
    // The test of has comes first: it is false without a focus, which keeps a null widget from
    // IsReadOnly. Copy and Select All change nothing and so stay enabled on a read-only control.
    state.bEnabled = has && !(changes && IsReadOnly(focus));
    return state;
}

void CCommandRouter::RunEditCommand(int id) {
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, EditSlot(id));
}
