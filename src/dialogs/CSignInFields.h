#pragma once

#include <QObject>

#include "services/CMailboxSignIn.h"

class CProfileStore;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

// The sign-in rows of the New Mailbox Wizard and Amend Mailbox: how the
// mailbox proves who the user is (its password with USER/PASS or AUTH PLAIN,
// OAuth2 with a provider, or a token command), the password field of the
// dialog, and the provider, client id and token command fields. Only the rows
// the chosen method uses are shown; the password row is hidden while the
// mailbox signs in with a token.
class CSignInFields : public QObject {
    Q_OBJECT
public:
    // Adds the rows to `form` (its parent widget owns the fields):
    // "Sign in with:", then `password` under `passwordLabel`, then the
    // provider, client id and token command. The providers are the built-in
    // ones and those `profile` describes.
    CSignInFields(QFormLayout* form, const QString& passwordLabel, QLineEdit* password,
                  const CProfileStore* profile);

    // "Password", "Password with AUTH PLAIN", "OAuth2 in the browser",
    // "Token command", each with its CMailboxSignIn::Method as item data.
    QComboBox* MethodBox() const { return m_pMethod; }
    // The providers by title, each with its name as item data.
    QComboBox* ProviderBox() const { return m_pProvider; }
    QLineEdit* ClientIdEdit() const { return m_pClientId; }
    QLineEdit* TokenCommandEdit() const { return m_pTokenCommand; }

    CMailboxSignIn Value() const;
    // The field that a refusal of Value().Problem() sends the cursor to: the
    // token command, the client id (or the provider when none is chosen) of
    // OAuth2, else the method.
    QWidget* FieldToMend() const;
    void SetValue(const CMailboxSignIn& signIn);
    // Whether the user chose the method here (a server name then no longer
    // changes it).
    bool MethodChosen() const { return m_bChosen; }
    // The server name changed: a known provider's server chooses OAuth2
    // with that provider, unless the user chose the method; another server
    // then takes back what that choice replaced.
    void ServerTyped(const std::string& server);

    // The sign-in of the provider's server, else `signIn` as it is.
    static CMailboxSignIn ForServer(const std::string& server, const CMailboxSignIn& signIn,
                                    const CProfileStore* profile);

signals:
    void Changed();

private:
    void ShowRows();

    QFormLayout* m_pForm = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QComboBox* m_pMethod = nullptr;
    QComboBox* m_pProvider = nullptr;
    QLineEdit* m_pClientId = nullptr;
    QLineEdit* m_pTokenCommand = nullptr;
    const CProfileStore* m_pProfile = nullptr;
    bool m_bChosen = false;
    // A server name chose the method; m_before is what it replaced.
    bool m_bPreselected = false;
    CMailboxSignIn m_before;
    // The method is being set from the values, not by the user.
    bool m_bSetting = false;
};
