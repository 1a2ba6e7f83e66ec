/*
 * Builds one QAction for each entry of a fixed command list and manages the shortcuts on them. The
 * constructor turns the entries into actions, keeps them by id in m_actions and records the list's
 * order in m_arrIds, then sets the default keys. ApplyShortcuts later replaces the keys with the
 * user's, and ChangedShortcuts reads back the difference from the defaults, in the form that
 * ApplyShortcuts takes. The defaults are therefore both the fallback and the baseline of a
 * comparison.
 */
#include "CCommandTable.h"

#include <QAction>
#include <QIcon>

#include "CCommandIds.h"

namespace {

// Each row follows the field order of CCommandInfo: id, menu text, prompt, tooltip, image. In the
// menu text a single ampersand marks the access key and a double one shows an ampersand, so
// "Entries && Re-Check" reads "Entries & Re-Check". An id must appear in one row only: a second
// row would replace the first action in the hash and put the id twice into m_arrIds.
QList<CCommandInfo> BuildCommands() {
    using namespace Cmd;
    return {
        {SaveMessage, "&Save message", "Save selected message", "Save", "cmd-save"},
        {PrintMessage, "&Print message", "Print the displayed message", "Print", "cmd-print"},
        {Exit, "E&xit", "Quit the application", "Exit", ""},
        {Cut, "C&ut", "Cut the selection and put it on the Clipboard", "Cut", ""},
        {Copy, "&Copy", "Copy the selection and put it on the Clipboard", "Copy", ""},
        {Paste, "&Paste", "Insert Clipboard contents", "Paste", ""},
        {SelectAll, "&Select All", "Select the entire message", "Select All", ""},
        {Undo, "&Undo", "Undo the last action", "Undo", ""},
        {Redo, "&Redo", "Redo the previously undone action", "Redo", ""},
        {CheckSelected, "&Check Selected Mailbox", "Check Selected Mailbox", "Check Selected",
         "cmd-check-selected"},
        {ClearAndRecheck, "Clear All Entries && Re-Check",
         "Clear all email information and carry out a mail-check", "Clear All Entries & Re-check",
         ""},
        {AlwaysFilter, "Always Filter this Mailbox",
         "Switch Filter Mail On/Off for selected Mailbox", "Always Filter", ""},
        {TrustCertificate, "&Trust Server Certificate...",
         "Show the certificate the last check of the selected Mailbox refused, and trust it",
         "Trust Certificate", ""},
        {SignIn, "Sign &In...",
         "Sign the selected Mailbox in to its OAuth2 provider in the browser", "Sign In", ""},
        {CheckAll, "Check &All Mailboxes", "Check all Mailboxes", "Check All", "cmd-check-all"},
        {StartEmailClient, "Start &Email Client", "Run Email Client", "Start Email Client", ""},
        {SuspendAutoCheck, "Suspend AutoCheck", "Suspends automatic email check",
         "Suspend AutoCheck", ""},
        {NewMailboxWizard, "&New Mailbox Wizard",
         "Activate the New Mailbox Wizard to create a Mailbox", "New Mailbox Wizard",
         "cmd-new-mailbox"},
        {SetupMailbox, "&Setup Mailbox", "Setup & amend account information", "Setup", ""},
        {DisplayMessage, "&Display Selected Message", "Display message in full", "Display",
         "cmd-display"},
        {DeleteMessage, "Delete Message", "Delete Selected Message", "Delete Message",
         "cmd-delete"},
        {SelectAllMessages, "&Select All Messages", "Select all messages", "Select all", ""},
        {AddToFriends, "Add to &Friends List", "Add email address to the Friends List",
         "Add to Friends List", "cmd-friends"},
        {AddToBlacklist, "&Add to Blacklist", "Add email address to the blacklist",
         "Add to BlackList", "cmd-blacklist"},
        {Options, "Tarnwick Options", "Tarnwick Options", "Options", "cmd-options"},
        {CustomizeDialog, "&Customize...", "Customize toolbars and menus.", "Customize", ""},
        {FieldChooser, "Customize Message View", "Add and remove fields from message view",
         "Customize message view", ""},
        {ViewLogFile, "&View Log File", "Display log file", "View Log File", "cmd-log"},
        {ShowFilters, "Filters", "Displays the Filter View in the main control window", "Filters",
         ""},
        {ShowEmails, "Emails", "Displays the Email List View in the main control window", "Emails",
         ""},
        {StatusBar, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar", ""},
        {StandardToolbar, "Standard Toolbar", "Show or hide the toolbar", "Toggle ToolBar", ""},
        {ToggleWorkspace, "&Mailbox/Filter List", "Show or hide the workspace bar",
         "Toggle Workspace", ""},
        {ToggleMessageBar, "&Message Display", "Show or hide the message bar", "Toggle message",
         ""},
        {HelpTopics, "&Help Topics", "List Help topics", "Help Topics", ""},
        {About, "&About Tarnwick...", "Display program information, version number and copyright",
         "About", "cmd-about"},
        {ContextHelp, "What's &This?", "Display help for clicked on buttons, menus and windows",
         "Help", "cmd-context-help"},
        {Help, "&Help", "Display help for current task or command", "Help", ""},
        {ShowWindow, "Show Window", "Show main control window", "Show Window", ""},
        {NewFilter, "New", "Add new filter", "Add Filter", "filter-new"},
        {DeleteFilter, "Delete", "Delete a filter", "Delete Filter", "filter-delete"},
        {ModifyFilter, "Modify", "Modify Filter", "Modify Filter", "filter-modify"},
        {MoveFilterUp, "Move Up", "Move the filter up", "Move Up", "filter-up"},
        {MoveFilterDown, "Move Down", "Move the filter down", "Move Down", "filter-down"},
        {TestMessage, "Test a Message", "Show what the spam checks would decide about a message",
         "Test a Message", "cmd-display"},
        {ToggleFilterBar, "Filter Control Bar", "Show or hide the filter control bar",
         "Filter Control", ""},
        {SpamSettings, "Spam Settings", "Show the spam filter settings", "Spam Settings", ""},
    };
}

// Asked only for commands without an image of their own. The empty result for other ids leaves the
// action without an icon.
QString ThemeIcon(int id) {
    switch (id) {
    case Cmd::Cut:
        return "edit-cut";
    case Cmd::Copy:
        return "edit-copy";
    case Cmd::Paste:
        return "edit-paste";
    case Cmd::Undo:
        return "edit-undo";
    case Cmd::Redo:
        return "edit-redo";
    default:
        return {};
    }
}

} // namespace

QString CCommandTable::WhatsThisText(const CCommandInfo& info) {
    QString name = info.strText;
    // Double ampersands are parked as a control character while the access key marks are removed,
    // then come back as single ones. "Clear All Entries && Re-Check" becomes "Clear All Entries &
    // Re-Check"; removing the marks first would lose both ampersands.
    name.replace("&&", "\x01");
    name.remove('&');
    name.replace("\x01", "&");
    QString prompt = info.strPrompt;
    // Some prompts already end in a full stop, such as the one of CustomizeDialog, and must not
    // get a second.
    if (!prompt.endsWith('.'))
        prompt += '.';
    // Escaping comes last, once the ampersands are settled, because the result is rich text and a
    // bare ampersand or angle bracket could be read as markup. Both texts go into a single arg
    // call, so a percent sequence in the name is not taken for a placeholder.
    return QString("<b>%1</b><p>%2</p>").arg(name.toHtmlEscaped(), prompt.toHtmlEscaped());
}

CCommandTable::CCommandTable(QObject* parent) : QObject(parent) {
    for (const CCommandInfo& info : Commands()) {
        // The table is the parent of each action, so the actions are deleted with it and the
        // pointers from Action must not outlive it.
        auto* action = new QAction(info.strText, this);
        action->setStatusTip(info.strPrompt);
        action->setToolTip(info.strTooltip);
        action->setWhatsThis(WhatsThisText(info));
        action->setData(info.nId);
        if (!info.strIcon.isEmpty())
            action->setIcon(Icon(info.strIcon));
        else if (const QString theme = ThemeIcon(info.nId); !theme.isEmpty())
            action->setIcon(QIcon::fromTheme(theme)); // the desktop's Edit images, if any
        // The frame decides which shortcut belongs to which window.
        action->setShortcutContext(Qt::WindowShortcut);
        m_actions.insert(info.nId, action);
        m_arrIds.append(info.nId);
    }
    // Has to follow the loop, because ApplyShortcuts walks m_arrIds and looks up each action in
    // m_actions.
    ResetShortcuts();
}

// The list is built on the first call and lives until the program ends, so the pointers that Info
// returns into it stay valid.
const QList<CCommandInfo>& CCommandTable::Commands() {
    static const QList<CCommandInfo> commands = BuildCommands();
    return commands;
}

// A linear search; an id without an entry, such as that of a mailbox check, gives null, which
// callers must expect.
const CCommandInfo* CCommandTable::Info(int id) {
    for (const CCommandInfo& info : Commands())
        if (info.nId == id)
            return &info;
    return nullptr;
}

namespace {

// The key Linux desktops use for a command comes first (the menus show the
// first key of an action), then what the platform's key scheme adds, then
// the program's traditional keys, which keep working.
QList<QKeySequence> DesktopKeys(const QKeySequence& desktop, QKeySequence::StandardKey standard,
                                const QList<QKeySequence>& own) {
    // The desktop key goes in first without a test, so the list is never empty even when the
    // platform has no binding for the standard key. For Redo, Ctrl+Shift+Z leads, and Ctrl+Y is
    // added at the end unless the platform's bindings already brought it.
    QList<QKeySequence> keys = {desktop};
    for (const QList<QKeySequence>& more : {QKeySequence::keyBindings(standard), own})
        for (const QKeySequence& each : more)
            if (!each.isEmpty() && !keys.contains(each))
                keys << each;
    return keys;
}

} // namespace

// ChangedShortcuts compares against these lists, so the order of the keys counts as well as the
// keys. If a default changes here, users who had left that command alone get the new key, since
// only differences are reported for them.
QList<QKeySequence> CCommandTable::DefaultShortcuts(int id) {
    switch (id) {
    case Cmd::SelectAll:
        return {QKeySequence(Qt::CTRL | Qt::Key_A)};
    case Cmd::Copy:
        return {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)};
    case Cmd::Cut:
        return {QKeySequence(Qt::CTRL | Qt::Key_X)};
    case Cmd::Paste:
        return {QKeySequence(Qt::CTRL | Qt::Key_V)};
    case Cmd::Undo:
        return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
    case Cmd::Redo:
        return DesktopKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo,
                           {QKeySequence(Qt::CTRL | Qt::Key_Y)});
    case Cmd::PrintMessage:
        return {QKeySequence(Qt::CTRL | Qt::Key_P)};
    case Cmd::SaveMessage:
        return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    case Cmd::DeleteMessage:
        return {QKeySequence(Qt::CTRL | Qt::Key_Delete)};
    case Cmd::Help:
        return DesktopKeys(QKeySequence(Qt::Key_F1), QKeySequence::HelpContents, {});
    case Cmd::ContextHelp:
        return {QKeySequence(Qt::SHIFT | Qt::Key_F1)};
    case Cmd::Exit:
        return DesktopKeys(QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit,
                           {QKeySequence(Qt::Key_F4)});
    default:
        return {};
    }
}

// Five zeros split the buttons into six groups. Each command named here has an image in
// BuildCommands, so no default button lacks a picture.
QList<int> CCommandTable::DefaultToolbar() {
    using namespace Cmd;
    return {NewMailboxWizard, Options,        0, SaveMessage,    PrintMessage,  0,
            CheckAll,         CheckSelected,  0, DisplayMessage, DeleteMessage, 0,
            AddToFriends,     AddToBlacklist, 0, About,          ContextHelp,   ViewLogFile};
}

// One file for each size: "cmd-save" loads cmd-save-16.png, cmd-save-24.png and cmd-save-32.png,
// and QIcon picks the one that suits the place where it is drawn.
QIcon CCommandTable::Icon(const QString& baseName) {
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addFile(QString(":/icons/%1-%2.png").arg(baseName).arg(size), QSize(size, size));
    return icon;
}

// Replaces the keys of all commands in the table, not only of those named in the map. Ids in the
// map that the table does not know are ignored, since the loop runs over the table's own ids.
void CCommandTable::ApplyShortcuts(const QHash<int, QList<QKeySequence>>& shortcuts) {
    for (int id : m_arrIds) {
        auto found = shortcuts.constFind(id);
        // An id present with an empty list differs from a missing one: the first leaves the
        // command without a key, the second restores its defaults.
        QList<QKeySequence> keys = found != shortcuts.constEnd() ? *found : DefaultShortcuts(id);
        // A layout saved before the menu bar kept its key may still give it away.
        keys.removeAll(MenuBarKey());
        // These are the keys after the removal, so a command whose only key was F10 ends up with
        // none. F10 with a modifier is a different sequence and stays.
        m_actions[id]->setShortcuts(keys);
    }
}

// A command whose default keys were all taken away is reported with an empty list, which lets
// ApplyShortcuts tell it from an untouched one. Commands that have no keys now and none by default
// are left out.
QHash<int, QList<QKeySequence>> CCommandTable::ChangedShortcuts() const {
    QHash<int, QList<QKeySequence>> changed;
    for (int id : m_arrIds) {
        const QList<QKeySequence> now = m_actions[id]->shortcuts();
        if (now != DefaultShortcuts(id))
            changed.insert(id, now);
    }
    return changed;
}
