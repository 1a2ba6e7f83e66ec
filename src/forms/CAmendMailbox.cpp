/*
 * Holds the editable copy of one mailbox between opening the dialog and pressing OK. Load fills
 * the text fields from the account, Validate runs Check over them without changing anything, and
 * Store writes them back. Port and timeout stay text until Store, so whatever was typed can be
 * shown again after a refusal. The name at opening is kept beside the edited one to tell a rename
 * from an unchanged name.
 */
#include "CAmendMailbox.h"

#include "records/CSecureWipe.h"

#include <utility>

#include "CAccountValidation.h"
#include "CMailboxSecurity.h"
#include "records/CAccountList.h"

namespace {
using V = CAccountValidation;
} // namespace

CAmendMailbox::~CAmendMailbox() {
    CSecureWipe::Wipe(m_strPassword);
}

void CAmendMailbox::Load(const CPopAccounts& account) {
    m_strAccountName = account.GetAccountName();
    m_strNameAtOpening = m_strAccountName;
    m_strServer = account.GetServer();
    m_strUserName = account.GetUserName();
    std::string password = account.GetPassword();
    m_strPassword.swap(password);
    // After the swap the local string holds what m_strPassword held before, so a second Load wipes
    // the earlier password instead of just releasing it.
    CSecureWipe::Wipe(password);
    m_strPort = std::to_string(account.m_nPort);
    // 45500 ms is shown as "45", and storing it unchanged writes 45000.
    m_strTimeout = std::to_string(account.m_dwTimeout / 1000);
    m_bAlwaysFilter = account.m_bAlwaysFilter != 0 ? 1 : 0;
    m_nSecurity = account.m_nSecurity;
}

void CAmendMailbox::ChooseSecurity(std::int32_t security) {
    // The old security is still needed to work out the port text, so m_nSecurity is replaced only
    // afterwards.
    m_strPort = CMailboxSecurity::PortTextAfterChange(m_nSecurity, security, m_strPort);
    m_nSecurity = security;
}

std::string CAmendMailbox::Validate(const CAccountList& accounts, Field* field) const {
    Field failed = Field::None;
    const std::string message = Check(accounts, failed);
    if (field)
        *field = failed;
    return message;
}

std::string CAmendMailbox::Check(const CAccountList& accounts, Field& field) const {
    std::int64_t value = 0;
    // The port must be one a connection can use.
    field = Field::Port;
    if (!V::ParseNumber(m_strPort, V::kMinPort, V::kMaxPort, value))
        return V::RangeMessage(V::kMinPort, V::kMaxPort);
    field = Field::Timeout;
    if (!V::ParseNumber(m_strTimeout, V::kMinTimeoutSeconds, V::kMaxTimeoutSeconds, value))
        return V::RangeMessage(V::kMinTimeoutSeconds, V::kMaxTimeoutSeconds);
    field = Field::Name;
    const std::string name = V::Trim(m_strAccountName);
    if (name.empty())
        return kNameMissing;
    // All four texts are checked up front; the order of the array decides which problem is shown
    // first.
    const std::pair<Field, std::string> problems[] = {
        {Field::Name, V::NameProblem(name)},
        {Field::Server, V::ServerProblem(V::Trim(m_strServer))},
        {Field::User, V::UserProblem(V::Trim(m_strUserName))},
        {Field::Password, V::PasswordProblem(m_strPassword)}};
    for (const auto& [which, problem] : problems) {
        field = which;
        if (!problem.empty())
            return problem;
    }
    field = Field::Name;
    // An unchanged name skips the search, which would otherwise find this mailbox itself. A
    // changed name is compared with every account, hence -1.
    if (name != m_strNameAtOpening && V::NameInUse(accounts, name, -1))
        return kNameInUse;
    field = Field::None;
    return "";
}

bool CAmendMailbox::Store(CPopAccounts& account, std::string* error) const {
    // This is the one step that can fail, so it comes before any other field is written.
    if (!account.SetPassword(m_strPassword, error))
        return false;
    // ParseNumber leaves its output alone on failure, so these starting values keep the account's
    // own port and whole seconds if a text does not parse.
    std::int64_t port = account.m_nPort;
    std::int64_t seconds = account.m_dwTimeout / 1000;
    V::ParseNumber(m_strPort, V::kMinPort, V::kMaxPort, port);
    V::ParseNumber(m_strTimeout, V::kMinTimeoutSeconds, V::kMaxTimeoutSeconds, seconds);
    account.SetAccountName(V::Trim(m_strAccountName));
    account.SetServer(V::Trim(m_strServer));
    account.SetUserName(V::Trim(m_strUserName));
    account.m_nPort = static_cast<std::int32_t>(port);
    account.m_dwTimeout = static_cast<std::uint32_t>(seconds) * 1000;
    account.m_bAlwaysFilter = m_bAlwaysFilter != 0 ? 1 : 0;
    account.m_nSecurity = m_nSecurity;
    return true;
}
