/*
 * Runs the wizard that collects a new mailbox page by page into a plan object. Each page is built
 * once, filled from the plan, and given a check; CheckPage copies the controls into the plan and
 * lets the plan validate them. Some choices, such as the connection type, are stored as soon as
 * they change, because other controls depend on them. The last page's check is TryMailbox, which
 * may log in to the server before the wizard finishes. OnPageChanged resets the outcome of that
 * try and sets the buttons on every page change.
 */
#include "CNewAccountWiz.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "CDialogArt.h"
#include "CLoginTryProgress.h"
#include "CNumberSpin.h"
#include "CSignInFields.h"
#include "CWizPage.h"
#include "forms/CMailboxSecurity.h"
#include "forms/CNewAccountPlan.h"
#include "forms/COptionsPages.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "records/CPopAccounts.h"
#include "services/COAuthProviders.h"

CNewAccountWiz::CNewAccountWiz(CNewAccountPlan& plan, const CAccountList& accounts, QWidget* parent,
                               const CProfileStore* profile)
    : QWizard(parent), m_plan(plan), m_accounts(accounts), m_pProfile(profile) {
    setObjectName("newAccountWizard");
    setWindowTitle("New Account Wizard");
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::HaveHelpButton, false);
    setOption(QWizard::NoCancelButtonOnLastPage, false);
    setPixmap(QWizard::WatermarkPixmap, CDialogArt::WizardBanner());
    // The build order is the page order, because addPage hands out ids from 0 upwards and the page
    // number is taken as id + 1. BuildServer runs before BuildUser, so m_pSignIn does not exist
    // yet while the server page is made.
    BuildHello();
    BuildServer();
    BuildUser();
    BuildConnection();
    BuildSchedule();
    BuildCompleted();
    connect(this, &QWizard::currentIdChanged, this, &CNewAccountWiz::OnPageChanged);
    // The help topic is worked out at each key press from the page then shown: on the second page
    // the id is 1, so the topic ends in "-2".
    CHelpManual::BindF1(
        this, [this] { return QString("%1-%2").arg(CHelpManual::kWizard).arg(currentId() + 1); });
    setMinimumSize(620, 420);
}

// The page goes into the array and into the wizard together, so that index and id stay equal;
// adding a page by addPage alone would shift every later number.
void CNewAccountWiz::AddPage(CWizPage* page) {
    m_arrPages << page;
    addPage(page);
}

// Page numbers start at 1. Anything out of range gives null, such as 0, which results when the
// wizard reports id -1 for no current page; callers must test for it.
CWizPage* CNewAccountWiz::Page(int number) const {
    return number >= 1 && number <= m_arrPages.size() ? m_arrPages[number - 1] : nullptr;
}

namespace {
QString Caption(int number) {
    return QString("New Mailbox Wizard - %1 of %2").arg(number).arg(CNewAccountPlan::kPageCount);
}
} // namespace

void CNewAccountWiz::BuildHello() {
    auto* page = new CWizPage(Caption(1), this);
    m_pWelcome = page->AddText("Welcome to Tarnwick.", true);
    QFont font = m_pWelcome->font();
    font.setPointSize(11);
    m_pWelcome->setFont(font);
    // The welcome line shows only when the first-run value is exactly 1.
    m_pWelcome->setVisible(m_plan.m_nFirstRun == 1);
    page->AddText("This is the New Mailbox Wizard. It will ask questions about your POP3 Email "
                  "Account so that Tarnwick will be able to access it.",
                  true);
    QLabel* text = page->AddText("Please enter your account name, this is for display only and "
                                 "can be anything you like. Please note, you can't use the same "
                                 "name twice.",
                                 false);
    m_pName = new QLineEdit(Text::FromBytes(m_plan.m_strAccountName), page);
    text->setBuddy(m_pName);
    page->AddWidget(m_pName);
    page->AddStretch();
    page->SetCheck([this] { return CheckPage(1); });
    AddPage(page);
}

void CNewAccountWiz::BuildServer() {
    auto* page = new CWizPage(Caption(2), this);
    page->AddText("Tarnwick needs to know the name of the POP3 Server that receives mail for this "
                  "account. If you are not sure what it is, check the setting in your Email "
                  "Program or contact your Internet Service Provider (ISP).",
                  true);
    QLabel* label = page->AddText("POP3 Server: (for example pop.example.com)", false);
    m_pServer = new QLineEdit(Text::FromBytes(m_plan.m_strServer), page);
    label->setBuddy(m_pServer);
    page->AddWidget(m_pServer);
    // "pop.example.com:995" typed or pasted goes into the two fields.
    connect(m_pServer, &QLineEdit::editingFinished, this, [this] {
        // Both fields are copied to the plan before the split, so that it works on what is on the
        // screen.
        m_plan.m_strServer = Text::ToBytes(m_pServer->text());
        m_plan.m_strPort = Text::ToBytes(m_pPort->text());
        if (m_plan.SplitServerPort())
            ShowServerFields();
        // Called after the split, so the sign-in fields get the host without its port. m_pSignIn
        // is made by BuildUser later, but this runs only on the user's editing, when all pages
        // exist.
        m_pSignIn->ServerTyped(m_plan.m_strServer);
    });
    QLabel* securityLabel = page->AddText(
        "Security: SSL/TLS (port 995) is what most providers offer; STARTTLS encrypts a "
        "connection on port 110; None sends everything, the password too, as it is.",
        false);
    securityLabel->setWordWrap(true);
    m_pSecurity = new QComboBox(page);
    for (const std::int32_t value :
         {CPopAccounts::SECURITY_TLS, CPopAccounts::SECURITY_STARTTLS, CPopAccounts::SECURITY_NONE})
        m_pSecurity->addItem(CMailboxSecurity::Name(value), value);
    // A security value that is not in the list gives index -1 and falls back to the first entry,
    // SSL/TLS; CheckPage then stores that entry as the choice.
    const int shown = m_pSecurity->findData(m_plan.m_nSecurity);
    m_pSecurity->setCurrentIndex(shown >= 0 ? shown : 0);
    securityLabel->setBuddy(m_pSecurity);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pSecurity);
    auto* portLabel = new QLabel("&Port:", page);
    m_pPort = new QLineEdit(QString::fromStdString(m_plan.m_strPort), page);
    // Only digits can be typed, but an empty field passes and no range is enforced here.
    m_pPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pPort));
    m_pPort->setMaximumWidth(m_pPort->fontMetrics().horizontalAdvance("0000000") + 16);
    portLabel->setBuddy(m_pPort);
    row->addSpacing(12);
    row->addWidget(portLabel);
    row->addWidget(m_pPort);
    row->addStretch(1);
    page->AddLayout(row);
    // The port follows the choice unless the user typed another one.
    connect(m_pSecurity, &QComboBox::currentIndexChanged, this, [this] {
        // The port on the screen is handed to the plan first, so that ChooseSecurity can tell a
        // typed port from one that should follow the choice. ShowServerFields then rewrites the
        // server field as well, from the plan's copy.
        m_plan.m_strPort = Text::ToBytes(m_pPort->text());
        m_plan.ChooseSecurity(m_pSecurity->currentData().toInt());
        ShowServerFields();
    });
    m_pSecurityWarning = new QLabel(page);
    m_pSecurityWarning->setStyleSheet("color: #b00020;");
    page->AddWidget(m_pSecurityWarning);
    connect(m_pSecurity, &QComboBox::currentIndexChanged, this,
            &CNewAccountWiz::ShowSecurityWarning);
    // The current index was set before the signal was connected, so the first warning has to be
    // asked for explicitly.
    ShowSecurityWarning();
    page->AddStretch();
    page->SetCheck([this] { return CheckPage(2); });
    AddPage(page);
}

void CNewAccountWiz::BuildUser() {
    auto* page = new CWizPage(Caption(3), this);
    page->AddText("A user name and password are needed to log onto your email account. These "
                  "will have been provided by your Internet Service Provider.",
                  true);
    auto* form = new QFormLayout;
    page->AddLayout(form);
    m_pUser = new QLineEdit(Text::FromBytes(m_plan.m_strUserName), page);
    m_pPassword = new QLineEdit(Text::FromBytes(m_plan.m_strPassword), page);
    m_pPassword->setEchoMode(QLineEdit::Password);
    form->addRow("Enter User Name:", m_pUser);
    // The password row is shown only while the sign-in sends a password.
    m_pSignIn = new CSignInFields(form, "Enter Password:", m_pPassword, m_pProfile);
    m_pSignIn->SetValue(m_plan.m_signIn);
    // The server page's warning names what the method sends.
    connect(m_pSignIn, &CSignInFields::Changed, this, &CNewAccountWiz::ShowSecurityWarning);
    // SetValue ran before Changed was connected. This call brings the warning into line with the
    // sign-in rows, which from now on are its source instead of the plan.
    ShowSecurityWarning();
    page->AddText("Mail arriving at this Mailbox will always be checked for Spam or unwanted "
                  "items. To disable this feature, clear the checkbox below.",
                  true);
    m_pFilter = new QCheckBox("Always check this account for Spam mail", page);
    m_pFilter->setChecked(m_plan.m_bAlwaysFilter != 0);
    page->AddWidget(m_pFilter);
    page->AddStretch();
    page->SetCheck([this] { return CheckPage(3); });
    AddPage(page);
}

void CNewAccountWiz::BuildConnection() {
    auto* page = new CWizPage(Caption(4), this);
    page->AddText("The settings on this page will apply to all Email Accounts, if you don't want "
                  "to change them, then click Next.",
                  true);
    page->AddText("Tarnwick can connect to the Internet in two ways:", true);
    page->AddText("Dial-up Connection. Select this option if you connect to the Internet using a "
                  "modem over the phone line.",
                  false);
    page->AddText("Direct Connection. Select this option if you are connected to a Local Area "
                  "Network (LAN).",
                  false);
    m_pDialUp = new QRadioButton("Dial-up Connection", page);
    m_pDirect = new QRadioButton("Direct Connection", page);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_pDialUp);
    radios->addWidget(m_pDirect);
    radios->addStretch(1);
    page->AddLayout(radios);
    if (!m_plan.DialUpEnabled()) {
        // A dial-up choice without nmcli would stop every check with a
        // connection error.
        m_pDialUp->setEnabled(false);
        QLabel* missing = page->AddText(
            "Dial-up is not available: NetworkManager (nmcli) is not installed.", false);
        missing->setObjectName("dialUpMissing");
    }
    m_pConnectionLabel =
        page->AddText("Please select the Dial-up connection you want to use:", false);
    m_pConnections = new QComboBox(page);
    // Editable with NoInsert: typed text stays in the edit part and never becomes a list entry, so
    // the indexes still match the plan's connections.
    m_pConnections->setEditable(true);
    m_pConnections->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : m_plan.Connections())
        m_pConnections->addItem(Text::FromBytes(name));
    m_pConnections->setCurrentIndex(m_plan.ChosenConnection());
    m_pConnectionLabel->setBuddy(m_pConnections);
    page->AddWidget(m_pConnections);
    page->AddStretch();

    (m_plan.m_nConnection == CNewAccountPlan::kDialUp ? m_pDialUp : m_pDirect)->setChecked(true);
    // Watching one button is enough. Radio buttons with the same parent exclude each other, so
    // choosing Direct also toggles Dial-up off and fires this signal.
    connect(m_pDialUp, &QRadioButton::toggled, this, &CNewAccountWiz::ShowConnectionChoice);
    // Text typed into the edit part is not a choice; only a listed entry is.
    connect(m_pConnections, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_plan.ChooseConnection(index); });
    // The radio button was checked before the connection was made, so the list's visibility is set
    // here for the first time.
    ShowConnectionChoice();
    page->SetCheck([this] { return CheckPage(4); });
    AddPage(page);
}

void CNewAccountWiz::BuildSchedule() {
    auto* page = new CWizPage(Caption(5), this);
    page->AddText("The settings on this page will apply to all Email Accounts, if you don't want "
                  "to change them then click Next.",
                  true);
    page->AddText("Tarnwick can check your Mailboxes automatically. Select the option below if "
                  "you wish to use this feature.",
                  true);
    m_pCheckAuto = new QCheckBox("Check Email Automatically", page);
    m_pCheckAuto->setChecked(m_plan.m_bCheckAuto != 0);
    page->AddWidget(m_pCheckAuto);
    QLabel* delay =
        page->AddText("Please enter the delay period between mailchecks in minutes", true);
    auto* row = new QHBoxLayout;
    auto* every = new QLabel("Check mailboxes every", page);
    m_pInterval =
        new CNumberSpin(COptionsPages::kMinInterval, COptionsPages::kMaxIntervalSpin, page);
    m_pInterval->SetText(QString::fromStdString(m_plan.m_strInterval));
    every->setBuddy(m_pInterval);
    auto* minutes = new QLabel("minutes", page);
    row->addWidget(every);
    row->addWidget(m_pInterval);
    row->addWidget(minutes);
    row->addStretch(1);
    page->AddLayout(row);
    page->AddStretch();
    // These four are shown and hidden as one by ShowInterval, so the array must be filled before
    // the call below.
    m_arrIntervalWidgets = {delay, every, m_pInterval, minutes};
    connect(m_pCheckAuto, &QCheckBox::toggled, this, [this](bool on) {
        m_plan.m_bCheckAuto = on ? 1 : 0;
        ShowInterval();
    });
    // Only the flag is set here; the text is read by CheckPage when the page is checked.
    connect(m_pInterval, &CNumberSpin::Edited, this, [this] { m_plan.m_bScheduleChanged = true; });
    ShowInterval();
    page->SetCheck([this] { return CheckPage(5); });
    AddPage(page);
}

void CNewAccountWiz::BuildCompleted() {
    auto* page = new CWizPage(Caption(6), this);
    m_pCompleted =
        page->AddText("New Mailbox Wizard now has enough information for Tarnwick to be able to "
                      "access your mail via the Internet. To complete the set-up process please "
                      "click Finish, to make any changes click Back, to abort click Cancel.",
                      true);
    // What a failed try came to, where the user reads first.
    m_pTryResult = page->AddText(QString(), false);
    // Stays empty and hidden until a try fails: TryMailbox then writes the text, and ShowCompleted
    // shows it in place of the two normal texts.
    m_pTryResult->setObjectName("tryResult");
    m_pTryResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pTryResult->setStyleSheet("color: #b00020;");
    m_pTryResult->hide();
    m_pFinishNote = page->AddText(QString(), false);
    m_pFinishNote->setObjectName("finishNote");
    page->AddText("Thank you for using the New Mailbox Wizard.", true);
    page->AddStretch();
    // This page has no fields to copy, so its check is the login try instead of CheckPage; a false
    // result means that the wizard should not finish yet.
    page->SetCheck([this] { return TryMailbox(); });
    AddPage(page);
}

// The choice is stored before the plan is asked whether the list is shown, since the answer comes
// from the plan and not from the radio buttons.
void CNewAccountWiz::ShowConnectionChoice() {
    m_plan.m_nConnection =
        m_pDialUp->isChecked() ? CNewAccountPlan::kDialUp : CNewAccountPlan::kDirect;
    const bool shown = m_plan.ConnectionListShown();
    m_pConnectionLabel->setVisible(shown);
    m_pConnections->setVisible(shown);
}

// Visibility follows the plan, so the toggled handler has to store m_bCheckAuto before calling
// this.
void CNewAccountWiz::ShowInterval() {
    for (QWidget* widget : m_arrIntervalWidgets)
        widget->setVisible(m_plan.IntervalShown());
}

// Copies the page's controls into the plan, validates, and returns true if the page may be left.
// Page 4 falls to the default, because its handlers have already stored the choice, but it is
// still validated. On failure the values stay in the plan, and the user is shown the message and
// led to the field.
bool CNewAccountWiz::CheckPage(int number) {
    switch (number) {
    case 1:
        m_plan.m_strAccountName = Text::ToBytes(m_pName->text());
        break;
    case 2:
        m_plan.m_strServer = Text::ToBytes(m_pServer->text());
        m_plan.m_strPort = Text::ToBytes(m_pPort->text());
        m_plan.m_nSecurity = m_pSecurity->currentData().toInt();
        // The split is repeated here, so that leaving the page does not depend on editingFinished
        // having run first.
        if (m_plan.SplitServerPort())
            ShowServerFields();
        m_pSignIn->ServerTyped(m_plan.m_strServer);
        break;
    case 3:
        m_plan.m_strUserName = Text::ToBytes(m_pUser->text());
        m_plan.m_strPassword = Text::ToBytes(m_pPassword->text());
        m_plan.m_signIn = m_pSignIn->Value();
        m_plan.m_bAlwaysFilter = m_pFilter->isChecked() ? 1 : 0;
        break;
    case 5:
        m_plan.m_strInterval = Text::ToBytes(m_pInterval->Text());
        break;
    default:
        break;
    }
    // Stays None unless ValidatePage names a field; the message is then shown without moving the
    // cursor. An empty message is what means success, not the field.
    CNewAccountPlan::Field field = CNewAccountPlan::Field::None;
    const std::string message = m_plan.ValidatePage(number, m_accounts, &field);
    if (message.empty())
        return true;
    CMessageBox::Show(this, Text::FromBytes(message), CMessageSink::Icon::None);
    // The cursor goes to the field to mend, its text selected.
    QWidget* target = nullptr;
    if (field == CNewAccountPlan::Field::Name)
        target = m_pName;
    else if (field == CNewAccountPlan::Field::Server)
        target = m_pServer;
    else if (field == CNewAccountPlan::Field::Port)
        target = m_pPort;
    else if (field == CNewAccountPlan::Field::User)
        target = m_pUser;
    else if (field == CNewAccountPlan::Field::Password)
        target = m_pPassword;
    else if (field == CNewAccountPlan::Field::SignIn)
        target = m_pSignIn->FieldToMend();
    else if (field == CNewAccountPlan::Field::Interval)
        target = m_pInterval;
    // The target can be null, for an error that belongs to no field or when the sign-in rows name
    // none.
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        // Line edits and spin boxes share no selectAll in a common base, hence the two casts; a
        // control of another kind just gets the focus.
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(target))
            spin->selectAll();
    }
    return false;
}

// Setting text from code does not emit editingFinished, so calling this from that signal's handler
// cannot loop.
void CNewAccountWiz::ShowServerFields() {
    m_pServer->setText(Text::FromBytes(m_plan.m_strServer));
    m_pPort->setText(QString::fromStdString(m_plan.m_strPort));
}

// Returns true when the wizard may finish. A cancelled try and a failed one both return false, but
// only the failed one is remembered, so after a cancel the next Finish tries again, while after a
// failure it passes through the test below.
bool CNewAccountWiz::TryMailbox() {
    // Nothing to try with, an OAuth2 mailbox signed in only after Finish, or
    // "Finish anyway".
    if (!m_pTrust || !m_plan.CanTryBeforeFinish() || m_bTryFailed)
        return true;
    // Filled from the plan and not from the controls, as the earlier pages have stored their
    // values by now.
    CLoginTry::CLogin login;
    m_plan.FillLogin(login);
    const CLoginTry::CResult result = CLoginTryProgress::Run(this, *m_pTrust, login);
    if (result.bCancelled)
        return false;
    if (result.bLoggedIn) {
        CMessageBox::Show(
            this,
            Text::FromBytes(CLoginTry::SuccessText(login.strServer, login.nPort, login.nSecurity)) +
                "\nThe mailbox is ready to be checked.",
            CMessageSink::Icon::Information);
        return true;
    }
    // From here a second press of Finish is taken as consent to keep the mailbox untested. Going
    // to another page clears the flag through OnPageChanged.
    m_bTryFailed = true;
    // The advice names the sign-in instead of the password when the method uses a token, since
    // there is then no password to correct.
    m_pTryResult->setText(
        Text::FromBytes(
            CLoginTry::FailureText(login.strServer, login.nPort, login.nSecurity, result)) +
        (m_plan.m_signIn.UsesToken()
             ? "\n\nClick Back to correct the server, the security, the port, the user name or "
               "the sign-in, or Finish anyway to keep the mailbox as it is."
             : "\n\nClick Back to correct the server, the security, the port, the user name or "
               "the password, or Finish anyway to keep the mailbox as it is."));
    ShowCompleted(true);
    return false;
}

// Depends on both the security choice and the sign-in method, which sit on different pages, so
// changes on either page call it.
void CNewAccountWiz::ShowSecurityWarning() {
    // The sign-in rows come on the next page: until they are made, the
    // plan's method counts.
    const bool token = m_pSignIn ? m_pSignIn->Value().UsesToken() : m_plan.m_signIn.UsesToken();
    const QString warning =
        CMailboxSecurity::UnencryptedWarning(m_pSecurity->currentData().toInt(), token);
    m_pSecurityWarning->setText(warning);
    // An empty text means there is nothing to warn of; the label is hidden so that it leaves no
    // gap.
    m_pSecurityWarning->setVisible(!warning.isEmpty());
}

// Switches the last page between its normal and its failed look. Both directions set every item,
// so a later visit leaves nothing of an earlier failure behind.
void CNewAccountWiz::ShowCompleted(bool failed) {
    m_bTryFailed = failed;
    m_pTryResult->setVisible(failed);
    m_pCompleted->setVisible(!failed);
    m_pFinishNote->setVisible(!failed);
    setButtonText(QWizard::FinishButton, failed ? "Finish &anyway" : "&Finish");
    // The artwork of a failed try is not the one of a mailbox that works.
    if (CWizPage* page = Page(CNewAccountPlan::kPageCount))
        page->setPixmap(QWizard::WatermarkPixmap,
                        failed ? CDialogArt::WizardBanner(150, 320, true) : QPixmap());
    // The null pixmap of the normal case makes the page fall back to the wizard's own banner. What
    // follows only words the finish note, which is hidden after a failure.
    if (failed)
        return;
    // Filled by Find only when the provider is known; otherwise the note uses a general wording.
    // This case is tested before m_pTrust, because such a mailbox is signed in after Finish.
    COAuthProviders::SProvider provider;
    if (m_plan.SignsInAfterFinish()) {
        const QString title =
            COAuthProviders::Find(m_plan.m_signIn.m_strProvider, provider, m_pProfile)
                ? Text::FromBytes(provider.m_strTitle)
                : QString("the provider");
        m_pFinishNote->setText(
            QString("When you click Finish, Tarnwick opens your browser to sign in to %1; "
                    "the mailbox is checked once you have signed in. You can sign in again at "
                    "any time with Mailboxes > Sign In...")
                .arg(title));
    } else if (m_pTrust) {
        m_pFinishNote->setText("When you click Finish, Tarnwick logs in to the mailbox once to "
                               "see that the settings work; no message is read.");
    } else {
        // Without a certificate trust object TryMailbox makes no login, so the note promises none.
        m_pFinishNote->clear();
    }
}

void CNewAccountWiz::OnPageChanged(int id) {
    const int number = id + 1;
    // A failed try is for the values it tried; a new visit tries again.
    ShowCompleted(false);
    if (CWizPage* page = Page(number))
        setWindowTitle(page->Caption());
    // Back is offered from the second page on, Finish on the last page only.
    const CNewAccountPlan::CButtons buttons =
        number > m_nLastPage ? (m_nLastPage == 0 ? CNewAccountPlan::AtOpening()
                                                 : CNewAccountPlan::AfterNext(m_nLastPage))
                             : CNewAccountPlan::AfterBack(m_nLastPage);
    // Updated only after the comparison above, which tells Next from Back. The first page, 1
    // against 0, takes AtOpening; going from 2 to 3 takes AfterNext(2); going from 3 back to 2
    // takes AfterBack(3).
    m_nLastPage = number;
    // Back is greyed but keeps its place, while Next and Finish are shown or hidden.
    button(QWizard::BackButton)->setEnabled(buttons.bBack);
    button(QWizard::NextButton)->setVisible(buttons.bNext);
    button(QWizard::FinishButton)->setVisible(buttons.bFinish);
}

// Escape and the close box reach reject in a Qt dialog as Cancel does, so the question covers all
// three. Any answer but yes leaves the wizard open with its values.
void CNewAccountWiz::reject() {
    if (CMessageBox::Ask(this, kCancelQuestion, CMessageBox::Buttons::YesNo))
        QWizard::reject();
}
