/*
 * Carries out the mailbox list's actions directly on the watcher's accounts and works out which
 * buttons may be used. It keeps no copy of the list, so each call sees the accounts as they are at
 * that moment, and an index should not be kept across a change. A running check turns the buttons
 * off and also blocks New and Delete themselves.
 */
#include "CMailboxSetup.h"

#include "CMailboxSecurity.h"

#include "records/CSecureWipe.h"

#include "check/CMailWatcher.h"
#include "records/CAccountList.h"

std::vector<std::string> CMailboxSetup::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < m_watcher.AccountCount(); ++i)
        names.push_back(m_watcher.AccountAt(i)->GetAccountName());
    return names;
}

int CMailboxSetup::Count() const {
    return m_watcher.AccountCount();
}

std::string CMailboxSetup::DeleteQuestion(const std::string& name) {
    return "Delete the mailbox \"" + name +
           "\"? Its stored password and the records of its messages are deleted with it; this "
           "cannot be undone.";
}

CMailboxSetup::CButtons CMailboxSetup::Buttons(int selected) const {
    CButtons buttons;
    if (m_watcher.State().m_bChecking) {
        // bNew is the one flag that starts as true, so clearing it leaves every button off.
        buttons.bNew = false;
        return buttons;
    }
    const int count = Count();
    buttons.bModify = buttons.bCopy = buttons.bDelete = count > 0;
    // With three accounts, row 0 gets only down, row 1 both and row 2 only up; a negative
    // `selected` gets neither.
    buttons.bUp = count > 0 && selected > 0;
    buttons.bDown = count > 0 && selected >= 0 && selected < count - 1;
    return buttons;
}

int CMailboxSetup::New() {
    if (m_watcher.State().m_bChecking)
        return -1;
    CPopAccounts* account = m_watcher.NewAccount();
    if (!account)
        return -1;
    // A new mailbox is encrypted unless the user chooses otherwise.
    account->m_nSecurity = CMailboxSecurity::kDefault;
    account->m_nPort = CMailboxSecurity::UsualPort(account->m_nSecurity);
    return m_watcher.AccountCount() - 1;
}

int CMailboxSetup::Copy(int index) {
    const CPopAccounts* source = m_watcher.AccountAt(index);
    if (!source)
        return -1;
    // The values are taken out first so that `source` is not needed once NewAccount has changed
    // the list.
    const std::string sourceName = source->GetAccountName();
    const std::string name = sourceName + "1";
    const std::string server = source->GetServer();
    const std::string user = source->GetUserName();
    const std::int32_t port = source->m_nPort;
    const std::int32_t security = source->m_nSecurity;
    const std::uint32_t timeout = source->m_dwTimeout;
    std::string password = source->GetPassword();
    CPopAccounts* copy = m_watcher.NewAccount();
    if (!copy) {
        // The password was read back as text, so this way out has to wipe it too.
        CSecureWipe::Wipe(password);
        return -1;
    }
    copy->SetAccountName(name);
    copy->SetServer(server);
    copy->SetUserName(user);
    copy->m_nPort = port;
    // The port goes with its security: a copy in plain text on a TLS port
    // would fail, or send the password in the clear.
    copy->m_nSecurity = security;
    copy->m_dwTimeout = timeout;
    copy->SetPassword(password);
    CSecureWipe::Wipe(password);
    m_watcher.AccountCopied(sourceName, name);
    return m_watcher.AccountCount() - 1;
}

std::string CMailboxSetup::DeleteRefusal() const {
    return m_watcher.State().m_bChecking ? kDeleteWhileChecking : "";
}

std::string CMailboxSetup::Delete(int index) {
    // Asked again at the moment of deletion, so a check that began after an earlier DeleteRefusal
    // still blocks it.
    std::string refused = DeleteRefusal();
    if (refused.empty())
        m_watcher.RemoveAccount(index);
    return refused;
}

int CMailboxSetup::MoveUp(int index) {
    if (index <= 0 || index >= Count())
        return index;
    m_watcher.Accounts().MoveAccount(index, index - 1);
    return index - 1;
}

int CMailboxSetup::MoveDown(int index) {
    // The last row and an index outside the list come back as given: of three rows, 1 becomes 2
    // and 2 stays 2.
    if (index < 0 || index >= Count() - 1)
        return index;
    m_watcher.Accounts().MoveAccount(index, index + 1);
    return index + 1;
}
