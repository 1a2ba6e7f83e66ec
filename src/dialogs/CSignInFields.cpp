#include "CSignInFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/CAccountValidation.h"
#include "guikit/CText.h"
#include "services/COAuthProviders.h"

namespace {
using Method = CMailboxSignIn::Method;
} // namespace

CSignInFields::CSignInFields(QFormLayout* form, const QString& passwordLabel, QLineEdit* password,
                             const CProfileStore* profile)
    : QObject(form), m_pForm(form), m_pPassword(password), m_pProfile(profile) {
    QWidget* parent = form->parentWidget();
    m_pMethod = new QComboBox(parent);
    m_pMethod->setObjectName("signInMethod");
    m_pMethod->addItem("Password", static_cast<int>(Method::Password));
    m_pMethod->addItem("Password with AUTH PLAIN", static_cast<int>(Method::Plain));
    m_pMethod->addItem("OAuth2 in the browser", static_cast<int>(Method::OAuth2));
    m_pMethod->addItem("Token command", static_cast<int>(Method::TokenCommand));
    m_pMethod->setToolTip("Password: USER and PASS, as most servers take it. AUTH PLAIN: the "
                          "password through AUTH PLAIN. OAuth2: sign in at the provider in the "
                          "browser (Gmail, Outlook.com, Microsoft 365). Token command: a program "
                          "of your own prints the access token.");
    m_pProvider = new QComboBox(parent);
    m_pProvider->setObjectName("signInProvider");
    for (const COAuthProviders::SProvider& provider : COAuthProviders::All(profile))
        m_pProvider->addItem(Text::FromBytes(provider.m_strTitle),
                             Text::FromBytes(provider.m_strName));
    m_pClientId = new QLineEdit(parent);
    m_pClientId->setObjectName("signInClientId");
    // Short enough for the field in both dialogs; the tooltip says the rest.
    m_pClientId->setPlaceholderText("optional: your own client id");
    m_pClientId->setToolTip("Empty: the client id this build of Tarnwick has for the provider. "
                            "Give the id of your own registration with the provider to use "
                            "that instead.");
    m_pTokenCommand = new QLineEdit(parent);
    m_pTokenCommand->setObjectName("signInTokenCommand");
    m_pTokenCommand->setPlaceholderText("such as: oauth2-helper --user me");
    m_pTokenCommand->setToolTip("The program and its arguments, run without a shell; the first "
                                "line it prints is the access token. It must finish within 10 "
                                "seconds.");

    auto* methodLabel = new QLabel("Si&gn in with:", parent);
    methodLabel->setBuddy(m_pMethod);
    form->addRow(methodLabel, m_pMethod);
    auto* passwordName = new QLabel(passwordLabel, parent);
    passwordName->setBuddy(password);
    form->addRow(passwordName, password);
    auto* providerLabel = new QLabel("Pro&vider:", parent);
    providerLabel->setBuddy(m_pProvider);
    form->addRow(providerLabel, m_pProvider);
    auto* clientLabel = new QLabel("C&lient id:", parent);
    clientLabel->setBuddy(m_pClientId);
    form->addRow(clientLabel, m_pClientId);
    auto* commandLabel = new QLabel("Token co&mmand:", parent);
    commandLabel->setBuddy(m_pTokenCommand);
    form->addRow(commandLabel, m_pTokenCommand);
    // The password field is made before these rows and sits below the
    // method: Tab goes down the rows as they are shown.
    QWidget::setTabOrder(m_pMethod, password);

    connect(m_pMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bSetting)
            m_bChosen = true;
        ShowRows();
        emit Changed();
    });
    connect(m_pProvider, &QComboBox::currentIndexChanged, this, &CSignInFields::Changed);
    ShowRows();
}

CMailboxSignIn CSignInFields::Value() const {
    CMailboxSignIn signIn;
    signIn.m_method = static_cast<Method>(m_pMethod->currentData().toInt());
    if (signIn.m_method == Method::OAuth2) {
        signIn.m_strProvider = Text::ToBytes(m_pProvider->currentData().toString());
        signIn.m_strClientId = CAccountValidation::Trim(Text::ToBytes(m_pClientId->text()));
    }
    if (signIn.m_method == Method::TokenCommand)
        signIn.m_strTokenCommand = Text::ToBytes(m_pTokenCommand->text());
    return signIn;
}

QWidget* CSignInFields::FieldToMend() const {
    const CMailboxSignIn signIn = Value();
    if (signIn.m_method == Method::TokenCommand)
        return m_pTokenCommand;
    if (signIn.m_method == Method::OAuth2)
        return signIn.m_strProvider.empty() ? static_cast<QWidget*>(m_pProvider) : m_pClientId;
    return m_pMethod;
}

void CSignInFields::SetValue(const CMailboxSignIn& signIn) {
    m_bSetting = true;
    const int method = m_pMethod->findData(static_cast<int>(signIn.m_method));
    m_pMethod->setCurrentIndex(method >= 0 ? method : 0);
    const int provider = m_pProvider->findData(Text::FromBytes(signIn.m_strProvider));
    if (provider >= 0)
        m_pProvider->setCurrentIndex(provider);
    m_pClientId->setText(Text::FromBytes(signIn.m_strClientId));
    m_pTokenCommand->setText(Text::FromBytes(signIn.m_strTokenCommand));
    m_bSetting = false;
    ShowRows();
}

CMailboxSignIn CSignInFields::ForServer(const std::string& server, const CMailboxSignIn& signIn,
                                        const CProfileStore* profile) {
    COAuthProviders::SProvider provider;
    if (!COAuthProviders::ForServer(CAccountValidation::Trim(server), provider, profile))
        return signIn;
    CMailboxSignIn chosen = signIn;
    chosen.m_method = Method::OAuth2;
    chosen.m_strProvider = provider.m_strName;
    return chosen;
}

void CSignInFields::ServerTyped(const std::string& server) {
    if (m_bChosen)
        return;
    const CMailboxSignIn current = Value();
    const CMailboxSignIn chosen = ForServer(server, current, m_pProfile);
    if (!(chosen == current)) {
        if (!m_bPreselected)
            m_before = current;
        m_bPreselected = true;
        SetValue(chosen);
    } else if (m_bPreselected &&
               ForServer(server, CMailboxSignIn(), m_pProfile) == CMailboxSignIn()) {
        m_bPreselected = false;
        SetValue(m_before);
    }
    emit Changed();
}

void CSignInFields::ShowRows() {
    const auto method = static_cast<Method>(m_pMethod->currentData().toInt());
    const bool token = method == Method::OAuth2 || method == Method::TokenCommand;
    m_pForm->setRowVisible(m_pPassword, !token);
    m_pForm->setRowVisible(m_pProvider, method == Method::OAuth2);
    m_pForm->setRowVisible(m_pClientId, method == Method::OAuth2);
    m_pForm->setRowVisible(m_pTokenCommand, method == Method::TokenCommand);
}
