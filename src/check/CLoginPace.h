#pragma once

#include <ctime>
#include <map>
#include <string>

class CPop3Capabilities;

// How often each mailbox's server lets it log in: the LOGIN-DELAY its
// capability list gives after a login, and when that login was. A check that
// would come sooner is not made; the server would only refuse the login.
//
// A login is a server and a user name: the server counts the pause for the
// user, whichever port (plain or TLS) the login came in on. Only logins
// whose server asks for a delay are kept, so the list never holds more than
// the mailboxes checked. Nothing is stored: a new run of the program starts afresh.
class CLoginPace {
public:
    // The longest delay taken from a server: a day. A server that asks for
    // more is checked once a day.
    static constexpr std::time_t kMaxDelay = 24 * 60 * 60;

    static std::string Key(const std::string& server, const std::string& user);
    // The seconds of the LOGIN-DELAY capability (its first argument, a whole
    // number), at most kMaxDelay; 0 when it is not listed or not a number.
    static std::time_t AdvertisedDelay(const CPop3Capabilities& capabilities);

    // A login to `key` at `when`, after which the server asked for `delay`
    // seconds between logins (0: none).
    void NoteLogin(const std::string& key, std::time_t when, std::time_t delay);
    // When the next login to `key` may be made, or 0 when it may be made at
    // `now`. A clock set back before the last login allows it at once.
    std::time_t NextLogin(const std::string& key, std::time_t now) const;
    // The delay last asked for by the server of `key` (0: none).
    std::time_t Delay(const std::string& key) const;

    // "the server allows one check every 60 seconds; next at 14:04:05" (local time).
    static std::string WaitText(std::time_t delay, std::time_t next);

private:
    struct SPace {
        std::time_t last = 0;
        std::time_t delay = 0;
    };
    std::map<std::string, SPace> m_mapPaces;
};
