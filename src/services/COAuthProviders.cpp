/*
 * Builds the provider list from two fixed entries and those described in the profile, and looks
 * providers up in it by name or by server. The list is built again for each lookup and nothing is
 * cached, so a changed profile takes effect at the next call. Lookups return a copy of the first
 * match, and the built-in entries come first. Profile entries join the list only after passing the
 * name and endpoint checks in All.
 */
#include "COAuthProviders.h"

#include <sstream>

#include "CProfileStore.h"

#ifndef TARNWICK_GOOGLE_CLIENT_ID
// These fallbacks apply only when the build defines no value of its own, so the code compiles
// either way.
#define TARNWICK_GOOGLE_CLIENT_ID ""
#endif
#ifndef TARNWICK_GOOGLE_CLIENT_SECRET
#define TARNWICK_GOOGLE_CLIENT_SECRET ""
#endif
#ifndef TARNWICK_MICROSOFT_CLIENT_ID
#define TARNWICK_MICROSOFT_CLIENT_ID ""
#endif

namespace {

// Changes ASCII letters only and ignores the locale, so names compare the same on every system;
// other bytes, such as those of UTF-8 letters, pass through.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Runs of blanks, tabs and line ends count as one separator, so no empty word is ever returned.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::vector<COAuthProviders::SProvider> BuiltIn() {
    COAuthProviders::SProvider google;
    google.m_strName = "google";
    google.m_strTitle = "Google";
    google.m_strServer = "pop.gmail.com";
    google.m_strAuthorizationUrl = "https://accounts.google.com/o/oauth2/v2/auth";
    google.m_strTokenUrl = "https://oauth2.googleapis.com/token";
    google.m_arrScopes = {"https://mail.google.com/"};
    google.m_strClientId = TARNWICK_GOOGLE_CLIENT_ID;
    // Google's desktop clients have a secret that is no secret: it ships
    // in every copy of the program, and PKCE is what protects the code.
    google.m_strClientSecret = TARNWICK_GOOGLE_CLIENT_SECRET;

    COAuthProviders::SProvider microsoft;
    microsoft.m_strName = "microsoft";
    microsoft.m_strTitle = "Microsoft";
    microsoft.m_strServer = "outlook.office365.com";
    microsoft.m_strAuthorizationUrl =
        "https://login.microsoftonline.com/common/oauth2/v2.0/authorize";
    microsoft.m_strTokenUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/token";
    // Microsoft issues a refresh token only when offline_access is asked for; without it the user
    // would have to sign in again once the access token expires.
    microsoft.m_arrScopes = {"https://outlook.office.com/POP.AccessAsUser.All", "offline_access"};
    microsoft.m_strClientId = TARNWICK_MICROSOFT_CLIENT_ID;
    return {google, microsoft};
}

} // namespace

bool COAuthProviders::EndpointAllowed(const std::string& url) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test, and a case-sensitive one. The prefix has 8 characters, so a URL with nothing after it
    // is refused.
    if (url.rfind("https://", 0) == 0)
        return url.size() > 8;
    const std::string local = "http://127.0.0.1";
    return url.rfind(local, 0) == 0 &&
           (url.size() == local.size() || url[local.size()] == ':' || url[local.size()] == '/');
}

std::vector<COAuthProviders::SProvider> COAuthProviders::All(const CProfileStore* profile) {
    std::vector<SProvider> all = BuiltIn();
    if (!profile)
        return all;
    for (const std::string& name : Words(profile->GetString(kSection, "Names", ""))) {
        SProvider p;
        // Comparisons use the lower-case name, while the value names below use the spelling from
        // the list: Work is found as "work" but read from Work.Server.
        p.m_strName = Lower(name);
        p.m_strTitle = name;
        p.m_strServer = profile->GetString(kSection, name + ".Server", "");
        p.m_nPort = profile->GetInt(kSection, name + ".Port", 995);
        p.m_strAuthorizationUrl = profile->GetString(kSection, name + ".AuthorizationUrl", "");
        p.m_strTokenUrl = profile->GetString(kSection, name + ".TokenUrl", "");
        p.m_arrScopes = Words(profile->GetString(kSection, name + ".Scopes", ""));
        p.m_strClientId = profile->GetString(kSection, name + ".ClientId", "");
        p.m_strClientSecret = profile->GetString(kSection, name + ".ClientSecret", "");
        // The search also covers profile entries already accepted, so of two names that differ
        // only in case the first accepted one stays.
        bool known = false;
        for (const SProvider& other : all)
            known = known || other.m_strName == p.m_strName;
        // A described provider never replaces a built-in one, whose
        // endpoints are the real ones.
        if (!known && EndpointAllowed(p.m_strAuthorizationUrl) && EndpointAllowed(p.m_strTokenUrl))
            all.push_back(p);
    }
    return all;
}

bool COAuthProviders::Find(const std::string& name, SProvider& provider,
                           const CProfileStore* profile) {
    // The list is a temporary that ends with the loop, hence the copy into provider. When nothing
    // matches, provider keeps what the caller had in it.
    for (const SProvider& p : All(profile))
        if (p.m_strName == Lower(name)) {
            provider = p;
            return true;
        }
    return false;
}

bool COAuthProviders::ForServer(const std::string& host, SProvider& provider,
                                const CProfileStore* profile) {
    // Entries without a server are passed over, so a profile entry lacking that value cannot match
    // an empty host.
    for (const SProvider& p : All(profile))
        if (!p.m_strServer.empty() && Lower(p.m_strServer) == Lower(host)) {
            provider = p;
            return true;
        }
    return false;
}

std::string COAuthProviders::ClientId(const SProvider& provider,
                                      const std::string& mailboxClientId) {
    return mailboxClientId.empty() ? provider.m_strClientId : mailboxClientId;
}

std::string COAuthProviders::NoClientIdText(const SProvider& provider) {
    std::string text = kNoClientIdText;
    for (std::size_t at; (at = text.find("PROVIDER")) != std::string::npos;)
        text.replace(at, 8, provider.m_strTitle);
    return text;
}
