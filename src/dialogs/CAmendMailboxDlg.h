#pragma once

#include <QDialog>

#include "records/CAmendMailbox.h"

class CAccountList;
class CMailWatcher;
class QCheckBox;
class QFormLayout;
class QLineEdit;

// Amend Mailbox: one account's connection data, edited on a copy. OK checks
// every field (one message, the dialog stays open on a failure); only then
// does AmendAccount store the values into the account.
class CAmendMailboxDlg : public QDialog {
    Q_OBJECT
public:
    CAmendMailboxDlg(const CAmendMailbox& values, const CAccountList& accounts,
                     QWidget* parent = nullptr);

    // Runs the dialog for the account at `index`; true when the user left it
    // with OK and the values were stored.
    static bool AmendAccount(CMailWatcher& watcher, int index, QWidget* parent);

    // The values as the fields hold them now.
    CAmendMailbox Values() const;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* ServerEdit() const { return m_pServer; }
    QLineEdit* UserEdit() const { return m_pUser; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    QLineEdit* PortEdit() const { return m_pPort; }
    QLineEdit* TimeoutEdit() const { return m_pTimeout; }
    QCheckBox* FilterBox() const { return m_pFilter; }

    void accept() override;

private:
    // The rows that say how the server is reached, kept together so that a
    // further connection setting joins them in one place.
    void AddServerRows(QFormLayout* form);

    CAmendMailbox m_values;
    const CAccountList& m_accounts;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLineEdit* m_pTimeout = nullptr;
    QCheckBox* m_pFilter = nullptr;
};
