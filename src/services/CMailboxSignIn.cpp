/*
 * Keeps the sign-in settings of one mailbox in a profile section, checks them for use and
 * translates methods to and from words. Load and Save build their keys with the same ValueName, so
 * what one writes the other finds. Remove and Rename are made of these two and touch the profile
 * in no other way. Problem stands apart: Save does not call it, so a caller that wants only usable
 * values stored has to ask first.
 */
#include "CMailboxSignIn.h"

#include <cstdio>

#include "CProfileStore.h"
#include "CTokenCommand.h"

namespace {

struct SWord {
    CMailboxSignIn::Method method;
    const char* word;
};

// Read in both directions, by Word and by FromWord. The words must stay lower case, because
// FromWord lowers its input before comparing.
constexpr SWord kWords[] = {
    {CMailboxSignIn::Method::Password, "password"},
    {CMailboxSignIn::Method::Plain, "plain"},
    {CMailboxSignIn::Method::OAuth2, "oauth2"},
    {CMailboxSignIn::Method::TokenCommand, "command"},
};

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool KeptInName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

} // namespace

// For example, mailbox "Work/Mail" with field "Method" gives "Work%2FMail.Method". A '%' in the
// name is itself written as %25, so two different mailboxes cannot end up with the same value
// name.
std::string CMailboxSignIn::ValueName(const std::string& mailbox, const char* field) {
    std::string name;
    for (char c : mailbox) {
        // Where char is signed, a byte such as 0xE9 would be passed on as a negative int and print
        // as FFFFFFE9 instead of E9.
        const auto u = static_cast<unsigned char>(c);
        if (KeptInName(u)) {
            name += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            name += hex;
        }
    }
    return name + "." + field;
}

// The client id is checked whatever the method; the provider matters only for OAuth2 and the
// command only for TokenCommand. The first problem found is the one reported.
std::string CMailboxSignIn::Problem() const {
    for (const char c : m_strClientId)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "The client id must not hold control characters.";
    if (m_strClientId.size() > kMaxClientId)
        return "The client id must be at most " + std::to_string(kMaxClientId) +
               " characters long.";
    if (m_method == Method::OAuth2 && m_strProvider.empty())
        return "Please choose the OAuth2 provider of this mailbox.";
    if (m_method != Method::TokenCommand)
        return "";
    if (m_strTokenCommand.find_first_not_of(" \t") == std::string::npos)
        return "Please enter the token command: the program that prints the access token, and its "
               "arguments.";
    // The words are thrown away; only whether the split succeeds, and its reason if not, counts
    // here.
    std::vector<std::string> words;
    std::string reason;
    if (!CTokenCommand::Split(m_strTokenCommand, words, reason))
        return "The token command cannot be used: " + reason;
    return "";
}

CMailboxSignIn CMailboxSignIn::Load(const CProfileStore& profile, const std::string& mailbox) {
    CMailboxSignIn signIn;
    const std::int32_t method = profile.GetInt(kSection, ValueName(mailbox, "Method"), 0);
    // A value this version does not know signs in as a password mailbox
    // would, which sends no token anywhere.
    if (method >= 0 && method <= static_cast<std::int32_t>(Method::TokenCommand))
        signIn.m_method = static_cast<Method>(method);
    signIn.m_strProvider = profile.GetString(kSection, ValueName(mailbox, "Provider"), "");
    signIn.m_strClientId = profile.GetString(kSection, ValueName(mailbox, "ClientId"), "");
    signIn.m_strTokenCommand = profile.GetString(kSection, ValueName(mailbox, "TokenCommand"), "");
    return signIn;
}

bool CMailboxSignIn::Save(CProfileStore& profile, const std::string& mailbox) const {
    // The first write that fails stops the ones after it, while those before it stay written; the
    // flush runs either way.
    const bool ok =
        profile.WriteInt(kSection, ValueName(mailbox, "Method"),
                         static_cast<std::int32_t>(m_method)) &&
        profile.WriteString(kSection, ValueName(mailbox, "Provider"), m_strProvider) &&
        profile.WriteString(kSection, ValueName(mailbox, "ClientId"), m_strClientId) &&
        profile.WriteString(kSection, ValueName(mailbox, "TokenCommand"), m_strTokenCommand);
    profile.Flush();
    return ok;
}

bool CMailboxSignIn::Remove(CProfileStore& profile, const std::string& mailbox) {
    // A mailbox that never had values gets none written.
    const CMailboxSignIn stored = Load(profile, mailbox);
    if (stored.m_method == Method::Password && stored.m_strProvider.empty() &&
        stored.m_strClientId.empty() && stored.m_strTokenCommand.empty())
        return true;
    return CMailboxSignIn().Save(profile, mailbox);
}

bool CMailboxSignIn::Rename(CProfileStore& profile, const std::string& from,
                            const std::string& to) {
    if (from == to)
        return true;
    const CMailboxSignIn signIn = Load(profile, from);
    // The old values are cleared only once the new name has them, so a failed Save leaves them in
    // place. Whatever `to` held before is overwritten.
    return signIn.Save(profile, to) && Remove(profile, from);
}

const char* CMailboxSignIn::Word(Method method) {
    for (const SWord& w : kWords)
        if (w.method == method)
            return w.word;
    return "password";
}

// `method` is left untouched when the word is unknown.
bool CMailboxSignIn::FromWord(const std::string& word, Method& method) {
    const std::string lower = Lower(word);
    for (const SWord& w : kWords)
        if (lower == w.word) {
            method = w.method;
            return true;
        }
    return false;
}
