#include "CAmendMailboxDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "CBrowseEdit.h"
#include "CDialogArt.h"
#include "CLoginTryProgress.h"
#include "CSignInFields.h"
#include "CTrustCertificateDlg.h"
#include "check/CAuthservIds.h"
#include "check/CCertificateTrust.h"
#include "check/CLoginSecret.h"
#include "check/CMailWatcher.h"
#include "forms/CAccountValidation.h"
#include "forms/CLoginTry.h"
#include "forms/CMailboxSecurity.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CSoundPlayer.h"
#include "guikit/CText.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "services/CMailboxSignIn.h"

namespace {
// The validator also lets the field be empty and sets no upper limit; judging the entry is left to
// Validate in accept.
QLineEdit* NumberEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit)); // digits only
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance("0000000000") + 16);
    return edit;
}
} // namespace

CAmendMailboxDlg::CAmendMailboxDlg(const CAmendMailbox& values, const CAccountList& accounts,
                                   QWidget* parent, const CProfileStore* profile)
    : QDialog(parent), m_values(values), m_accounts(accounts), m_pProfile(profile) {
    setObjectName("amendMailbox");
    setWindowTitle("Amend Mailbox");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_pName = new QLineEdit(this);
    form->addRow("&Account name:", m_pName);
    AddServerRows(form);
    m_pFilter = new QCheckBox("Always check this account for &Spam mail", this);
    form->addRow(QString(), m_pFilter);
    m_pAuthservId = new QLineEdit(this);
    m_pAuthservId->setObjectName("authservId");
    m_pAuthservId->setPlaceholderText("optional, such as mx.example.com");
    m_pAuthservId->setToolTip("The name your mail server writes first in its "
                              "Authentication-Results lines. When given, only those lines count "
                              "as the server's verdict on a sender's authentication.");
    form->addRow("Server's authserv-&id:", m_pAuthservId);
    AddSoundRow(form);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // Test stands apart from the buttons that close the dialog.
    m_pTest = new QPushButton("&Test", this);
    m_pTest->setToolTip("Log in to the mailbox once with these settings; no message is read");
    m_pTest->setEnabled(false);
    m_pTest->setAutoDefault(false);
    connect(m_pTest, &QPushButton::clicked, this, &CAmendMailboxDlg::TestMailbox);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pTest);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addLayout(row);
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
    m_pSound->SetText(Text::FromBytes(values.m_strSound));
    // A value this version does not know shows as the safe choice.
    const int shown = m_pSecurity->findData(values.m_nSecurity);
    m_pSecurity->setCurrentIndex(shown >= 0 ? shown : 0);
    m_nSecurity = m_pSecurity->currentData().toInt();
    connect(m_pSecurity, &QComboBox::currentIndexChanged, this, &CAmendMailboxDlg::SecurityChosen);
    connect(m_pServer, &QLineEdit::textChanged, this, &CAmendMailboxDlg::ShowSecurityState);
    connect(m_pPort, &QLineEdit::textChanged, this, &CAmendMailboxDlg::ShowSecurityState);
    connect(m_pCertificate, &QPushButton::clicked, this, [this] {
        if (m_pTrust)
            CTrustCertificateDlg::Offer(*m_pTrust, CAccountValidation::Trim(Values().m_strServer),
                                        m_pPort->text().toInt(), this);
        ShowSecurityState();
    });
    ShowSecurityState();
    setMinimumWidth(420);
}

void CAmendMailboxDlg::AddServerRows(QFormLayout* form) {
    m_pServer = new QLineEdit(this);
    form->addRow("POP3 Se&rver:", m_pServer);
    auto* security = new QHBoxLayout;
    m_pSecurity = new QComboBox(this);
    for (const std::int32_t value :
         {CPopAccounts::SECURITY_TLS, CPopAccounts::SECURITY_STARTTLS, CPopAccounts::SECURITY_NONE})
        m_pSecurity->addItem(CMailboxSecurity::Name(value), value);
    security->addWidget(m_pSecurity);
    m_pCertificate = new QPushButton("&Certificate...", this);
    m_pCertificate->setToolTip("Show the certificate the last check refused, to trust it");
    security->addWidget(m_pCertificate);
    security->addStretch();
    // A row that holds a layout gets no buddy of its own: without one the
    // label would show its ampersand instead of the underlined key.
    auto* securityLabel = new QLabel("S&ecurity:", this);
    securityLabel->setBuddy(m_pSecurity);
    form->addRow(securityLabel, security);
    m_pWarning = new QLabel(this);
    m_pWarning->setWordWrap(true);
    m_pWarning->setStyleSheet("color: #b00020;");
    form->addRow(QString(), m_pWarning);
    m_pUser = new QLineEdit(this);
    form->addRow("&User name:", m_pUser);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pSignIn = new CSignInFields(form, "&Password:", m_pPassword, m_pProfile);
    // The warning names what the method sends.
    connect(m_pSignIn, &CSignInFields::Changed, this, &CAmendMailboxDlg::ShowSecurityState);
    // A provider's server typed in chooses its sign-in.
    connect(m_pServer, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_pSignIn->ServerTyped(Text::ToBytes(text)); });
    m_pPort = NumberEdit(this);
    form->addRow("Server P&ort", m_pPort);
    m_pTimeout = NumberEdit(this);
    // T is the Test button's; every other letter of "Timeout" has a row.
    form->addRow("Timeout (Secon&ds)", m_pTimeout);
}

void CAmendMailboxDlg::AddSoundRow(QFormLayout* form) {
    auto* row = new QHBoxLayout;
    m_pSound = new CBrowseEdit("Select WAV file", "WAV file (*.wav)", this);
    m_pSound->setToolTip("Empty: the sound of Options > General");
    row->addWidget(m_pSound, 1);
    m_pPlay = new QToolButton(this);
    m_pPlay->setIcon(CDialogArt::PlayIcon());
    m_pPlay->setToolTip("Play the sound file");
    row->addWidget(m_pPlay);
    auto* label = new QLabel("Sound for &new mail:", this);
    label->setBuddy(m_pSound);
    form->addRow(label, row);
    connect(m_pPlay, &QToolButton::clicked, this, [this] {
        if (m_pSound->Text().isEmpty())
            return;
        if (!m_pPlayer)
            m_pPlayer = new CSoundPlayer(this);
        m_pPlayer->Play(m_pSound->Text());
    });
}

namespace {
// A text the user left as shown keeps its stored bytes, also when they are
// not UTF-8 (a password typed on a Latin-1 terminal must not change).
std::string Typed(const QString& text, const std::string& stored) {
    return text == Text::FromBytes(stored) ? stored : Text::ToBytes(text);
}
std::string Typed(const QLineEdit* edit, const std::string& stored) {
    return Typed(edit->text(), stored);
}
} // namespace

CAmendMailbox CAmendMailboxDlg::Values() const {
    CAmendMailbox values = m_values;
    values.m_strAccountName = Typed(m_pName, m_values.m_strAccountName);
    values.m_strServer = Typed(m_pServer, m_values.m_strServer);
    values.m_strUserName = Typed(m_pUser, m_values.m_strUserName);
    values.m_strPassword = Typed(m_pPassword, m_values.m_strPassword);
    values.m_strPort = Text::ToBytes(m_pPort->text());
    values.m_strTimeout = Text::ToBytes(m_pTimeout->text());
    values.m_bAlwaysFilter = m_pFilter->isChecked() ? 1 : 0;
    values.m_nSecurity = m_pSecurity->currentData().toInt();
    values.m_strSound = Typed(m_pSound->Text(), m_values.m_strSound);
    return values;
}

// Hands ChooseSecurity the previous choice with the current port, then shows the port it leaves.
// By now the combo box holds only the new choice, so m_nSecurity has to remember the old one; it
// is updated here for the next change.
void CAmendMailboxDlg::SecurityChosen() {
    CAmendMailbox rule;
    rule.m_nSecurity = m_nSecurity;
    rule.m_strPort = Text::ToBytes(m_pPort->text());
    rule.ChooseSecurity(m_pSecurity->currentData().toInt());
    m_pPort->setText(QString::fromStdString(rule.m_strPort));
    m_nSecurity = rule.m_nSecurity;
    ShowSecurityState();
}

void CAmendMailboxDlg::SetCertificateTrust(CCertificateTrust* trust) {
    m_pTrust = trust;
    m_pTest->setEnabled(trust != nullptr);
    ShowSecurityState();
}

void CAmendMailboxDlg::ShowSecurityState() {
    const std::int32_t security = m_pSecurity->currentData().toInt();
    // Hidden, not just emptied, so that the dialog does not hold a blank row.
    const QString warning =
        CMailboxSecurity::UnencryptedWarning(security, m_pSignIn && m_pSignIn->Value().UsesToken());
    m_pWarning->setText(warning);
    // A word-wrapped label makes the form lay out by height for width, and
    // that way the form kept the heights its rows had while hidden: after
    // the sign-in rows changed, a shown row got no height at all and the
    // next one was drawn over it. The warning takes its height for its
    // width as a fixed height instead (FitHeight); setText asks for height
    // for width again, so this follows every text.
    QSizePolicy policy = m_pWarning->sizePolicy();
    policy.setHeightForWidth(false);
    m_pWarning->setSizePolicy(policy);
    m_pWarning->setVisible(!warning.isEmpty());
    FitHeight();
    m_pCertificate->setEnabled(
        m_pTrust && !CMailboxSecurity::SendsPasswordInClear(security) &&
        m_pTrust->Refused(CAccountValidation::Trim(Text::ToBytes(m_pServer->text())),
                          m_pPort->text().toInt()) != nullptr);
}

void CAmendMailboxDlg::FitHeight() {
    // The warning wraps, so the height the rows need depends on the width:
    // the warning is as high as its lines at its column's width (the server
    // field's), and the dialog as high as the rows then need, neither
    // clipping the warning nor keeping its room when it is hidden.
    if (!isVisible())
        return;
    layout()->activate();
    if (!m_pWarning->isHidden()) {
        m_pWarning->setFixedHeight(m_pWarning->heightForWidth(m_pServer->width()));
        layout()->activate();
    }
    resize(width(),
           std::max(layout()->totalSizeHint().height(), layout()->totalMinimumSize().height()));
}

void CAmendMailboxDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A wider or narrower dialog wraps the warning into other lines.
    if (event->oldSize().width() != event->size().width())
        FitHeight();
}

void CAmendMailboxDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitHeight();
}

void CAmendMailboxDlg::accept() {
    if (CheckFields())
        QDialog::accept();
}

void CAmendMailboxDlg::TestMailbox() {
    if (!m_pTrust || !CheckFields())
        return;
    // The values as OK would store them, on a mailbox of their own.
    CPopAccounts account;
    std::string error;
    if (!Values().Store(account, &error)) {
        CMessageBox::Show(this, "The password cannot be used: " + Text::FromBytes(error),
                          CMessageSink::Icon::Stop);
        return;
    }
    CLoginTry::CLogin login;
    login.strServer = account.GetServer();
    login.nPort = account.m_nPort;
    login.nSecurity = account.m_nSecurity;
    login.strUser = account.GetUserName();
    login.dwTimeout = account.m_dwTimeout;
    // An OAuth2 token is the stored mailbox's own (refreshed when it has
    // expired); a token command runs during the try.
    login.signIn = m_pSignIn->Value();
    login.pSecrets = m_pSecrets;
    login.pAccount = m_pStored;
    if (!login.signIn.UsesToken() && !account.ReadPassword(login.strPassword, error)) {
        CMessageBox::Show(this, "The password cannot be used: " + Text::FromBytes(error),
                          CMessageSink::Icon::Stop);
        return;
    }
    const CLoginTry::CResult result = CLoginTryProgress::Run(this, *m_pTrust, login);
    ShowSecurityState();
    if (result.bCancelled)
        return;
    if (result.bLoggedIn)
        CMessageBox::Show(
            this,
            Text::FromBytes(CLoginTry::SuccessText(login.strServer, login.nPort, login.nSecurity)),
            CMessageSink::Icon::Information);
    else
        CMessageBox::Show(this,
                          Text::FromBytes(CLoginTry::FailureText(login.strServer, login.nPort,
                                                                 login.nSecurity, result)),
                          CMessageSink::Icon::Warning);
}

bool CAmendMailboxDlg::CheckFields() {
    CAmendMailbox::Field field = CAmendMailbox::Field::None;
    const std::string message = Values().Validate(m_accounts, &field);
    const CMailboxSignIn signIn = m_pSignIn->Value();
    if (const std::string problem = signIn.Problem(); message.empty() && !problem.empty()) {
        CMessageBox::Show(this, Text::FromBytes(problem), CMessageSink::Icon::Information);
        QWidget* target = m_pSignIn->FieldToMend();
        target->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
        return false;
    }
    const std::string authservRefusal = CAuthservIds::Refusal(Text::ToBytes(m_pAuthservId->text()));
    if (message.empty() && !authservRefusal.empty()) {
        CMessageBox::Show(this, Text::FromBytes(authservRefusal), CMessageSink::Icon::Information);
        m_pAuthservId->setFocus(Qt::OtherFocusReason);
        m_pAuthservId->selectAll();
        return false;
    }
    if (!message.empty()) {
        CMessageBox::Show(this, Text::FromBytes(message), CMessageSink::Icon::Information);
        // The cursor goes to the field to mend, its text selected.
        const std::pair<CAmendMailbox::Field, QLineEdit*> edits[] = {
            {CAmendMailbox::Field::Name, m_pName}, {CAmendMailbox::Field::Server, m_pServer},
            {CAmendMailbox::Field::User, m_pUser}, {CAmendMailbox::Field::Password, m_pPassword},
            {CAmendMailbox::Field::Port, m_pPort}, {CAmendMailbox::Field::Timeout, m_pTimeout}};
        for (const auto& [which, edit] : edits)
            if (which == field) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            }
        return false;
    }
    return true;
}

bool CAmendMailboxDlg::AmendAccount(CMailWatcher& watcher, int index, QWidget* parent) {
    CPopAccounts* account = watcher.AccountAt(index);
    if (!account)
        return false;
    CAmendMailbox values;
    values.Load(*account);
    values.m_strSound = watcher.MailboxSounds().Get(account->GetAccountName());
    CAmendMailboxDlg dialog(values, watcher.Accounts(), parent, &watcher.Profile());
    dialog.SetCertificateTrust(&watcher.CertificateTrust());
    dialog.SetLoginSecret(&watcher.LoginSecret(), account);
    const CMailboxSignIn storedSignIn =
        CMailboxSignIn::Load(watcher.Profile(), account->GetAccountName());
    dialog.SignIn()->SetValue(storedSignIn);
    CAuthservIds& ids = watcher.AuthservIds();
    const std::string formerName = account->GetAccountName();
    dialog.AuthservIdEdit()->setText(Text::FromBytes(ids.Of(formerName)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    std::string error;
    const CAmendMailbox typed = dialog.Values();
    if (!typed.Store(*account, &error)) {
        CMessageBox::Show(parent, "The password cannot be stored: " + Text::FromBytes(error),
                          CMessageSink::Icon::Stop);
        return false;
    }
    // What the profile keeps under the mailbox's name goes with it to a new
    // name, then takes the values typed.
    watcher.MailboxRenamed(formerName, index);
    const std::string name = account->GetAccountName();
    if (!ids.Set(name, Text::ToBytes(dialog.AuthservIdEdit()->text())))
        CMessageBox::Show(parent, "The authserv-id cannot be stored in the profile.",
                          CMessageSink::Icon::Warning);
    if (!watcher.MailboxSounds().Set(name, typed.m_strSound))
        CMessageBox::Show(parent, "The mailbox's sound cannot be stored in the profile.",
                          CMessageSink::Icon::Warning);
    const CMailboxSignIn signIn = dialog.SignIn()->Value();
    if (!(signIn == storedSignIn)) {
        // A password mailbox keeps no values, as the command line leaves it.
        const bool stored = signIn == CMailboxSignIn()
                                ? CMailboxSignIn::Remove(watcher.Profile(), name)
                                : signIn.Save(watcher.Profile(), name);
        if (!stored)
            CMessageBox::Show(parent, "The sign-in method cannot be stored in the profile.",
                              CMessageSink::Icon::Warning);
        else if (signIn.m_method == CMailboxSignIn::Method::OAuth2 &&
                 (storedSignIn.m_method != signIn.m_method ||
                  storedSignIn.m_strProvider != signIn.m_strProvider))
            CMessageBox::Show(parent,
                              Text::FromBytes("Sign in to " + name +
                                              " with Mailboxes > Sign In... before its next "
                                              "check: it now signs in in the browser."),
                              CMessageSink::Icon::Information);
    }
    return true;
}
