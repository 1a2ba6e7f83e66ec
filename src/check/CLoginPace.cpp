/*
 * Keeps the time and requested delay of the last login per server and user. AdvertisedDelay
 * supplies the seconds that NoteLogin stores, and NextLogin turns them into the earliest permitted
 * time, which WaitText puts into words.
 */
#include "CLoginPace.h"

#include <cstdio>
#include <vector>

#include "pop3/CPop3Capabilities.h"

std::string CLoginPace::Key(const std::string& server, const std::string& user) {
    // A NUL can be in neither, so the key names one login.
    return server + '\0' + user;
}

std::time_t CLoginPace::AdvertisedDelay(const CPop3Capabilities& capabilities) {
    const std::vector<std::string> arguments = capabilities.Arguments("LOGIN-DELAY");
    if (arguments.empty() || arguments.front().empty())
        return 0;
    std::time_t seconds = 0;
    for (const char c : arguments.front()) {
        if (c < '0' || c > '9')
            return 0;
        seconds = seconds * 10 + (c - '0');
        // Checked after each digit, so a very long number cannot overflow: 90000 exceeds 86400 and
        // gives 86400.
        if (seconds > kMaxDelay)
            return kMaxDelay;
    }
    return seconds;
}

void CLoginPace::NoteLogin(const std::string& key, std::time_t when, std::time_t delay) {
    // A server that no longer asks for a delay also loses its earlier entry.
    if (delay <= 0) {
        m_mapPaces.erase(key);
        return;
    }
    m_mapPaces[key] = SPace{when, delay};
}

std::time_t CLoginPace::NextLogin(const std::string& key, std::time_t now) const {
    const auto found = m_mapPaces.find(key);
    if (found == m_mapPaces.end())
        return 0;
    const SPace& pace = found->second;
    // With a login at 1000 and a delay of 60, times 1000 to 1059 give 1060, and 1060 itself gives
    // 0.
    if (now < pace.last || now >= pace.last + pace.delay)
        return 0;
    return pace.last + pace.delay;
}

std::time_t CLoginPace::Delay(const std::string& key) const {
    const auto found = m_mapPaces.find(key);
    return found == m_mapPaces.end() ? 0 : found->second.delay;
}

std::string CLoginPace::WaitText(std::time_t delay, std::time_t next) {
    std::tm local{};
    ::localtime_r(&next, &local);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    const std::string every = delay == 1 ? "second" : std::to_string(delay) + " seconds";
    return "the server allows one check every " + every + "; next at " + clock;
}
