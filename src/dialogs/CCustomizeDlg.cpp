/*
 * Edits a toolbar layout and a set of shortcuts on two tabs without touching the command table.
 * List rows carry a command id as user data, and the operations go by that id and not by the row's
 * text: 0 is a separator and -1 a group heading. The toolbar being edited exists only as the rows
 * of m_pButtons, which Toolbar() reads back in order. The shortcuts live in the m_shortcuts hash,
 * and ShowKeys redraws the label after each change to it.
 */
#include "CCustomizeDlg.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "guikit/CCommandTable.h"
#include "guikit/CMessageBox.h"

namespace {

const QString kSeparator = QString::fromUtf8("\u2014\u2014 Separator \u2014\u2014");

// Drops the mnemonic marks from a menu text but keeps a literal ampersand. The doubled "&&" is
// parked as the character \x01 first, since removing single marks would otherwise take both of its
// halves: "Cu&t && Paste" becomes "Cut & Paste".
QString PlainText(const QString& menuText) {
    QString text = menuText;
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

// Gives -1 when no row is current, the same value a heading carries, so callers refuse both with
// one test.
int SelectedId(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Push buttons in a dialog are auto-default in Qt, so Enter could press whichever of them has
    // the focus instead of OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The table is kept by reference and read by later operations, so it must outlive the dialog. Each
// id that Ids() lists must have an action, because the result is used here without a null test.
CCustomizeDlg::CCustomizeDlg(const CCommandTable& commands, const QList<int>& toolbar,
                             const QList<CCommandGroup>& groups, QWidget* parent)
    : QDialog(parent), m_commands(commands) {
    setObjectName("customizeDialog");
    setWindowTitle("Customize");
    for (int id : commands.Ids())
        m_shortcuts.insert(id, commands.Action(id)->shortcuts());

    auto* tabs = new QTabWidget(this);
    tabs->addTab(BuildToolbarPage(groups), "Toolbar");
    tabs->addTab(BuildKeyboardPage(), "Keyboard");
    // Runs after BuildToolbarPage, which creates the m_pButtons list that AddButtonItem fills.
    // Passing count() as the row appends, so the given order is kept.
    for (int id : toolbar)
        AddButtonItem(id, m_pButtons->count());

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(box);
    resize(560, 420);
}

QWidget* CCustomizeDlg::BuildToolbarPage(const QList<CCommandGroup>& groups) {
    auto* page = new QWidget(this);
    m_pCommands = new QListWidget(page);
    m_pCommands->setObjectName("availableCommands");
    const QList<CCommandGroup> offered =
        groups.isEmpty() ? QList<CCommandGroup>{{"Commands", m_commands.Ids()}} : groups;
    // A blank image keeps the names of commands without one in line.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    for (const CCommandGroup& group : offered) {
        auto* heading = new QListWidgetItem(group.strTitle, m_pCommands);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // Without flags a heading can be neither selected nor enabled; its id of -1 also makes
        // AddSelected refuse it.
        heading->setFlags(Qt::NoItemFlags);
        heading->setData(Qt::UserRole, -1);
        for (int id : group.arrIds) {
            // A group may name an id the table has no action for; such an id gets no row.
            const QAction* action = m_commands.Action(id);
            if (!action)
                continue;
            const QIcon icon = action->icon().isNull() ? QIcon(blank) : action->icon();
            auto* item = new QListWidgetItem(icon, action->toolTip(), m_pCommands);
            item->setData(Qt::UserRole, id);
            item->setToolTip(action->statusTip());
        }
    }
    m_pButtons = new QListWidget(page);
    m_pButtons->setObjectName("toolbarButtons");

    auto* add = Button("Add >", page);
    auto* separator = Button("Separator", page);
    auto* remove = Button("< Remove", page);
    auto* up = Button("Move Up", page);
    auto* down = Button("Move Down", page);
    auto* reset = Button("Reset", page);
    connect(add, &QPushButton::clicked, this, &CCustomizeDlg::AddSelected);
    connect(separator, &QPushButton::clicked, this, &CCustomizeDlg::AddSeparator);
    connect(remove, &QPushButton::clicked, this, &CCustomizeDlg::RemoveSelected);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &CCustomizeDlg::ResetToolbar);
    // The signal's item is not passed on: AddSelected takes no argument and works from the current
    // row of the list.
    connect(m_pCommands, &QListWidget::itemDoubleClicked, this, &CCustomizeDlg::AddSelected);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* each : {add, separator, remove, up, down})
        buttons->addWidget(each);
    buttons->addStretch();
    buttons->addWidget(reset);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel("Commands:", page), 0, 0);
    layout->addWidget(new QLabel("Toolbar buttons:", page), 0, 2);
    layout->addWidget(m_pCommands, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(m_pButtons, 1, 2);
    return page;
}

QWidget* CCustomizeDlg::BuildKeyboardPage() {
    auto* page = new QWidget(this);
    m_pKeyCommands = new QListWidget(page);
    m_pKeyCommands->setObjectName("keyCommands");
    for (int id : m_commands.Ids()) {
        const QAction* action = m_commands.Action(id);
        auto* item = new QListWidgetItem(PlainText(action->text()), m_pKeyCommands);
        item->setData(Qt::UserRole, id);
    }
    m_pCurrentKeys = new QLabel(page);
    m_pCurrentKeys->setTextFormat(Qt::PlainText);
    m_pKeyEdit = new QKeySequenceEdit(page);
    auto* assign = Button("Assign", page);
    auto* remove = Button("Remove", page);
    auto* reset = Button("Reset All", page);
    connect(m_pKeyCommands, &QListWidget::currentRowChanged, this, &CCustomizeDlg::ShowKeys);
    connect(assign, &QPushButton::clicked, this, [this] { AssignKey(m_pKeyEdit->keySequence()); });
    connect(remove, &QPushButton::clicked, this, &CCustomizeDlg::RemoveKeys);
    connect(reset, &QPushButton::clicked, this, &CCustomizeDlg::ResetKeys);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel("Current keys:", page));
    side->addWidget(m_pCurrentKeys);
    side->addWidget(new QLabel("Press new shortcut key:", page));
    side->addWidget(m_pKeyEdit);
    side->addWidget(assign);
    side->addWidget(remove);
    side->addStretch();
    side->addWidget(reset);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_pKeyCommands, 1);
    layout->addLayout(side);
    return page;
}

// Inserts a button or, for id 0, a separator before the given row, and makes it current.
// AddSelected and AddSeparator insert after the current row, so repeated additions follow one
// another: with A current in A, B, adding C and then D gives A, C, D, B. An id without an action
// is skipped.
void CCustomizeDlg::AddButtonItem(int id, int row) {
    QListWidgetItem* item = nullptr;
    if (id == 0) {
        item = new QListWidgetItem(kSeparator);
    } else {
        const QAction* action = m_commands.Action(id);
        if (!action)
            return;
        item = new QListWidgetItem(action->icon(), action->toolTip());
    }
    item->setData(Qt::UserRole, id);
    m_pButtons->insertItem(row, item);
    m_pButtons->setCurrentItem(item);
}

QList<int> CCustomizeDlg::Toolbar() const {
    QList<int> ids;
    for (int row = 0; row < m_pButtons->count(); ++row)
        ids << m_pButtons->item(row)->data(Qt::UserRole).toInt();
    return ids;
}

// Refuses a heading, a missing selection and a command that is already on the toolbar. Separators
// come through AddSeparator, which has no such test, so they may repeat.
void CCustomizeDlg::AddSelected() {
    const int id = SelectedId(m_pCommands);
    if (id <= 0 || Toolbar().contains(id))
        return;
    const int row =
        m_pButtons->currentRow() < 0 ? m_pButtons->count() : m_pButtons->currentRow() + 1;
    AddButtonItem(id, row);
}

void CCustomizeDlg::AddSeparator() {
    const int row =
        m_pButtons->currentRow() < 0 ? m_pButtons->count() : m_pButtons->currentRow() + 1;
    AddButtonItem(0, row);
}

void CCustomizeDlg::RemoveSelected() {
    // With no current row takeItem gets -1 and returns null, and deleting null does nothing.
    // Otherwise takeItem hands over ownership of the item, so it has to be deleted here.
    delete m_pButtons->takeItem(m_pButtons->currentRow());
}

// Moves the current button by delta rows and ignores a move past either end. The target needs no
// correction after the item is taken out: in a list of three, moving row 1 down gives target 2,
// which is the end of the two rows left.
void CCustomizeDlg::MoveSelected(int delta) {
    const int row = m_pButtons->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_pButtons->count())
        return;
    QListWidgetItem* item = m_pButtons->takeItem(row);
    m_pButtons->insertItem(target, item);
    // Taking the item out made another row current; selecting it again lets repeated clicks move
    // the same button.
    m_pButtons->setCurrentItem(item);
}

void CCustomizeDlg::ResetToolbar() {
    m_pButtons->clear();
    for (int id : CCommandTable::DefaultToolbar())
        AddButtonItem(id, m_pButtons->count());
}

// Gives the key to the selected command. An empty key or a missing selection is ignored, and the
// key that opens the menu bar is refused with a message before any shortcut changes.
void CCustomizeDlg::AssignKey(const QKeySequence& key) {
    const int id = SelectedId(m_pKeyCommands);
    if (id < 0 || key.isEmpty())
        return;
    if (key == CCommandTable::MenuBarKey()) {
        CMessageBox::Show(this,
                          QString("%1 opens the menu bar and cannot be given to a command. "
                                  "Press another key.")
                              .arg(key.toString(QKeySequence::NativeText)),
                          CMessageSink::Icon::Warning);
        return;
    }
    // A key belongs to one command: it leaves whichever had it.
    for (auto it = m_shortcuts.begin(); it != m_shortcuts.end(); ++it)
        it->removeAll(key);
    // The key was just removed from all commands, this one included, so assigning a key the
    // command already has moves it to the end of its list and does not double it.
    m_shortcuts[id].append(key);
    ShowKeys();
}

void CCustomizeDlg::RemoveKeys() {
    const int id = SelectedId(m_pKeyCommands);
    if (id < 0)
        return;
    m_shortcuts[id].clear();
    ShowKeys();
}

// Restores the default keys of every command in the table, not just the selected one, and needs no
// selection.
void CCustomizeDlg::ResetKeys() {
    for (int id : m_commands.Ids())
        m_shortcuts[id] = CCommandTable::DefaultShortcuts(id);
    ShowKeys();
}

// Shows the selected command's keys in the platform's notation, separated by commas. Without a
// selection the id is -1; value() then returns an empty list and adds nothing to the hash, where
// operator[] would insert an entry, and the label reads "(none)".
void CCustomizeDlg::ShowKeys() {
    const int id = SelectedId(m_pKeyCommands);
    QStringList keys;
    for (const QKeySequence& key : m_shortcuts.value(id))
        keys << key.toString(QKeySequence::NativeText);
    m_pCurrentKeys->setText(keys.isEmpty() ? QString("(none)") : keys.join(", "));
}
