/*
 * Trims, checks and stores one id per mailbox through CMailboxValues. Stored and new ids both pass
 * through Normal, so outer blanks never make two ids differ. Set does not call Refusal; a caller
 * that wants the check asks first.
 */
#include "CAuthservIds.h"

#include "services/CProfileStore.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string CAuthservIds::Normal(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string CAuthservIds::Refusal(std::string_view text) {
    const std::string id = Normal(text);
    // Measured after trimming: 255 characters pass, 256 do not.
    if (id.size() > kMaxLength)
        return "The authserv-id is longer than " + std::to_string(kMaxLength) + " characters.";
    static constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?=";
    for (char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        // Refuses space, control and non-ASCII bytes too; "mx 1" fails at its space.
        if (byte <= 0x20 || byte >= 0x7F || kSpecials.find(c) != std::string_view::npos)
            return "The authserv-id must be one word, such as mx.example.com: the name your mail "
                   "server writes first in its Authentication-Results lines.";
    }
    return {};
}

std::string CAuthservIds::Of(std::string_view mailbox) const {
    return Normal(m_values.Get(mailbox));
}

bool CAuthservIds::Set(std::string_view mailbox, std::string_view id) {
    const std::string normal = Normal(id);
    // An unchanged id succeeds without a write, as does forgetting one that is not there.
    if (normal == Of(mailbox))
        return true;
    return m_values.Set(mailbox, normal);
}

bool CAuthservIds::Rename(std::string_view from, std::string_view to) {
    return m_values.Renamed(from, to, false);
}
