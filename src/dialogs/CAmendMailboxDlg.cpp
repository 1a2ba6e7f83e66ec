#include "CAmendMailboxDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "CHelpManual.h"
#include "CMessageBox.h"
#include "CText.h"
#include "check/CMailWatcher.h"
#include "records/CAccountList.h"

namespace {
QLineEdit* NumberEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit)); // digits only
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance("0000000000") + 16);
    return edit;
}
} // namespace

CAmendMailboxDlg::CAmendMailboxDlg(const CAmendMailbox& values, const CAccountList& accounts,
                                   QWidget* parent)
    : QDialog(parent), m_values(values), m_accounts(accounts) {
    setObjectName("amendMailbox");
    setWindowTitle("Amend Mailbox");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_pName = new QLineEdit(this);
    form->addRow("&Account name:", m_pName);
    AddServerRows(form);
    m_pFilter = new QCheckBox("Always check this account for &Spam mail", this);
    form->addRow(QString(), m_pFilter);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAmendMailboxDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAmendMailboxDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { CHelpManual::Open(CHelpManual::kAmendMailbox, this); });
    CHelpManual::BindF1(this, [] { return QString(CHelpManual::kAmendMailbox); });

    m_pName->setText(Text::FromBytes(values.m_strAccountName));
    m_pServer->setText(Text::FromBytes(values.m_strServer));
    m_pUser->setText(Text::FromBytes(values.m_strUserName));
    m_pPassword->setText(Text::FromBytes(values.m_strPassword));
    m_pPort->setText(QString::fromStdString(values.m_strPort));
    m_pTimeout->setText(QString::fromStdString(values.m_strTimeout));
    m_pFilter->setChecked(values.m_bAlwaysFilter != 0);
    setMinimumWidth(420);
}

void CAmendMailboxDlg::AddServerRows(QFormLayout* form) {
    m_pServer = new QLineEdit(this);
    form->addRow("POP3 Se&rver:", m_pServer);
    m_pUser = new QLineEdit(this);
    form->addRow("&User name:", m_pUser);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    form->addRow("&Password:", m_pPassword);
    m_pPort = NumberEdit(this);
    form->addRow("Server P&ort", m_pPort);
    m_pTimeout = NumberEdit(this);
    form->addRow("&Timeout (Seconds)", m_pTimeout);
}

CAmendMailbox CAmendMailboxDlg::Values() const {
    CAmendMailbox values = m_values;
    values.m_strAccountName = Text::ToBytes(m_pName->text());
    values.m_strServer = Text::ToBytes(m_pServer->text());
    values.m_strUserName = Text::ToBytes(m_pUser->text());
    values.m_strPassword = Text::ToBytes(m_pPassword->text());
    values.m_strPort = Text::ToBytes(m_pPort->text());
    values.m_strTimeout = Text::ToBytes(m_pTimeout->text());
    values.m_bAlwaysFilter = m_pFilter->isChecked() ? 1 : 0;
    return values;
}

void CAmendMailboxDlg::accept() {
    const std::string message = Values().Validate(m_accounts);
    if (!message.empty()) {
        CMessageBox::Show(this, Text::FromBytes(message), CMessageSink::Icon::Information);
        return;
    }
    QDialog::accept();
}

bool CAmendMailboxDlg::AmendAccount(CMailWatcher& watcher, int index, QWidget* parent) {
    CPopAccounts* account = watcher.AccountAt(index);
    if (!account)
        return false;
    CAmendMailbox values;
    values.Load(*account);
    CAmendMailboxDlg dialog(values, watcher.Accounts(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    std::string error;
    if (!dialog.Values().Store(*account, &error)) {
        CMessageBox::Show(parent, "The password cannot be stored: " + Text::FromBytes(error),
                          CMessageSink::Icon::Stop);
        return false;
    }
    return true;
}
