/*
 * Edits one filter rule in a form whose fields depend on the kind of list it belongs to. The
 * constructor copies the rule into m_loaded, fills the boxes and hides those the kind does not
 * use; the rule itself is not changed. ApplyConditionRule then follows the chosen condition and
 * shows or hides the text and case fields. On OK, accept has CRuleValidation check what Entry()
 * collects, and closes the dialog only when there is no refusal. Entry() is also how a caller
 * reads the result.
 */
#include "CFilterSetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "filter/CFilterEngine.h"
#include "filter/CFilterTables.h"
#include "filter/CFilterText.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"

namespace {

// Rule values may be long (a list of words); the edit must not cut them.
constexpr int kMaxValueLength = 1 << 24;

// The friends picture: two heads side by side.
QPixmap FriendsPicture() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(46, 125, 50), QColor(76, 175, 80)};
    const qreal x[] = {17, 31};
    // The second figure is painted over the edge of the first: the bodies run from x 6 to 28 and
    // from 20 to 42, while the heads only touch at 24.
    for (int i = 0; i < 2; ++i) {
        painter.setBrush(colours[i]);
        painter.drawEllipse(QPointF(x[i], 16), 7, 7);
        painter.drawRoundedRect(QRectF(x[i] - 11, 25, 22, 18), 9, 9);
    }
    return pixmap;
}

} // namespace

CFilterSetupDialog::CFilterSetupDialog(const CFilterEngine& engine, FilterList kind,
                                       const QString& listName, const CFilterElement& rule,
                                       QWidget* parent)
    : CRuleDialog(parent), m_eKind(kind) {
    setObjectName("filterSetupDialog");
    setWindowTitle("Filter Setup");
    setMinimumWidth(400);
    // What was loaded is kept both as bytes and as displayed text, so that Entry can tell whether
    // the user changed a field.
    m_loaded.nCondition = rule.m_nCondition;
    m_loaded.nAction = rule.m_nAction;
    m_loaded.bCaseMatters = rule.m_bCaseMatters != 0;
    m_loaded.nAddressPart = rule.m_nAddressPart;
    m_loaded.strHeader =
        CRuleValidation::HasHeader(kind) ? engine.HeaderName(rule.m_nHeader, &rule) : "";
    m_loaded.strValue = rule.m_strValue;
    m_strLoadedValue = Text::FromBytes(m_loaded.strValue);
    m_strLoadedHeader = Text::FromBytes(m_loaded.strHeader);

    m_pIf = new QLabel("If " + listName, this);
    m_pIf->setObjectName("ifText");
    QFont bold = m_pIf->font();
    bold.setBold(true);
    m_pIf->setFont(bold);
    m_pAddressPart = new QComboBox(this);
    m_pAddressPart->setObjectName("addressPart");
    m_pHeader = new QComboBox(this);
    m_pHeader->setObjectName("headerName");
    m_pHeader->setEditable(true);
    // A typed header name stays in the edit field and is not added to the list.
    m_pHeader->setInsertPolicy(QComboBox::NoInsert);
    m_pCondition = new QComboBox(this);
    m_pCondition->setObjectName("condition");
    m_pValue = new QLineEdit(this);
    m_pValue->setObjectName("value");
    // Must come before the text is set, because a line edit cuts text to its limit, 32767
    // characters unless changed, and Entry would then take the shortened text for an edit.
    m_pValue->setMaxLength(kMaxValueLength);
    m_pValue->setMinimumWidth(320);
    m_pValue->setPlaceholderText("The text to compare with");
    m_pCase = new QCheckBox("Case Matters", this);
    m_pCase->setObjectName("caseMatters");
    m_pActionLabel = new QLabel("Then:", this);
    m_pAction = new QComboBox(this);
    m_pAction->setObjectName("action");
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName("picture");
    m_pPicture->setPixmap(FriendsPicture());
    m_pPicture->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFilterSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFilterSetupDialog::reject);
    CHelpManual::BindF1(this, [] { return QString(CHelpManual::kFilters); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pIf, 0, 0, 1, 2);
    layout->addWidget(m_pPicture, 0, 2, 3, 1, Qt::AlignTop | Qt::AlignRight);
    // The address part and the header name take the same place.
    layout->addWidget(m_pAddressPart, 1, 0);
    layout->addWidget(m_pHeader, 1, 0);
    layout->addWidget(m_pCondition, 1, 1);
    layout->addWidget(m_pValue, 2, 0, 1, 2);
    layout->addWidget(m_pCase, 3, 0, 1, 2);
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(m_pActionLabel);
    actionRow->addWidget(m_pAction, 1);
    layout->addLayout(actionRow, 4, 0, 1, 2);
    layout->addWidget(buttons, 5, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    // The conditions in order, the second selected until the rule's own is found.
    std::vector<std::int32_t> conditions = CRuleValidation::OfferedConditions(kind);
    // A rule may hold a known condition that this kind does not offer. It is added at the end of
    // the list, so opening such a rule and pressing OK keeps its condition.
    const bool named = rule.m_nCondition >= FC_CONTAINS && rule.m_nCondition <= FC_IS_MISSING;
    if (named && !CRuleValidation::IsOffered(kind, rule.m_nCondition))
        conditions.push_back(rule.m_nCondition);
    for (std::int32_t condition : conditions)
        m_pCondition->addItem(QString::fromStdString(engine.ConditionName(condition)), condition);
    m_pCondition->setCurrentIndex(m_pCondition->count() > 1 ? 1 : 0);
    for (int action = 0; action < 3; ++action)
        m_pAction->addItem(QString::fromStdString(engine.ActionName(action)), action);
    m_pAction->setCurrentIndex(0);
    // These calls come after the default rows are set: SelectByData leaves the selection alone
    // when the value is not in the box.
    SelectByData(m_pAction, rule.m_nAction);
    SelectByData(m_pCondition, rule.m_nCondition);

    if (CRuleValidation::HasAddressPart(kind)) {
        m_pAddressPart->addItem("Email Address", AP_EMAIL_ADDRESS);
        m_pAddressPart->addItem("Domain Name", AP_DOMAIN_NAME);
        const int part = rule.m_nAddressPart;
        // A part other than 0 or 1 selects nothing and leaves the box blank, and Entry then
        // returns 0 for it.
        m_pAddressPart->setCurrentIndex(part == 0 || part == 1 ? part : -1);
    }
    if (CRuleValidation::HasHeader(kind)) {
        // The names are views with a length and no promised end mark, so the length is passed
        // along.
        for (std::string_view name : CFilterTables::kHeaderNames)
            m_pHeader->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
        // The list must be filled by now, as its count tells a listed header from one of the
        // rule's own. That one has no row and is shown as typed text.
        if (rule.m_nHeader == -1 || rule.m_nHeader >= m_pHeader->count())
            m_pHeader->setEditText(m_strLoadedHeader);
        else
            m_pHeader->setCurrentIndex(rule.m_nHeader);
    }
    m_pAddressPart->setVisible(CRuleValidation::HasAddressPart(kind));
    m_pHeader->setVisible(CRuleValidation::HasHeader(kind));
    m_pAction->setVisible(CRuleValidation::HasAction(kind));
    m_pActionLabel->setVisible(CRuleValidation::HasAction(kind));
    m_pPicture->setVisible((kind == FilterList::Friends));
    if (!CRuleValidation::HasAddressPart(kind) && !CRuleValidation::HasHeader(kind)) {
        // Subject: the condition takes the whole row.
        layout->removeWidget(m_pCondition);
        layout->addWidget(m_pCondition, 1, 0, 1, 2);
    }

    m_pValue->setText(m_strLoadedValue);
    m_pValue->setCursorPosition(0);
    m_pCase->setChecked(m_loaded.bCaseMatters);
    // Connected only after the boxes are filled, so that filling them does not run the rule on a
    // half-built form; the direct call below then sets the first state.
    connect(m_pCondition, &QComboBox::currentIndexChanged, this,
            &CFilterSetupDialog::ApplyConditionRule);
    ApplyConditionRule();
    FocusFirstField();
}

// Chooses the header for a header rule, otherwise the value if the condition uses one, and selects
// its text so that typing replaces it. It tests isHidden because isVisible is false for every
// control until the dialog is shown. ApplyConditionRule must have run before, as it decides
// whether the value is hidden.
void CFilterSetupDialog::FocusFirstField() {
    // What the user comes to type is the text to match (a header rule's
    // header first); typed into the condition list it would pick a condition.
    QLineEdit* first = nullptr;
    if (CRuleValidation::HasHeader(m_eKind))
        first = m_pHeader->lineEdit();
    else if (!m_pValue->isHidden())
        first = m_pValue;
    if (!first)
        return;
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
}

void CFilterSetupDialog::SelectByData(QComboBox* box, int data) {
    const int index = box->findData(data);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Hides the text and case fields for a condition that compares no text. Their contents stay, so
// they return with the next condition that needs them, and Entry still reports them meanwhile.
void CFilterSetupDialog::ApplyConditionRule() {
    const bool compares = CRuleValidation::ComparesText(m_pCondition->currentData().toInt());
    m_pValue->setVisible(compares);
    m_pCase->setVisible(compares);
    // No empty rows where the hidden controls were; the width stays.
    if (isVisible()) {
        // The layout has to be worked out again first, or the height hint would still count the
        // controls as they were.
        layout()->activate();
        resize(width(), minimumSizeHint().height());
    }
}

// Collects the form without checking it, hidden fields included. Kinds without an address part
// have an empty box there, whose index of -1 gives part 0.
CRuleEntry CFilterSetupDialog::Entry() const {
    CRuleEntry fields;
    fields.nCondition = m_pCondition->currentData().toInt();
    fields.nAction =
        m_pAction->currentIndex() >= 0 ? m_pAction->currentData().toInt() : m_loaded.nAction;
    fields.bCaseMatters = m_pCase->isChecked();
    fields.nAddressPart =
        m_pAddressPart->currentIndex() >= 0 ? m_pAddressPart->currentData().toInt() : 0;
    const QString header = m_pHeader->currentText();
    // Text the user left alone is returned as the loaded bytes. Converting it back from the
    // display could change bytes that did not survive the conversion to QString.
    fields.strHeader = header == m_strLoadedHeader ? m_loaded.strHeader : Text::ToBytes(header);
    const QString value = m_pValue->text();
    fields.strValue = value == m_strLoadedValue ? m_loaded.strValue : Text::ToBytes(value);
    return fields;
}

// An empty refusal means the entry is accepted. Otherwise the reason is shown and the dialog stays
// open with everything that was typed.
void CFilterSetupDialog::accept() {
    const CRuleEntry entry = Entry();
    const std::string refusal = CRuleValidation::Refusal(m_eKind, entry);
    if (!refusal.empty()) {
        CMessageBox::Show(this, QString::fromStdString(refusal), CMessageSink::Icon::Warning);
        // The cursor goes where the missing text belongs.
        const bool header = CRuleValidation::HasHeader(m_eKind) &&
                            !CRuleValidation::IsHeaderName(CFilterText::Trim(entry.strHeader));
        QWidget* field = header ? static_cast<QWidget*>(m_pHeader) : m_pValue;
        // The value field may be hidden by the current condition, and then the focus stays where
        // it is.
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}
