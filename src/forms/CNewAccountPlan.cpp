/*
 * Holds the answers of a wizard that adds a mailbox, checks them page by page and turns them into
 * an account and settings. Fill supplies the starting values, and ValidatePage reports the first
 * problem of a page and the field it belongs to. FillLogin passes the answers to a login try
 * without storing them, while Finish stores them in the watcher. Port and interval stay as typed
 * text and are parsed again where they are used. End saves what the watcher holds, so Finish has
 * to come before it.
 */
#include "CNewAccountPlan.h"

#include "records/CSecureWipe.h"

#include "CAccountValidation.h"
#include "COptionsPages.h"
#include "check/CMailWatcher.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "services/CSettings.h"
#include "services/CWatcherHost.h"

namespace {
using V = CAccountValidation;
} // namespace

CNewAccountPlan::~CNewAccountPlan() {
    CSecureWipe::Wipe(m_strPassword);
}

void CNewAccountPlan::Fill(const CSettings& settings) {
    m_nFirstRun = settings.FirstRun;
    m_nConnection = settings.UseDun == 1 ? kDialUp : kDirect;
    m_strConnection = settings.DialUpService;
    m_bCheckAuto = settings.CheckAuto;
    m_strInterval = std::to_string(settings.CheckInterval);
    // Filling in the stored schedule is no change by the user; Finish plans the next check anew
    // only when this flag is set.
    m_bScheduleChanged = false;
}

void CNewAccountPlan::SetConnections(std::vector<std::string> entries) {
    // The same choice as the Options sheet's Connection page.
    COptionsPages pages;
    // The stored name goes in before the entries and is read back after them, so the plan takes
    // over whatever choice SetConnections has settled on.
    pages.DialUpService = m_strConnection;
    pages.SetConnections(std::move(entries));
    m_arrConnections = pages.Connections();
    m_strConnection = pages.DialUpService;
}

void CNewAccountPlan::SetDialerMissing(bool missing) {
    m_bDialerMissing = missing;
    // Works one way only: passing false later does not bring an earlier dial-up choice back.
    if (missing)
        m_nConnection = kDirect;
}

int CNewAccountPlan::ChosenConnection() const {
    for (std::size_t i = 0; i < m_arrConnections.size(); ++i)
        if (m_arrConnections[i] == m_strConnection)
            return static_cast<int>(i);
    return -1;
}

void CNewAccountPlan::ChooseConnection(int index) {
    // An index outside the list, such as the -1 of ChosenConnection, leaves the name as it was.
    if (index >= 0 && index < static_cast<int>(m_arrConnections.size()))
        m_strConnection = m_arrConnections[static_cast<std::size_t>(index)];
}

std::string CNewAccountPlan::ValidatePage(int page, const CAccountList& accounts,
                                          Field* field) const {
    const std::string message = PageProblem(page, accounts);
    if (field) {
        *field = Field::None;
        // The field is worked out from the message. On page 2 a text equal to the port's is the
        // port's, and any other belongs to the server. On page 3 the check runs again for the user
        // name alone; if that passes, a text equal to the sign-in's points there, and what remains
        // is the password. A new check in PageProblem must fit this scheme.
        if (!message.empty() && page == 1)
            *field = Field::Name;
        else if (!message.empty() && page == 2)
            *field = message == PortProblem() ? Field::Port : Field::Server;
        else if (!message.empty() && page == 3)
            *field = !PageProblem(3, accounts, true).empty() ? Field::User
                     : message == m_signIn.Problem()         ? Field::SignIn
                                                             : Field::Password;
        else if (!message.empty() && page == 5)
            *field = Field::Interval;
    }
    return message;
}

// Returns the first problem found, or "" when the page may be left. `bUserOnly` stops page 3 after
// the user name, so that ValidatePage can tell that field from the later ones.
std::string CNewAccountPlan::PageProblem(int page, const CAccountList& accounts,
                                         bool bUserOnly) const {
    switch (page) {
    case 1: {
        const std::string name = V::Trim(m_strAccountName);
        if (name.empty())
            return "Please enter an account name.";
        if (const std::string problem = V::NameProblem(name); !problem.empty())
            return problem;
        // -1 is no account's index: the new mailbox is not in the list yet.
        if (V::NameInUse(accounts, name, -1))
            return "The account name " + name + " is already in use.\nPlease choose another.";
        return "";
    }
    case 2:
        // A blank counts as text here.
        if (m_strServer.empty())
            return "Please enter the name of the account's POP3 server";
        if (const std::string problem = PortProblem(); !problem.empty())
            return problem;
        if (const std::string server = V::Trim(m_strServer);
            !V::ServerHasBlank(server) && V::ServerHasPort(server))
            return "The POP3 server name must not contain a colon: type the port in the Port "
                   "field.";
        return V::ServerProblem(V::Trim(m_strServer));
    case 3:
        if (m_strUserName.empty())
            return "Please enter your Username";
        if (const std::string problem = V::UserProblem(V::Trim(m_strUserName)); !problem.empty())
            return problem;
        if (bUserOnly)
            return "";
        if (const std::string problem = m_signIn.Problem(); !problem.empty())
            return problem;
        // A token sign-in sends no password.
        if (m_signIn.UsesToken())
            return "";
        if (m_strPassword.empty())
            return "Please enter your Password";
        return V::PasswordProblem(m_strPassword);
    case 5: {
        // The number is dropped after the check; Finish parses the text again with the same
        // limits.
        std::int64_t value = 0;
        if (!V::ParseNumber(m_strInterval, COptionsPages::kMinInterval, COptionsPages::kMaxInterval,
                            value))
            return V::RangeMessage(COptionsPages::kMinInterval, COptionsPages::kMaxInterval);
        return "";
    }
    default:
        return "";
    }
}

std::string CNewAccountPlan::PortProblem() const {
    std::int64_t port = 0;
    if (!V::ParseNumber(m_strPort, V::kMinPort, V::kMaxPort, port))
        return "The port must be a whole number from 1 to 65535 (usually 995 for SSL/TLS, 110 "
               "for STARTTLS and None).";
    return "";
}

void CNewAccountPlan::ChooseSecurity(std::int32_t security) {
    // Must run before m_nSecurity is overwritten, since the old choice decides whether the port
    // moves: from SSL/TLS to None, 995 becomes 110.
    m_strPort = CMailboxSecurity::PortTextAfterChange(m_nSecurity, security, m_strPort);
    m_nSecurity = security;
}

// Moves a port typed after the server name into the port field. "pop:110" gives "pop" and 110, and
// "[a::b]:995" gives "a::b" and 995; without brackets, a host that has colons of its own is
// refused as ambiguous.
bool CNewAccountPlan::SplitServerPort() {
    const std::string server = V::Trim(m_strServer);
    const std::size_t colon = server.rfind(':');
    if (colon == std::string::npos || !V::ServerHasPort(server))
        return false;
    std::string host = server.substr(0, colon);
    // An IPv6 address with a port is written in brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return false;
    std::int64_t port = 0;
    if (host.empty() || !V::ParseNumber(server.substr(colon + 1), V::kMinPort, V::kMaxPort, port))
        return false;
    // Written only after host and port have both passed, so a false return leaves the two fields
    // as they were.
    m_strServer = host;
    m_strPort = std::to_string(port);
    return true;
}

void CNewAccountPlan::FillLogin(CLoginTry::CLogin& login) const {
    login.strServer = V::Trim(m_strServer);
    std::int64_t port = CMailboxSecurity::UsualPort(m_nSecurity);
    V::ParseNumber(m_strPort, V::kMinPort, V::kMaxPort, port);
    login.nPort = static_cast<int>(port);
    login.nSecurity = m_nSecurity;
    login.strUser = V::Trim(m_strUserName);
    // A password typed before the switch to a token sign-in is left out, as in Finish.
    login.strPassword = m_signIn.UsesToken() ? std::string() : m_strPassword;
    // Finish sets no timeout, so the try uses the one a new account starts with.
    login.dwTimeout = CPopAccounts().m_dwTimeout;
    // pSecrets and pAccount are not set here; unless the caller does so, an OAuth2 try ends with
    // kNotSignedIn.
    login.signIn = m_signIn;
}

CNewAccountPlan::CButtons CNewAccountPlan::AtOpening(int pageCount) {
    CButtons buttons;
    buttons.bNext = pageCount >= 2;
    buttons.bFinish = pageCount < 2;
    return buttons;
}

CNewAccountPlan::CButtons CNewAccountPlan::AfterNext(int left) {
    CButtons buttons;
    buttons.bBack = true;
    // `left` is the page being left, counted from 1, so leaving page kPageCount - 1 opens the last
    // page, where Finish replaces Next.
    buttons.bNext = left < kPageCount - 1;
    buttons.bFinish = !buttons.bNext;
    return buttons;
}

CNewAccountPlan::CButtons CNewAccountPlan::AfterBack(int left) {
    CButtons buttons;
    // Leaving page 3 opens page 2, which still has a page before it; leaving page 2 opens page 1,
    // where Back is off.
    buttons.bBack = left >= 3;
    buttons.bNext = true;
    return buttons;
}

int CNewAccountPlan::Finish(CMailWatcher& watcher) const {
    CPopAccounts* account = watcher.NewAccount();
    if (!account)
        return -1;
    const int index = watcher.AccountCount() - 1;
    std::string error;
    // Comes before the other values because a failure here takes the account out again, and at
    // this point no setting has been touched.
    if (!account->SetPassword(m_signIn.UsesToken() ? std::string() : m_strPassword, &error)) {
        watcher.RemoveAccount(index);
        watcher.Host().ShowMessage("The password cannot be stored: " + error,
                                   CMessageSink::Icon::Stop);
        return -1;
    }
    // The name has to be set before the sign-in is saved below, which uses the account's name.
    account->SetAccountName(V::Trim(m_strAccountName));
    account->SetServer(V::Trim(m_strServer));
    account->SetUserName(V::Trim(m_strUserName));
    account->m_bAlwaysFilter = m_bAlwaysFilter != 0 ? 1 : 0;
    account->m_nSecurity = m_nSecurity;
    std::int64_t port = CMailboxSecurity::UsualPort(m_nSecurity);
    V::ParseNumber(m_strPort, V::kMinPort, V::kMaxPort, port);
    account->m_nPort = static_cast<std::int32_t>(port);
    // A password mailbox keeps no sign-in values, as before there were others.
    if (!(m_signIn == CMailboxSignIn()) &&
        !m_signIn.Save(watcher.Profile(), account->GetAccountName()))
        watcher.Host().ShowMessage("The sign-in method cannot be stored in the profile.",
                                   CMessageSink::Icon::Warning);

    CSettings& settings = watcher.Settings();
    // Dial-up needs both the choice and a dialer; the connection's name is stored either way.
    settings.UseDun = m_nConnection == kDialUp && !m_bDialerMissing ? 1 : 0;
    settings.DialUpService = m_strConnection;
    settings.CheckAuto = m_bCheckAuto;
    // The present interval is the fallback for a text that does not parse.
    std::int64_t interval = settings.CheckInterval;
    V::ParseNumber(m_strInterval, COptionsPages::kMinInterval, COptionsPages::kMaxInterval,
                   interval);
    settings.CheckInterval = static_cast<std::int32_t>(interval);
    // Comes last so that the new values are in the settings when the next check is planned.
    if (m_bScheduleChanged)
        watcher.Scheduler().ScheduleNextCheck();
    return index;
}

void CNewAccountPlan::End(CMailWatcher& watcher) {
    // Cleared before SaveSettings so that the saved settings carry the change.
    watcher.Settings().FirstRun = 0;
    watcher.SaveSettings();
    watcher.SaveMailData();
}
