/*
 * Lets the user edit the spam settings and the blacklist text, with m_values as the working copy
 * between the controls and the watcher's settings. ShowSettings copies the settings in, fills the
 * controls and loads the blacklist file; ApplySettings reads the controls and writes both back. In
 * between, clicks run ApplyControlRules, which decides what is enabled or shown. A maximum-size
 * test that would delete every message needs the user's consent, and m_acceptedLarge remembers the
 * last test that stood. The load state and the edit mode together decide whether the blacklist
 * text can be changed.
 */
#include "CFilteringFormView.h"

#include <algorithm>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "check/CMailWatcher.h"
#include "filter/CFilterEngine.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "services/CWatcherHost.h"

namespace {

// Each change of the text restarts the timer, so the lines are counted once typing has paused this
// long, not at every key.
constexpr int kCountDelayMs = 150;
const QColor kEditColour(255, 255, 255);
const QColor kReadOnlyColour(198, 195, 198);

// The button ids are the settings' own choice values, so checkedId() can be stored, and a stored
// choice selected, without translation. The parent owns the group and the buttons.
QButtonGroup* Choice(QWidget* parent, const QString& name, QGridLayout* grid, int row, int column) {
    auto* group = new QButtonGroup(parent);
    auto* remove = new QRadioButton("Delete the item", parent);
    remove->setObjectName(name + "Delete");
    auto* query = new QRadioButton("Query the item", parent);
    query->setObjectName(name + "Query");
    group->addButton(remove, CSpamSettingsForm::kChoiceDelete);
    group->addButton(query, CSpamSettingsForm::kChoiceQuery);
    auto* box = new QHBoxLayout;
    box->addWidget(remove);
    box->addWidget(query);
    box->addStretch(1);
    grid->addLayout(box, row, column, 1, -1);
    return group;
}

// A choice that has no button leaves the group as it was. While no button has been checked,
// checkedId() gives -1.
void SetChoice(QButtonGroup* group, int choice) {
    if (QAbstractButton* button = group->button(choice))
        button->setChecked(true);
}

// A QButtonGroup is no widget and cannot be disabled as a whole, so its buttons are set one by
// one.
void EnableChoice(QButtonGroup* group, bool on) {
    for (QAbstractButton* button : group->buttons())
        button->setEnabled(on);
}

// The box starts empty; PutValues fills it, because the action names come from the engine.
QComboBox* ActionList(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// The box accepts any text. TakeSize checks it when editing ends or the settings are applied.
QLineEdit* SizeBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(110);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// The heading picture of the form.
QWidget* Heading(QWidget* parent) {
    auto* heading = new QWidget(parent);
    heading->setObjectName("spamSettingsHeading");
    // A plain child widget does not paint its palette's background unless told to. The labels
    // inherit the palette, which gives them the white text.
    heading->setAutoFillBackground(true);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::Window, QColor(52, 84, 130));
    palette.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(palette);
    auto* icon = new QLabel(heading);
    icon->setPixmap(CCommandTable::Icon("cmd-blacklist").pixmap(32, 32));
    auto* title = new QLabel("Spam Filter Settings", heading);
    QFont font = title->font();
    // The size is relative to the user's font: 10 points become 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(icon);
    layout->addWidget(title, 1);
    return heading;
}

} // namespace

CFilteringFormView::CFilteringFormView(CMailWatcher& watcher, QWidget* parent)
    : QWidget(parent), m_watcher(watcher) {
    setObjectName("spamSettingsForm");
    // Binding before the controls exist works because the handlers use m_pEditor only when they
    // run.
    BindCommands();
    auto* left = new QVBoxLayout;
    left->addWidget(CreateSizeGroups());
    left->addWidget(CreateSenderGroup());
    left->addWidget(CreateProviderGroup());
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(CreateBlacklistGroup(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(this));
    layout->addLayout(columns, 1);

    m_countTimer.setSingleShot(true);
    m_countTimer.setInterval(kCountDelayMs);
    connect(&m_countTimer, &QTimer::timeout, this, &CFilteringFormView::RefreshItemCount);
    // Connect needs every control, so the groups are created first. PutValues then shows the
    // initial m_values; ShowSettings later replaces them with the real settings.
    Connect();
    PutValues();
    ApplyControlRules();
}

QWidget* CFilteringFormView::CreateSizeGroups() {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds one size group and stores its controls in the members passed by reference. The name
    // is the stem of the object names: "small" gives smallCheck, smallDelete and smallQuery, while
    // the box is called minSize.
    auto sizeGroup = [this, layout](const QString& title, const QString& check, const QString& name,
                                    QCheckBox*& checkBox, QLineEdit*& box, QButtonGroup*& choice) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        checkBox = new QCheckBox(check, group);
        checkBox->setObjectName(name + "Check");
        box = SizeBox(group, name == "small" ? "minSize" : "maxSize");
        grid->addWidget(checkBox, 0, 0);
        grid->addWidget(box, 0, 1);
        grid->addWidget(new QLabel("bytes", group), 0, 2);
        grid->addWidget(new QLabel("Then:", group), 1, 0, 1, -1);
        choice = Choice(group, name, grid, 2, 0);
        grid->setColumnStretch(3, 1);
        layout->addWidget(group);
    };
    sizeGroup("Minimum email size", "If the email is smaller than", "small", m_pSmallCheck,
              m_pMinSize, m_pSmallChoice);
    sizeGroup("Maximum email size", "If the email is larger than", "large", m_pLargeCheck,
              m_pMaxSize, m_pLargeChoice);
    auto* attachments = new QGroupBox("Attachments", this);
    auto* grid = new QGridLayout(attachments);
    m_pAttachmentCheck = new QCheckBox("If the email has attachments", attachments);
    m_pAttachmentCheck->setObjectName("attachmentCheck");
    grid->addWidget(m_pAttachmentCheck, 0, 0, 1, -1);
    // The same name stem as in the size groups: the buttons become attachmentDelete and
    // attachmentQuery.
    m_pAttachmentChoice = Choice(attachments, "attachment", grid, 1, 0);
    layout->addWidget(attachments);
    return holder;
}

QWidget* CFilteringFormView::CreateSenderGroup() {
    auto* group = new QGroupBox("Senders Address", this);
    auto* grid = new QGridLayout(group);
    m_pInvalid = ActionList(group, "invalidAction");
    m_pNotEqual = ActionList(group, "notEqualAction");
    m_pEquals = ActionList(group, "equalsAction");
    grid->addWidget(new QLabel("Is Invalid:", group), 0, 0);
    grid->addWidget(m_pInvalid, 0, 1);
    grid->addWidget(new QLabel("Not equal to reply address:", group), 1, 0);
    grid->addWidget(m_pNotEqual, 1, 1);
    grid->addWidget(new QLabel("Equals recipient address:", group), 2, 0);
    grid->addWidget(m_pEquals, 2, 1);
    grid->setColumnStretch(2, 1);
    return group;
}

QWidget* CFilteringFormView::CreateProviderGroup() {
    auto* group = new QGroupBox("Provider's verdict", this);
    group->setObjectName("providerGroup");
    group->setToolTip("What your mail server wrote into the header it added to the email");
    auto* grid = new QGridLayout(group);
    m_pAuthFailCheck = new QCheckBox("If the sender's authentication failed", group);
    m_pAuthFailCheck->setObjectName("authFailCheck");
    grid->addWidget(m_pAuthFailCheck, 0, 0, 1, -1);
    // Each check box takes a full row and its choice the next one, so the second pair starts at
    // row 2.
    m_pAuthFailChoice = Choice(group, "authFail", grid, 1, 0);
    m_pProviderSpamCheck = new QCheckBox("If the mail server marked the email as spam", group);
    m_pProviderSpamCheck->setObjectName("providerSpamCheck");
    grid->addWidget(m_pProviderSpamCheck, 2, 0, 1, -1);
    m_pProviderSpamChoice = Choice(group, "providerSpam", grid, 3, 0);
    return group;
}

QWidget* CFilteringFormView::CreateBlacklistGroup() {
    auto* group = new QGroupBox("Blacklist", this);
    auto* grid = new QGridLayout(group);
    m_pBlacklistCheck = new QCheckBox("Check emails against a list of known spam sources", group);
    m_pBlacklistCheck->setObjectName("blacklistCheck");
    grid->addWidget(m_pBlacklistCheck, 0, 0, 1, -1);
    m_pFoundLabel = new QLabel("If found then: ", group);
    grid->addWidget(m_pFoundLabel, 1, 0, 1, -1);
    m_pBlacklistChoice = Choice(group, "blacklist", grid, 2, 0);
    m_pDomainCheck = new QCheckBox("Check for matches with the Domain Name", group);
    m_pDomainCheck->setObjectName("domainCheck");
    grid->addWidget(m_pDomainCheck, 3, 0, 1, -1);
    m_pDomainQuery = new QCheckBox(
        "Always query the item if only the Domain Name matches a Blacklist entry", group);
    m_pDomainQuery->setObjectName("domainQuery");
    grid->addWidget(m_pDomainQuery, 4, 0, 1, -1);
    m_pEditor = new QPlainTextEdit(group);
    m_pEditor->setObjectName("blacklistEditor");
    m_pEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // An address holds no tab; Tab moves on, or the keyboard could not leave.
    m_pEditor->setTabChangesFocus(true);
    // The editor's built-in menu is replaced by EditMenu, whose items follow the form's own
    // command states.
    m_pEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pEditor->setMinimumWidth(260);
    m_pEditor->setAutoFillBackground(true);
    grid->addWidget(m_pEditor, 5, 0, 1, -1);
    // The editor's row takes all the spare height; the other rows keep their natural size.
    grid->setRowStretch(5, 1);
    m_pLoadProblem = new QLabel(group);
    m_pLoadProblem->setObjectName("blacklistProblem");
    m_pLoadProblem->setWordWrap(true);
    // The message holds a path and an error text, which must be shown literally and not be read as
    // markup.
    m_pLoadProblem->setTextFormat(Qt::PlainText);
    m_pLoadProblem->hide();
    grid->addWidget(m_pLoadProblem, 6, 0, 1, -1);
    m_pItemCount = new QLabel(group);
    m_pItemCount->setObjectName("itemCount");
    m_pEdit = new QPushButton("Edit", group);
    m_pEdit->setObjectName("editButton");
    m_pEdit->setCheckable(true);
    grid->addWidget(m_pItemCount, 7, 0);
    grid->addWidget(m_pEdit, 7, 1, Qt::AlignRight);
    return group;
}

// The control signals used here come from user actions only: clicked, idClicked, activated and
// editingFinished are not sent by setChecked, setCurrentIndex or setText. PutValues can therefore
// fill the controls without starting a question or a rule update. The document's contentsChanged
// is the exception; LoadEditor deals with it.
void CFilteringFormView::Connect() {
    // The clicks that change what other controls may do.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_pSmallCheck),
                                    static_cast<QAbstractButton*>(m_pLargeCheck),
                                    static_cast<QAbstractButton*>(m_pAttachmentCheck),
                                    static_cast<QAbstractButton*>(m_pBlacklistCheck),
                                    static_cast<QAbstractButton*>(m_pDomainCheck),
                                    static_cast<QAbstractButton*>(m_pAuthFailCheck),
                                    static_cast<QAbstractButton*>(m_pProviderSpamCheck)})
        connect(button, &QAbstractButton::clicked, this, &CFilteringFormView::ApplyControlRules);
    // This is the only choice ApplyControlRules reads, so the other choice groups need no such
    // connection.
    connect(m_pBlacklistChoice, &QButtonGroup::idClicked, this,
            &CFilteringFormView::ApplyControlRules);
    // A chosen action goes straight into its field of m_values, which is why TakeValues does not
    // read these three boxes. The pointers stay valid when ShowSettings assigns m_values, since
    // the fields are overwritten in place.
    for (auto [box, value] : {std::pair{m_pInvalid, &m_values.nInvalidAction},
                              std::pair{m_pNotEqual, &m_values.nNotEqualsAction},
                              std::pair{m_pEquals, &m_values.nEqualsAction}}) {
        connect(box, &QComboBox::activated, this, [box, value](int) {
            *value = box->currentIndex() >= 0 ? box->currentData().toInt() : -1;
        });
    }
    connect(m_pMinSize, &QLineEdit::editingFinished, this,
            [this] { TakeSize(m_pMinSize, "If the email is smaller than", m_values.nMinSize); });
    connect(m_pMaxSize, &QLineEdit::editingFinished, this, [this] {
        // TakeSize runs first, so ConfirmLargeTest finds a usable number in the box even after a
        // refused entry.
        TakeSize(m_pMaxSize, "If the email is larger than", m_values.nMaxSize);
        ConfirmLargeTest();
    });
    connect(m_pLargeCheck, &QAbstractButton::clicked, this, &CFilteringFormView::ConfirmLargeTest);
    connect(m_pLargeChoice, &QButtonGroup::idClicked, this, &CFilteringFormView::ConfirmLargeTest);
    // The click has already toggled the checkable button; m_bEditMode is toggled to match, and
    // ApplyEditAppearance sets the button from it again.
    connect(m_pEdit, &QPushButton::clicked, this, [this] { SetEditMode(!m_bEditMode); });
    connect(m_pEditor->document(), &QTextDocument::contentsChanged, this, [this] {
        m_bEdited = true;
        m_countTimer.start();
    });
    connect(m_pEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The position is relative to the viewport, not to the frame around it. EditMenu brings
        // the items' states up to date before each popup.
        EditMenu()->popup(m_pEditor->viewport()->mapToGlobal(pos));
    });
}

// Discards whatever the form held, including blacklist text not yet applied, and starts again from
// the settings and the file. LoadEditor must precede ApplyControlRules, which uses the load state
// to show or hide the problem message. The direct RefreshItemCount spares the user the delay and
// stops the timer started by loading.
void CFilteringFormView::ShowSettings() {
    m_values = CSpamSettingsForm::CopyIn(m_watcher.Settings());
    // What the settings hold already stands, whoever set it.
    AcceptLargeTest();
    PutValues();
    LoadEditor();
    ApplyControlRules();
    RefreshItemCount();
}

// The settings are written back even when the blacklist cannot be: the early return skips only the
// blacklist part.
void CFilteringFormView::ApplySettings() {
    TakeValues();
    CSpamSettingsForm::CopyBack(m_values, m_watcher.Settings());
    // An unreadable file is left as it is: the editor never held its text.
    if (m_eLoad == CBlacklistEdit::State::Unreadable)
        return;
    CFilterEngine& engine = m_watcher.Engine();
    const std::string folder = m_watcher.DataFolder();
    // Only success makes the engine's text the new untouched text. After a failure m_bEdited keeps
    // its value, so edited text is sent again at the next attempt.
    if (CBlacklistEdit::Apply(engine, folder, EditorBytes(), m_watcher.Host())) {
        m_strLoaded = engine.Blacklist();
        m_bEdited = false;
    }
}

void CFilteringFormView::LoadEditor() {
    const CBlacklistEdit::CLoad load = CBlacklistEdit::Load(m_watcher.DataFolder());
    m_eLoad = load.eState;
    m_strLoaded = load.strText;
    QString text = Text::FromBytes(load.strText);
    // Text that does not encode back to the loaded bytes was not plain UTF-8: a lone byte E9 shown
    // as é would come back as C3 A9. The comparison must come before the line ends are changed, or
    // every file with CRLF would seem different.
    m_bEditorLatin1 = !load.strText.empty() && text.toUtf8().toStdString() != load.strText;
    text.replace("\r\n", "\n");
    m_pEditor->setPlainText(text);
    // setPlainText sends contentsChanged, whose handler marks the text as edited, so the mark has
    // to be cleared after it.
    m_bEdited = false;
    const bool unreadable = m_eLoad == CBlacklistEdit::State::Unreadable;
    m_pLoadProblem->setVisible(unreadable);
    if (unreadable)
        m_pLoadProblem->setText(
            QString("Tarnwick could not read the blacklist file %1 (%2). It is left as it is and "
                    "cannot be edited here.")
                .arg(Text::FromBytes(m_watcher.DataFolder() + CFilterEngine::kBlacklistFile),
                     Text::FromBytes(load.strError)));
    ApplyEditAppearance();
}

std::string CFilteringFormView::EditorBytes() const {
    // Untouched text goes back byte for byte.
    if (!m_bEdited)
        return m_strLoaded;
    const QString text = m_pEditor->toPlainText();
    if (m_bEditorLatin1) {
        // Text loaded as Latin-1 goes back as Latin-1 while every character fits in one byte. An é
        // (E9) fits; a single € (20AC) turns the whole text into UTF-8.
        const bool fits =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (fits)
            return text.toLatin1().toStdString();
    }
    return text.toUtf8().toStdString();
}

// Stores the number in the box, or refuses the text, puts the last good value back and says so.
// The value changes only when the text parses.
void CFilteringFormView::TakeSize(QLineEdit* box, const char* name, std::uint32_t& value) {
    const std::optional<std::uint32_t> size =
        CSpamSettingsForm::ParseSize(Text::ToBytes(box->text()));
    if (size) {
        value = *size;
        return;
    }
    // Restore the text before showing the message: the message box takes the focus, which can end
    // the editing again, and that call then finds the old number instead of the refused text.
    box->setText(QString::number(value));
    CMessageBox::Show(this, QString::fromStdString(CSpamSettingsForm::SizeRefusal(name, value)),
                      CMessageSink::Icon::Warning);
}

// Only these three fields of m_acceptedLarge are kept up to date. They belong together and are
// always accepted or restored as a set.
void CFilteringFormView::AcceptLargeTest() {
    m_acceptedLarge.bLargeCheck = m_values.bLargeCheck;
    m_acceptedLarge.nMaxSize = m_values.nMaxSize;
    m_acceptedLarge.nLargeChoice = m_values.nLargeChoice;
}

// Asks before the maximum-size test becomes one that deletes every message. It runs after a change
// of the check box, the choice or the size, reading all three controls afresh because any of them
// can complete the combination. On Yes the new test becomes the accepted one; otherwise the
// accepted one is put back.
void CFilteringFormView::ConfirmLargeTest() {
    // The question takes the focus from the size box, which can send editingFinished and lead back
    // here; the flag prevents a second question on top of the first.
    if (m_bAskingLarge)
        return;
    m_values.bLargeCheck = m_pLargeCheck->isChecked();
    m_values.nLargeChoice = m_pLargeChoice->checkedId();
    // Text that does not parse leaves the last good size in place and is not reported here;
    // TakeSize does that.
    if (const auto size = CSpamSettingsForm::ParseSize(Text::ToBytes(m_pMaxSize->text())))
        m_values.nMaxSize = *size;
    // No question is needed when the new test spares some messages, or when the accepted one
    // already deleted them all. So changing such a test into another of the same kind does not ask
    // again.
    if (!CSpamSettingsForm::DeletesEveryMessage(m_values) ||
        CSpamSettingsForm::DeletesEveryMessage(m_acceptedLarge)) {
        AcceptLargeTest();
        return;
    }
    m_bAskingLarge = true;
    const bool keep = CMessageBox::Ask(
        this, QString(CSpamSettingsForm::kEveryMessageWarning) + "\n\nKeep this setting?",
        CMessageBox::Buttons::YesNo, true);
    m_bAskingLarge = false;
    if (keep) {
        AcceptLargeTest();
        return;
    }
    m_values.bLargeCheck = m_acceptedLarge.bLargeCheck;
    m_values.nMaxSize = m_acceptedLarge.nMaxSize;
    m_values.nLargeChoice = m_acceptedLarge.nLargeChoice;
    m_pLargeCheck->setChecked(m_values.bLargeCheck);
    m_pMaxSize->setText(QString::number(m_values.nMaxSize));
    SetChoice(m_pLargeChoice, m_values.nLargeChoice);
    // setChecked sends no clicked signal, so the controls that depend on the check box must be
    // updated by hand.
    ApplyControlRules();
}

// Reads the controls into m_values, except the three sender actions, which are stored as soon as
// they are chosen. A size that does not parse brings up TakeSize's message and keeps the earlier
// number.
void CFilteringFormView::TakeValues() {
    m_values.bSmallCheck = m_pSmallCheck->isChecked();
    TakeSize(m_pMinSize, "If the email is smaller than", m_values.nMinSize);
    m_values.nSmallChoice = m_pSmallChoice->checkedId();
    m_values.bLargeCheck = m_pLargeCheck->isChecked();
    TakeSize(m_pMaxSize, "If the email is larger than", m_values.nMaxSize);
    m_values.nLargeChoice = m_pLargeChoice->checkedId();
    // Only m_values goes back to the accepted test. The controls keep what the user entered, so
    // ConfirmLargeTest can still find it and ask.
    if (CSpamSettingsForm::DeletesEveryMessage(m_values) &&
        !CSpamSettingsForm::DeletesEveryMessage(m_acceptedLarge)) {
        // Typed but not yet confirmed (the box still has the cursor): the
        // settings keep the test the user let stand until the question is
        // answered, when the cursor leaves the box.
        m_values.bLargeCheck = m_acceptedLarge.bLargeCheck;
        m_values.nMaxSize = m_acceptedLarge.nMaxSize;
        m_values.nLargeChoice = m_acceptedLarge.nLargeChoice;
    }
    m_values.bAttachmentCheck = m_pAttachmentCheck->isChecked();
    m_values.nAttachmentChoice = m_pAttachmentChoice->checkedId();
    m_values.bBlacklistCheck = m_pBlacklistCheck->isChecked();
    m_values.nBlacklistChoice = m_pBlacklistChoice->checkedId();
    m_values.bDomainCheck = m_pDomainCheck->isChecked();
    m_values.bDomainQuery = m_pDomainQuery->isChecked();
    m_values.bAuthFailCheck = m_pAuthFailCheck->isChecked();
    m_values.nAuthFailChoice = m_pAuthFailChoice->checkedId();
    m_values.bProviderSpamCheck = m_pProviderSpamCheck->isChecked();
    m_values.nProviderSpamChoice = m_pProviderSpamChoice->checkedId();
}

void CFilteringFormView::PutValues() {
    m_pSmallCheck->setChecked(m_values.bSmallCheck);
    m_pMinSize->setText(QString::number(m_values.nMinSize));
    SetChoice(m_pSmallChoice, m_values.nSmallChoice);
    m_pLargeCheck->setChecked(m_values.bLargeCheck);
    m_pMaxSize->setText(QString::number(m_values.nMaxSize));
    SetChoice(m_pLargeChoice, m_values.nLargeChoice);
    m_pAttachmentCheck->setChecked(m_values.bAttachmentCheck);
    SetChoice(m_pAttachmentChoice, m_values.nAttachmentChoice);
    for (auto [box, value] : {std::pair{m_pInvalid, m_values.nInvalidAction},
                              std::pair{m_pNotEqual, m_values.nNotEqualsAction},
                              std::pair{m_pEquals, m_values.nEqualsAction}}) {
        // The lists are rebuilt on each call, so clear() is needed to keep the three names from
        // piling up.
        box->clear();
        const CFilterEngine& engine = m_watcher.Engine();
        for (int action = 0; action < 3; ++action)
            box->addItem(QString::fromStdString(engine.ActionName(action)), action);
        // The items are added in order, so the index equals the action: 2 selects the third item.
        // A value such as 7 leaves the box blank, and m_values keeps it until the user picks an
        // action.
        box->setCurrentIndex(value >= 0 && value < 3 ? value : -1);
    }
    m_pBlacklistCheck->setChecked(m_values.bBlacklistCheck);
    SetChoice(m_pBlacklistChoice, m_values.nBlacklistChoice);
    m_pDomainCheck->setChecked(m_values.bDomainCheck);
    m_pDomainQuery->setChecked(m_values.bDomainQuery);
    m_pAuthFailCheck->setChecked(m_values.bAuthFailCheck);
    SetChoice(m_pAuthFailChoice, m_values.nAuthFailChoice);
    m_pProviderSpamCheck->setChecked(m_values.bProviderSpamCheck);
    SetChoice(m_pProviderSpamChoice, m_values.nProviderSpamChoice);
}

// Takes the check boxes and the blacklist choice from the controls, then sets what is enabled and
// shown. Sizes and the other choices are left alone, so half-typed text causes no message here.
void CFilteringFormView::ApplyControlRules() {
    m_values.bSmallCheck = m_pSmallCheck->isChecked();
    m_values.bLargeCheck = m_pLargeCheck->isChecked();
    m_values.bAttachmentCheck = m_pAttachmentCheck->isChecked();
    m_values.bBlacklistCheck = m_pBlacklistCheck->isChecked();
    m_values.nBlacklistChoice = m_pBlacklistChoice->checkedId();
    m_values.bDomainCheck = m_pDomainCheck->isChecked();
    m_values.bDomainQuery = m_pDomainQuery->isChecked();
    m_values.bAuthFailCheck = m_pAuthFailCheck->isChecked();
    m_values.bProviderSpamCheck = m_pProviderSpamCheck->isChecked();
    const CSpamSettingsForm::CControls controls = CSpamSettingsForm::Controls(m_values);
    m_pMinSize->setEnabled(controls.bMinSizeEnabled);
    EnableChoice(m_pSmallChoice, controls.bMinSizeEnabled);
    m_pMaxSize->setEnabled(controls.bMaxSizeEnabled);
    EnableChoice(m_pLargeChoice, controls.bMaxSizeEnabled);
    EnableChoice(m_pAttachmentChoice, controls.bAttachmentChoiceEnabled);
    EnableChoice(m_pBlacklistChoice, controls.bBlacklistChoiceEnabled);
    EnableChoice(m_pAuthFailChoice, controls.bAuthFailChoiceEnabled);
    EnableChoice(m_pProviderSpamChoice, controls.bProviderSpamChoiceEnabled);
    m_pFoundLabel->setEnabled(controls.bBlacklistChoiceEnabled);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pItemCount), static_cast<QWidget*>(m_pEdit),
          static_cast<QWidget*>(m_pDomainCheck), static_cast<QWidget*>(m_pEditor)})
        widget->setVisible(controls.bBlacklistShown);
    // The problem message needs both conditions: LoadEditor shows it for any unreadable file, and
    // this hides it again while the blacklist is switched off.
    m_pLoadProblem->setVisible(controls.bBlacklistShown &&
                               m_eLoad == CBlacklistEdit::State::Unreadable);
    m_pDomainQuery->setEnabled(controls.bDomainQueryEnabled);
    ApplyEditAppearance();
}

// Edit mode outlasts a reload, so the mode alone is not enough: with an unreadable file the editor
// stays read-only even if the mode is on.
bool CFilteringFormView::CanEdit() const {
    return m_bEditMode && m_eLoad != CBlacklistEdit::State::Unreadable;
}

void CFilteringFormView::SetEditMode(bool on) {
    m_bEditMode = on;
    ApplyEditAppearance();
}

void CFilteringFormView::ApplyEditAppearance() {
    const bool editing = CanEdit();
    m_pEditor->setReadOnly(!editing);
    QPalette palette = m_pEditor->palette();
    palette.setColor(QPalette::Base, editing ? kEditColour : kReadOnlyColour);
    // Both backgrounds are fixed light colours, so the text colour is fixed too; a dark theme's
    // light text would be hard to read on them.
    palette.setColor(QPalette::Text, Qt::black);
    m_pEditor->setPalette(palette);
    m_pEdit->setEnabled(m_eLoad != CBlacklistEdit::State::Unreadable);
    // setChecked does not send clicked, so this cannot call SetEditMode again.
    m_pEdit->setChecked(m_bEditMode);
}

QString CFilteringFormView::ItemCountText() const {
    const QTextDocument* document = m_pEditor->document();
    // Even an empty document has one block, and a block's length includes its separator, so an
    // empty last line has length 1. "a\nb\n" has three blocks and gives 2 items, "a\nb" also gives
    // 2, and an empty text gives 0. Empty lines further up are counted.
    int lines = document->blockCount();
    // The empty line after the last line end is no entry.
    if (lines > 0 && document->lastBlock().length() <= 1)
        --lines;
    return QString("%1 items").arg(lines);
}

void CFilteringFormView::RefreshItemCount() {
    // A direct call makes a pending delayed count needless.
    m_countTimer.stop();
    m_pItemCount->setText(ItemCountText());
}

// The menu is built at the first call and kept; the enabled states are worked out anew at each
// call. Each action carries its command id as data, which the second loop uses to look up the
// state.
QMenu* CFilteringFormView::EditMenu() {
    if (!m_pEditMenu) {
        m_pEditMenu = new QMenu(this);
        m_pEditMenu->setObjectName("menu203");
        const std::pair<const char*, int> items[] = {
            {"Cu&t", Cmd::Cut},     {"&Copy", Cmd::Copy},
            {"&Paste", Cmd::Paste}, {"Select &All", Cmd::SelectAll},
            {"&Undo", Cmd::Undo},   {"&Redo", Cmd::Redo}};
        for (const auto& [text, id] : items) {
            if (id == Cmd::Undo)
                m_pEditMenu->addSeparator();
            QAction* action = m_pEditMenu->addAction(text);
            action->setData(id);
            const int command = id;
            // The command is checked again when it is chosen, since its state may have changed
            // while the menu was open.
            connect(action, &QAction::triggered, this, [this, command] { RunIfEnabled(command); });
        }
    }
    for (QAction* action : m_pEditMenu->actions()) {
        // Separators are actions too, but carry no command id.
        if (action->isSeparator())
            continue;
        CCommandState state;
        Takes(action->data().toInt(), state);
        action->setEnabled(state.bEnabled);
    }
    return m_pEditMenu;
}

void CFilteringFormView::BindCommands() {
    // The Edit commands act on the rule text while the form has the focus.
    auto editing = [this] { return CanEdit() && !m_pEditor->isHidden(); };
    auto selection = [this] { return m_pEditor->textCursor().hasSelection(); };
    // The two local functions are captured by value because they are gone when BindCommands
    // returns. Copy and Select All leave out the editing condition, so they also work on read-only
    // text.
    Bind(
        Cmd::Cut, [this] { m_pEditor->cut(); }, [=] { return editing() && selection(); });
    Bind(
        Cmd::Copy, [this] { m_pEditor->copy(); }, selection);
    Bind(
        Cmd::Paste, [this] { m_pEditor->paste(); },
        [=, this] { return editing() && m_pEditor->canPaste(); });
    Bind(Cmd::SelectAll, [this] {
        // The focus moves to the editor so that the commands and keys that follow act on the text
        // just selected.
        m_pEditor->setFocus();
        m_pEditor->selectAll();
    });
    // setPlainText clears the undo history, so Undo cannot go back beyond the text last loaded.
    Bind(
        Cmd::Undo, [this] { m_pEditor->undo(); },
        [=, this] { return editing() && m_pEditor->document()->isUndoAvailable(); });
    Bind(
        Cmd::Redo, [this] { m_pEditor->redo(); },
        [=, this] { return editing() && m_pEditor->document()->isRedoAvailable(); });
}
