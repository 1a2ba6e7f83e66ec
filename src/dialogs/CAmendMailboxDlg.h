#pragma once

#include <QDialog>

#include "forms/CAmendMailbox.h"

class CAccountList;
class CBrowseEdit;
class CSoundPlayer;
class CCertificateTrust;
class CLoginSecret;
class CMailWatcher;
class CPopAccounts;
class CProfileStore;
class CSignInFields;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QFormLayout;
class QLineEdit;

// Amend Mailbox: one account's connection data, edited on a copy. OK checks
// every field (one message, the dialog stays open on a failure); only then
// does AmendAccount store the values into the account.
class CAmendMailboxDlg : public QDialog {
    Q_OBJECT
public:
    // `profile`, when given, adds the OAuth2 providers it describes.
    CAmendMailboxDlg(const CAmendMailbox& values, const CAccountList& accounts,
                     QWidget* parent = nullptr, const CProfileStore* profile = nullptr);

    // Runs the dialog for the account at `index`; true when the user left it
    // with OK and the values were stored.
    static bool AmendAccount(CMailWatcher& watcher, int index, QWidget* parent);

    // The values as the fields hold them now.
    CAmendMailbox Values() const;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* ServerEdit() const { return m_pServer; }
    QLineEdit* UserEdit() const { return m_pUser; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    // The sign-in method and its fields (the sign-in is kept in the profile,
    // not among the account's values); the password row is shown only while
    // the method sends a password. A known provider's server name typed
    // into the server field chooses OAuth2 unless the method was chosen.
    CSignInFields* SignIn() const { return m_pSignIn; }
    QLineEdit* PortEdit() const { return m_pPort; }
    QLineEdit* TimeoutEdit() const { return m_pTimeout; }
    QCheckBox* FilterBox() const { return m_pFilter; }
    // The mail server's authserv-id (CAuthservIds), kept in the profile, not
    // among the account's values.
    QLineEdit* AuthservIdEdit() const { return m_pAuthservId; }
    // "Sound for new mail": the mailbox's own sound, empty for the global one.
    CBrowseEdit* SoundEdit() const { return m_pSound; }
    QToolButton* PlayButton() const { return m_pPlay; }
    // "SSL/TLS", "STARTTLS", "None", each with its value as item data.
    QComboBox* SecurityBox() const { return m_pSecurity; }
    // The unencrypted-password warning, shown while None is chosen.
    QLabel* SecurityWarning() const { return m_pWarning; }
    // Opens the certificate a check of this server and port refused, to
    // trust it; enabled only while there is one.
    QPushButton* CertificateButton() const { return m_pCertificate; }
    // Logs in once with the values as they stand (see CLoginTry) and says
    // how that went; enabled while there is a certificate trust.
    QPushButton* TestButton() const { return m_pTest; }

    // Where refused certificates are looked up and trust is stored; without
    // it the certificate button stays disabled.
    void SetCertificateTrust(CCertificateTrust* trust);
    // Where Test gets the stored mailbox's OAuth2 token; without it an
    // OAuth2 mailbox cannot be tried.
    void SetLoginSecret(const CLoginSecret* secrets, CPopAccounts* stored) {
        m_pSecrets = secrets;
        m_pStored = stored;
    }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitHeight();
    // The rows that say how the server is reached, kept together so that a
    // further connection setting joins them in one place.
    void AddServerRows(QFormLayout* form);
    void AddSoundRow(QFormLayout* form);
    void SecurityChosen();
    void ShowSecurityState();
    // The fields' checks; false after the message, the cursor in the field.
    bool CheckFields();
    void TestMailbox();

    CAmendMailbox m_values;
    const CAccountList& m_accounts;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLineEdit* m_pTimeout = nullptr;
    CBrowseEdit* m_pSound = nullptr;
    QToolButton* m_pPlay = nullptr;
    CSoundPlayer* m_pPlayer = nullptr;
    QCheckBox* m_pFilter = nullptr;
    QLineEdit* m_pAuthservId = nullptr;
    QComboBox* m_pSecurity = nullptr;
    QLabel* m_pWarning = nullptr;
    QPushButton* m_pCertificate = nullptr;
    QPushButton* m_pTest = nullptr;
    // The choice before the last change, for the port rule.
    std::int32_t m_nSecurity = 0;
    CCertificateTrust* m_pTrust = nullptr;
    CSignInFields* m_pSignIn = nullptr;
    const CProfileStore* m_pProfile = nullptr;
    const CLoginSecret* m_pSecrets = nullptr;
    CPopAccounts* m_pStored = nullptr;
};
