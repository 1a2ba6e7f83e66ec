#pragma once

#include <QWizard>

class CAccountList;
class CCertificateTrust;
class CNewAccountPlan;
class CNumberSpin;
class CProfileStore;
class CSignInFields;
class CWizPage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The New Mailbox Wizard: six pages that ask a novice for one POP3 mailbox
// and the program-wide connection and schedule settings. The pages edit the
// plan they are given; nothing is created here (the caller finishes the
// plan when exec() returns Accepted). Cancel and closing ask first.
class CNewAccountWiz : public QWizard {
    Q_OBJECT
public:
    // `plan` is filled and its connections listed by the caller; with the
    // dial-up library missing, nothing is listed. `profile`, when given,
    // adds the OAuth2 providers it describes to the built-in ones.
    CNewAccountWiz(CNewAccountPlan& plan, const CAccountList& accounts, QWidget* parent = nullptr,
                   const CProfileStore* profile = nullptr);

    static constexpr const char* kCancelQuestion =
        "Are you sure you want to cancel the New Mailbox Wizard?\n"
        "(You can always run it again from the main toolbar)";

    CWizPage* Page(int number) const; // 1 to 6
    QLabel* WelcomeHeading() const { return m_pWelcome; }
    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* ServerEdit() const { return m_pServer; }
    // The port, filled by the security choice; a port typed stays.
    QLineEdit* PortEdit() const { return m_pPort; }
    // "SSL/TLS", "STARTTLS", "None" with the value as item data, and the
    // warning shown while None is chosen.
    QComboBox* SecurityBox() const { return m_pSecurity; }
    QLabel* SecurityWarning() const { return m_pSecurityWarning; }
    QLineEdit* UserEdit() const { return m_pUser; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    // The sign-in method and its fields on the user page; a known
    // provider's server name typed on the server page chooses OAuth2.
    CSignInFields* SignIn() const { return m_pSignIn; }
    QCheckBox* FilterBox() const { return m_pFilter; }
    QRadioButton* DialUpRadio() const { return m_pDialUp; }
    QRadioButton* DirectRadio() const { return m_pDirect; }
    QLabel* ConnectionLabel() const { return m_pConnectionLabel; }
    QComboBox* ConnectionList() const { return m_pConnections; }
    QCheckBox* AutoCheckBox() const { return m_pCheckAuto; }
    CNumberSpin* IntervalSpin() const { return m_pInterval; }
    // What the login try on the last page came to, hidden until it failed.
    QLabel* TryResult() const { return m_pTryResult; }
    // The last page's texts: that the values are complete, and what Finish
    // does (tries the login, or opens the browser to sign in); both hidden
    // after a failed try.
    QLabel* CompletedText() const { return m_pCompleted; }
    QLabel* FinishNote() const { return m_pFinishNote; }

    // With a trust to look certificates up in, Finish first tries the
    // mailbox once (see CLoginTry); without one it finishes at once.
    void SetCertificateTrust(CCertificateTrust* trust) { m_pTrust = trust; }

    void reject() override;

private:
    void BuildHello();
    void BuildServer();
    void BuildUser();
    void BuildConnection();
    void BuildSchedule();
    void BuildCompleted();
    void AddPage(CWizPage* page);
    // Reads the page's widgets into the plan and checks them.
    bool CheckPage(int number);
    void ShowConnectionChoice();
    void ShowInterval();
    void OnPageChanged(int id);
    // The server page's fields from the plan, after a split or a choice.
    void ShowServerFields();
    // Finish: the login try; true when the wizard may close.
    bool TryMailbox();
    // The last page as it is before a try, or after a failed one.
    void ShowCompleted(bool failed);
    // The red warning under the security: shown while None is chosen,
    // naming the password or the access token that the login sends.
    void ShowSecurityWarning();

    CNewAccountPlan& m_plan;
    const CAccountList& m_accounts;
    QList<CWizPage*> m_arrPages;
    int m_nLastPage = 0;
    QLabel* m_pWelcome = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    QComboBox* m_pSecurity = nullptr;
    QLabel* m_pSecurityWarning = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    CSignInFields* m_pSignIn = nullptr;
    const CProfileStore* m_pProfile = nullptr;
    QCheckBox* m_pFilter = nullptr;
    QRadioButton* m_pDialUp = nullptr;
    QRadioButton* m_pDirect = nullptr;
    QLabel* m_pConnectionLabel = nullptr;
    QComboBox* m_pConnections = nullptr;
    QCheckBox* m_pCheckAuto = nullptr;
    QList<QWidget*> m_arrIntervalWidgets;
    CNumberSpin* m_pInterval = nullptr;
    QLabel* m_pTryResult = nullptr;
    QLabel* m_pCompleted = nullptr;
    QLabel* m_pFinishNote = nullptr;
    CCertificateTrust* m_pTrust = nullptr;
    // The last try failed and Finish now reads "Finish anyway".
    bool m_bTryFailed = false;
};
