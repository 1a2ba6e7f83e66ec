// The main window's bars and menus: the menu bar, the "Standard" toolbar,
// the status bar with its two panes, the docking bars, the filter control
// bar and the context menus the views show.
#include <QAction>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "CCommandRouter.h"
#include "CMailViewsController.h"
#include "CMainFrame.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"

#include "views/CFieldChooserBar.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

// Builds the window's bars once, in a fixed order, and then serves the menus they need. Most
// entries are actions fetched by command id from m_pCommands, so a menu, the toolbar and the
// filter bar share one action per command, while m_pRouter keeps the enabled and ticked states
// current. The order of CreateBars matters: CreateContextMenus attaches a menu to the message
// bar's text box, which CreateDocks makes. The e-mail view, m_pViews and m_pMailViews must exist
// beforehand, because CreateDocks uses them. MenuCommandGroups later reads the finished menus and
// filter bar back to tell the customise dialog which commands there are.
bool CMainFrame::CreateBars() {
    CreateMenuBar();
    CreateToolbar();
    CreateStatusBar();
    CreateDocks();
    CreateFilterBar();
    CreateContextMenus();
    return true;
}

void CMainFrame::CreateMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("menuBar");
    // An id of 0 stands for a separator, so {SaveMessage, PrintMessage, 0, Exit} gives two
    // entries, a line and Exit. Each other id must have an action in m_pCommands, since the result
    // goes to the menu untested.
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_pCommands->Action(id));
        }
    };
    // Opening any of these menus refreshes the command states first, so entries show what is
    // allowed at that moment. m_arrMenus keeps the menus in bar order: the F10 shortcut opens the
    // first, and MenuCommandGroups makes one group from each.
    auto menu = [this, bar](const QString& title) {
        QMenu* created = bar->addMenu(title);
        connect(created, &QMenu::aboutToShow, m_pRouter, &CCommandRouter::UpdateCommandUI);
        m_arrMenus << created;
        return created;
    };
    using namespace Cmd;
    add(menu("&File"), {SaveMessage, PrintMessage, 0, Exit});
    add(menu("&Edit"), {Cut, Copy, Paste, SelectAll, 0, Undo, Redo});
    add(menu("&Mailboxes"),
        {CheckSelected, ClearAndRecheck, AlwaysFilter, TrustCertificate, SignIn, 0, CheckAll,
         StartEmailClient, 0, SuspendAutoCheck, 0, NewMailboxWizard, SetupMailbox});
    add(menu("M&essages"),
        {DisplayMessage, DeleteMessage, SelectAllMessages, 0, AddToFriends, AddToBlacklist});
    add(menu("&Tools"), {Options, 0, CustomizeDialog, FieldChooser, 0, ViewLogFile});
    QMenu* view = menu("&View");
    add(view, {ShowFilters, ShowEmails, 0});
    // The "&Toolbars" place holds the toolbar menu.
    m_pToolbarMenu = new QMenu("&Toolbars", this);
    m_pToolbarMenu->setObjectName("toolbarMenu");
    add(m_pToolbarMenu, {StandardToolbar, ToggleWorkspace, ToggleMessageBar, 0, CustomizeDialog});
    // This submenu is not made by the helper above, so it needs its own refresh. It also stays out
    // of m_arrMenus and is reached through the View menu instead.
    connect(m_pToolbarMenu, &QMenu::aboutToShow, m_pRouter, &CCommandRouter::UpdateCommandUI);
    // addMenu returns the action that stands for the submenu, and the placeholder value is stored
    // on it. MenuCommandGroups tests for a submenu before it reads the data, so this value is not
    // collected as a command.
    view->addMenu(m_pToolbarMenu)->setData(ToolbarsPlaceholder);
    add(view, {StatusBar});
    add(menu("&Help"), {HelpTopics, 0, About});
    // F10 opens the menu bar, as on every Linux desktop.
    auto* openMenus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    openMenus->setObjectName("menuBarKey");
    connect(openMenus, &QShortcut::activated, this, [this] {
        // With the menu bar hidden there is nothing to open the menu from, so the key then does
        // nothing.
        if (!m_arrMenus.isEmpty() && menuBar()->isVisible())
            menuBar()->setActiveAction(m_arrMenus.first()->menuAction());
    });
}

// Rebuilds the whole bar from a list of ids, both at start and after the customise dialog. The
// list is kept in m_arrToolbar just as given, zeros included, and is what Customize passes to the
// dialog next time.
void CMainFrame::SetToolbarButtons(const QList<int>& ids) {
    m_arrToolbar = ids;
    m_pToolbar->clear();
    for (int id : ids) {
        // 0 is a separator here too. An id without an action is skipped, so a list that names an
        // unknown command still gives a working bar.
        if (id == 0)
            m_pToolbar->addSeparator();
        else if (QAction* action = m_pCommands->Action(id)) {
            // The action has to be added first, because widgetForAction finds a button only for an
            // action already on the bar. The text-only style then overrides the bar's icon-only
            // style for that one button.
            m_pToolbar->addAction(action);
            // A command without an image is a button with its short name.
            if (action->icon().isNull())
                if (auto* button = qobject_cast<QToolButton*>(m_pToolbar->widgetForAction(action)))
                    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
    // The customise entry always ends the bar.
    m_pToolbar->addSeparator();
    // This action does not come from m_pCommands and is not in m_arrToolbar, so the list the
    // customise dialog edits does not contain it. It therefore calls the router itself when
    // triggered.
    auto* customize = new QAction("Customize...", m_pToolbar);
    customize->setObjectName("customizeButton");
    customize->setIconText("Customize...");
    customize->setToolTip("Customize");
    customize->setStatusTip("Customize toolbars and menus.");
    connect(customize, &QAction::triggered, this,
            [this] { m_pRouter->OnCommand(Cmd::CustomizeDialog); });
    m_pToolbar->addAction(customize);
}

// Gives one group per menu of the menu bar, in bar order, and a last one for the filter bar. The
// groups are read from the live menus, so a command added to a menu shows up here without further
// work.
QList<CCustomizeDlg::CCommandGroup> CMainFrame::MenuCommandGroups() const {
    // The lambda calls itself for submenus, so it needs a named std::function that it can capture
    // by reference.
    std::function<void(const QMenu*, QList<int>&)> collect = [&collect](const QMenu* menu,
                                                                        QList<int>& ids) {
        // Submenus are flattened in place: View yields ShowFilters, ShowEmails, the commands of
        // Toolbars and then StatusBar. An action without an id has data that converts to 0 and is
        // left out. Duplicates are dropped only within one menu, so CustomizeDialog is listed
        // under both View and Tools.
        for (const QAction* action : menu->actions()) {
            if (action->menu())
                collect(action->menu(), ids);
            else if (!action->isSeparator() && action->data().toInt() > 0 &&
                     !ids.contains(action->data().toInt()))
                ids << action->data().toInt();
        }
    };
    QList<CCustomizeDlg::CCommandGroup> groups;
    for (const QMenu* menu : m_arrMenus) {
        CCustomizeDlg::CCommandGroup group;
        // The mnemonic marker goes, so "M&essages" becomes "Messages".
        group.strTitle = menu->title().remove('&');
        collect(menu, group.arrIds);
        groups << group;
    }
    // The filter list's commands are in no menu: the filter control bar
    // offers them, as their own category.
    CCustomizeDlg::CCommandGroup filters;
    filters.strTitle = m_pFilterBar->windowTitle();
    for (const QAction* action : m_pFilterBar->actions())
        if (!action->isSeparator() && action->data().toInt() > 0)
            filters.arrIds << action->data().toInt();
    groups << filters;
    return groups;
}

void CMainFrame::CreateToolbar() {
    m_pToolbar = addToolBar("Standard");
    // QMainWindow's saveState and restoreState know toolbars and docks by object name, so a
    // renamed bar would no longer match a layout saved before.
    m_pToolbar->setObjectName("Standard");
    m_pToolbar->setIconSize(QSize(24, 24));
    // The bar's style must be set before the buttons are made: setting it later passes the new
    // style to every button and would undo the text-only ones.
    m_pToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetToolbarButtons(CCommandTable::DefaultToolbar());
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    m_pReadyPane = new QLabel(kReadyText, bar);
    m_pReadyPane->setObjectName("readyPane");
    // The stretch of 1 gives this pane the spare width, which leaves the two time panes at the
    // right.
    bar->addWidget(m_pReadyPane, 1);
    // The sizing text is only measured, never shown: the label starts empty. A sample 130 pixels
    // wide gives a minimum width of 146, so the pane keeps its width while the time in it changes.
    // A longer text can still widen it.
    auto pane = [bar](const QString& sizing, const QString& name) {
        auto* label = new QLabel(bar);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(sizing) + 16);
        label->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(label);
        return label;
    };
    m_pLastCheckPane = pane("Last Check: 00:00:00", "pane115");
    m_pNextCheckPane = pane("Next Check: 00:00:00", "pane114");
    m_pLastCheckPane->setWhatsThis("<b>Last Check</b><p>When Tarnwick last checked for mail.</p>");
    m_pNextCheckPane->setWhatsThis(
        "<b>Next Check</b><p>When the next automatic mail check is due, or why none is "
        "planned.</p>");
}

void CMainFrame::CreateDocks() {
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    m_pWorkspace = new CWorkspaceBar;
    m_pWorkspaceDock = new QDockWidget("Workspace", this);
    m_pWorkspaceDock->setObjectName("workspaceBar");
    // The widget is created without a parent; setWidget hands it to the dock, which then owns it.
    // The other two docks work the same way.
    m_pWorkspaceDock->setWidget(m_pWorkspace);
    addDockWidget(Qt::LeftDockWidgetArea, m_pWorkspaceDock);
    resizeDocks({m_pWorkspaceDock}, {200}, Qt::Horizontal);

    m_pMessageBar = new CMessageBar;
    m_pMessageDock = new QDockWidget("Message Display", this);
    m_pMessageDock->setObjectName("messageBar");
    m_pMessageDock->setWidget(m_pMessageBar);
    addDockWidget(Qt::BottomDockWidgetArea, m_pMessageDock);
    resizeDocks({m_pMessageDock}, {150}, Qt::Vertical);
    m_pMessageDock->hide();

    m_pFieldChooser = new CFieldChooserBar;
    // The chooser starts with the columns the e-mail view already hides, so the view must have
    // been set up by now.
    m_pFieldChooser->SetHiddenColumns(m_pEmailView->HiddenColumns());
    m_pFieldChooserDock = new QDockWidget("Email Field Chooser", this);
    m_pFieldChooserDock->setObjectName("fieldChooser");
    // A line that says what the list is for, above it.
    auto* chooser = new QWidget;
    auto* chooserLayout = new QVBoxLayout(chooser);
    chooserLayout->setContentsMargins(4, 4, 4, 4);
    auto* hint = new QLabel(CFieldChooserBar::kHint, chooser);
    hint->setObjectName("fieldChooserHint");
    hint->setWordWrap(false);
    chooserLayout->addWidget(hint);
    chooserLayout->addWidget(m_pFieldChooser, 1);
    m_pFieldChooserDock->setWidget(chooser);
    // With no allowed area the user cannot dock the chooser by dragging it. It is still added to
    // an area so that the main window manages it, and is then made floating.
    m_pFieldChooserDock->setAllowedAreas(Qt::NoDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, m_pFieldChooserDock);
    m_pFieldChooserDock->setFloating(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int third = screen ? screen->geometry().height() / 3 : 200;
    // The place is set after floating, since the main window's layout rules the geometry of a
    // docked one. On a screen 1080 pixels high the chooser opens at (100, 360), at least 180 wide
    // and 200 high; without a screen, 200 replaces the third.
    m_pFieldChooserDock->setGeometry(100, third, std::max(180, chooser->sizeHint().width()), 200);
    m_pFieldChooserDock->hide();

    // A dock can also be closed by its own button, without passing through ToggleDock. Listening
    // to the dock itself keeps the menu ticks right in that case too.
    for (QDockWidget* dock : {m_pWorkspaceDock, m_pMessageDock, m_pFieldChooserDock})
        connect(dock, &QDockWidget::visibilityChanged, m_pRouter, &CCommandRouter::UpdateCommandUI);
    // What's This? help for everything in a bar that has none of its own.
    m_pViews->setWhatsThis(
        "<b>Main view</b><p>The e-mail list of the mailbox chosen in the Mailboxes tab, or the "
        "filter list or spam settings chosen in the Filters tab.</p>");
    m_pWorkspaceDock->setWhatsThis(
        "<b>Mailbox/Filter List</b><p>The Mailboxes tab lists your mailboxes with the number of "
        "messages waiting in each; right-click one for its commands. The Filters tab lists the "
        "filter lists and the spam settings.</p>");
    m_pMessageDock->setWhatsThis(
        "<b>Message Display</b><p>The header values and the text of the message selected in "
        "the e-mail list.</p>");
    m_pFieldChooserDock->setWhatsThis(
        "<b>Email Field Chooser</b><p>The columns hidden from the e-mail list. Drag a column "
        "header here to hide it, or from here onto the list's header to show it again.</p>");
    connect(m_pWorkspace, &CWorkspaceBar::FilterCategorySelected, this,
            &CMainFrame::OnFilterCategory);
    m_pMailViews->Connect();
}

// The bar is fixed at the right edge; ShowFilterView shows it, and ShowEmailView and
// ShowSpamSettings hide it. A command added to the loop below also appears in the customise
// dialog, because MenuCommandGroups reads this bar's actions.
void CMainFrame::CreateFilterBar() {
    m_pFilterBar = new QToolBar("Filter Control", this);
    m_pFilterBar->setObjectName("filterControlBar");
    m_pFilterBar->setOrientation(Qt::Vertical);
    m_pFilterBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pFilterBar->setIconSize(QSize(32, 32));
    m_pFilterBar->setMovable(false);
    for (int id : {Cmd::NewFilter, Cmd::DeleteFilter, Cmd::ModifyFilter, Cmd::MoveFilterUp,
                   Cmd::MoveFilterDown, Cmd::TestMessage})
        m_pFilterBar->addAction(m_pCommands->Action(id));
    m_pFilterBar->setWhatsThis(
        "<b>Filter Control</b><p>Adds, modifies, deletes and reorders the rules of the filter "
        "list shown.</p>");
    addToolBar(Qt::RightToolBarArea, m_pFilterBar);
}

// The entries are new actions with texts of their own, tied to a command id by BindItem, so a
// context menu can word a command differently from the menu bar. They are separate from the shared
// actions, so the menu refreshes them itself each time it is about to show.
QMenu* CMainFrame::CommandMenu(const QString& title, const QList<std::pair<QString, int>>& items) {
    auto* menu = new QMenu(title, this);
    for (const auto& [text, id] : items)
        m_pRouter->BindItem(menu->addAction(text), id);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyMenuState(menu); });
    return menu;
}

void CMainFrame::ApplyMenuState(QMenu* menu) {
    for (QAction* action : menu->actions())
        m_pRouter->Refresh(action);
}

void CMainFrame::CreateContextMenus() {
    using namespace Cmd;
    m_contextMenus.insert(
        PopupMenu::Edit,
        CommandMenu("Edit menu", {{"Cu&t", Cut}, {"&Copy", Copy}, {"&Paste", Paste}}));
    m_contextMenus.insert(
        PopupMenu::Message,
        CommandMenu("Message menu", {{"&Display Selected Message", DisplayMessage},
                                     {"&Delete Selected Message", DeleteMessage},
                                     {"&Print Message", PrintMessage},
                                     {"Add to &Friends List", AddToFriends},
                                     {"&Add to Blacklist", AddToBlacklist}}));
    // A doubled ampersand shows as a single one, whereas a single ampersand marks the mnemonic
    // letter.
    m_contextMenus.insert(
        PopupMenu::Mailbox,
        CommandMenu("Mailbox menu", {{"&Check Selected Mailbox", CheckSelected},
                                     {"Check &All", CheckAll},
                                     {"Start &Email Client", StartEmailClient},
                                     {"Clear All Entries && Re-check", ClearAndRecheck},
                                     {"Always &Filter this Mailbox", AlwaysFilter}}));
    // TestMessage needs its Cmd:: prefix here, because inside a member function the plain name
    // finds CMainFrame::TestMessage before the id.
    m_contextMenus.insert(PopupMenu::FilterList,
                          CommandMenu("Filter menu", {{"&New...", NewFilter},
                                                      {"&Modify...", ModifyFilter},
                                                      {"&Delete", DeleteFilter},
                                                      {"Move &Up", MoveFilterUp},
                                                      {"Move Do&wn", MoveFilterDown},
                                                      {"&Test a Message...", Cmd::TestMessage}}));

    auto attach = [this](QWidget* widget, PopupMenu menu) {
        // This policy replaces the widget's built-in context menu with a signal, which the
        // connection below answers with the window's own menu.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, menu](const QPoint& pos) {
                    ShowPopupMenu(menu, widget->mapToGlobal(pos));
                });
    };
    // The e-mail list and the Mailboxes tree select what was clicked first
    // and then ask for their menus (CMailViewsController::Connect).
    attach(m_pMessageBar->TextBox(), PopupMenu::Edit);
}

// An id with no menu is ignored. popup returns at once, without waiting for a choice, and the
// entries are refreshed by the menu's aboutToShow signal.
void CMainFrame::ShowPopupMenu(PopupMenu id, const QPoint& globalPos) {
    if (QMenu* menu = ContextMenu(id))
        menu->popup(globalPos);
}

QMenu* CMainFrame::createPopupMenu() {
    // A right-click on a bar shows the toolbar menu.
    auto* menu = new QMenu(this);
    // The new menu has no aboutToShow connection, so the states are refreshed here. A new menu is
    // needed on every call because Qt disposes of it after use; the actions in it still belong to
    // their owners.
    m_pRouter->UpdateCommandUI();
    menu->addActions(m_pToolbarMenu->actions());
    return menu;
}
