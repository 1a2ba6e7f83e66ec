#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CLoginTry.h"
#include "CMailboxSecurity.h"
#include "services/CMailboxSignIn.h"

class CAccountList;
class CMailWatcher;
class CSettings;

// The New Mailbox Wizard without its widgets: the six pages' values, the
// check made when Next leaves a page, the button rule, and what Finish and
// the end of the wizard store. Nothing is created before Finish.
class CNewAccountPlan {
public:
    static constexpr int kPageCount = 6;
    // The connection choice of page 4.
    static constexpr int kDialUp = 0;
    static constexpr int kDirect = 1;

    struct CButtons {
        bool bBack = false;
        bool bNext = false;
        bool bFinish = false;
        bool operator==(const CButtons&) const = default;
    };

    CNewAccountPlan() = default;
    CNewAccountPlan(const CNewAccountPlan&) = delete;
    CNewAccountPlan& operator=(const CNewAccountPlan&) = delete;
    // The typed password is not left behind in freed memory.
    ~CNewAccountPlan();

    // The values a new wizard opens with: the first-run flag, dial-up when
    // UseDun is 1 else direct, the stored connection name, CheckAuto and
    // CheckInterval; everything else empty, spam checks on.
    void Fill(const CSettings& settings);
    // The connections of page 4, sorted; the stored name (case ignored) or
    // else the first is chosen. With none the chosen name stays as it was.
    void SetConnections(std::vector<std::string> entries);
    const std::vector<std::string>& Connections() const { return m_arrConnections; }
    int ChosenConnection() const;
    void ChooseConnection(int index);
    // Page 4 shows the connection list only while dial-up is chosen.
    bool ConnectionListShown() const { return m_nConnection == kDialUp; }
    // Without the dial-up tool (nmcli) dial-up cannot be chosen: the choice
    // becomes a direct connection, and Finish stores UseDun 0.
    void SetDialerMissing(bool missing);
    bool DialUpEnabled() const { return !m_bDialerMissing; }
    // Page 5 shows the interval only while automatic checks are ticked.
    bool IntervalShown() const { return m_bCheckAuto != 0; }

    // The field a refusal is about, for the wizard to put the cursor in.
    enum class Field { None, Name, Server, Port, User, Password, SignIn, Interval };

    // The check of page `page` (1 to 6) when Next leaves it: "" to move on,
    // else the message to show. `field`, when given, is set to the field
    // the message is about.
    std::string ValidatePage(int page, const CAccountList& accounts, Field* field = nullptr) const;

    // Page 2: another security chosen. The port field follows to the choice's
    // usual port when it held the usual port of the old one; a port the user
    // typed stays.
    void ChooseSecurity(std::int32_t security);
    // Page 2: "host:port" (or "[IPv6]:port") typed into the server field is
    // split into the server and the port field. True when it was split; a
    // colon followed by anything but a port is left for the check to refuse.
    bool SplitServerPort();

    // What Finish's login try logs in with: the values the new mailbox
    // gets, with the record's default timeout.
    void FillLogin(CLoginTry::CLogin& login) const;
    // Whether Finish can try the mailbox: not before an OAuth2 mailbox is
    // signed in, which comes after Finish.
    bool CanTryBeforeFinish() const { return m_signIn.m_method != CMailboxSignIn::Method::OAuth2; }
    // Whether the new mailbox is signed in in the browser after Finish.
    bool SignsInAfterFinish() const { return !CanTryBeforeFinish(); }

    static CButtons AtOpening(int pageCount = kPageCount);
    // The buttons offered after Next has left page `left` (1-based).
    static CButtons AfterNext(int left);
    // The buttons offered when Back leaves page `left`.
    static CButtons AfterBack(int left);

    // Finish: a new account with the name, server and user name trimmed,
    // the password as typed (none for a token sign-in), the security and
    // port, the spam flag and the sign-in (in the profile); UseDun, DialUpService,
    // CheckAuto and CheckInterval; the next check scheduled when page 5
    // changed. The new account's index, or -1 when none could be made or
    // the password could not be protected (the message has been shown).
    int Finish(CMailWatcher& watcher) const;
    // However the wizard ended: FirstRun cleared, the settings and the data
    // file saved.
    static void End(CMailWatcher& watcher);

    // Page 1
    std::int32_t m_nFirstRun = 0;
    std::string m_strAccountName;
    // Page 2: the server, how the connection to it is protected, and the
    // port (the choice's usual port unless the user typed another).
    std::string m_strServer;
    std::int32_t m_nSecurity = CMailboxSecurity::kDefault;
    std::string m_strPort = std::to_string(CMailboxSecurity::UsualPort(CMailboxSecurity::kDefault));
    // Page 3: the password is asked for only while the sign-in uses one.
    std::string m_strUserName;
    std::string m_strPassword;
    CMailboxSignIn m_signIn;
    std::int32_t m_bAlwaysFilter = 1;
    // Page 4
    std::int32_t m_nConnection = kDirect;
    std::string m_strConnection;
    // Page 5
    std::int32_t m_bCheckAuto = 0;
    std::string m_strInterval = "20";
    bool m_bScheduleChanged = false;

private:
    // "" when the port field holds a port.
    std::string PortProblem() const;
    // The page's check; with `bUserOnly` page 3 checks the user name alone.
    std::string PageProblem(int page, const CAccountList& accounts, bool bUserOnly = false) const;

    std::vector<std::string> m_arrConnections;
    bool m_bDialerMissing = false;
};
