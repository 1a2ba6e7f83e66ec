#pragma once

#include <ctime>
#include <memory>
#include <string>

class CPopAccounts;

// A login made before the records are read: a server readies a large mailbox
// between the login and its first answer, and it may as well do so while the
// records load. The first mailbox of the data file is read on its own from
// the start of the file, logged in to, and its session kept for the check
// only when the records read afterwards begin with that same mailbox
// (CCheckCycle::LogInAhead, KeepLoginAhead).
//
// Nothing but the login goes out before the records are known, and only QUIT
// after it when the session is not used.
class CLoginAhead {
public:
    // The most bytes read from the start of the file for the first mailbox;
    // one that takes more is not logged in to ahead.
    static constexpr std::size_t kMostBytes = 64 * 1024;

    // The first mailbox of the data file at `path`, without its records;
    // nullptr when there is no such file, it is not a regular file or
    // cannot be read, or its first mailbox does not read whole within
    // kMostBytes.
    static std::unique_ptr<CPopAccounts> ReadFirstAccount(const std::string& path);
    // Whether a login made with what `read` holds is the login `loaded`
    // asks for: the same name (which keys its sign-in method), server, port,
    // user name, security, reply timeout and password.
    static bool SameLogin(const CPopAccounts& read, const CPopAccounts& loaded);

    // The mailbox logged in to; nullptr when no login was made ahead.
    std::unique_ptr<CPopAccounts> m_pAccount;
    // Its record among the accounts loaded; nullptr until it is known to be it.
    const CPopAccounts* m_pLoaded = nullptr;
    bool m_bLoggedIn = false;
    // The login got as far as signing in (the server had greeted).
    bool m_bSignedIn = false;
    std::time_t m_loginTime = 0;
    // The text of a failed login.
    std::string m_strError;
};
