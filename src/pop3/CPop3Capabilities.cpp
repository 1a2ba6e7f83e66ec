/*
 * Turns the text of a CAPA reply into entries that can be looked up by name. Parse cuts the text
 * into lines and words and stores each new name in upper case with its arguments. Find serves both
 * the later lookups and Parse's own check for repeated names.
 */
#include "CPop3Capabilities.h"

#include <iterator>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Folds `name` alone, so `upper` must already be in upper case or equal names will not match.
bool SameName(std::string_view upper, std::string_view name) {
    if (upper.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (upper[i] != AsciiUpper(name[i]))
            return false;
    }
    return true;
}

// The blank-separated words of one line.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        // Trailing blanks leave `start` at the end of the line; no empty word is added for them.
        if (pos > start)
            words.emplace_back(line.substr(start, pos - start));
    }
    return words;
}

} // namespace

void CPop3Capabilities::Parse(std::string_view listing) {
    m_arrEntries.clear();
    std::size_t pos = 0;
    // The cap counts stored entries, so blank and repeated lines do not use it up.
    while (pos < listing.size() && m_arrEntries.size() < kMaxEntries) {
        std::size_t end = listing.find('\n', pos);
        if (end == std::string_view::npos)
            end = listing.size();
        std::string_view line = listing.substr(pos, end - pos);
        // For a last line without LF this is one past the end, which ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // One dot goes: "..X" becomes ".X", and a lone "." becomes empty and is skipped.
        if (!line.empty() && line.front() == '.')
            line.remove_prefix(1);
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        for (char& c : words.front())
            c = AsciiUpper(c);
        if (Find(words.front()))
            continue;
        SEntry entry;
        entry.m_strName = std::move(words.front());
        // "SASL PLAIN LOGIN" gives the name SASL with arguments PLAIN and LOGIN.
        entry.m_arrArguments.assign(std::make_move_iterator(words.begin() + 1),
                                    std::make_move_iterator(words.end()));
        m_arrEntries.push_back(std::move(entry));
    }
}

// The pointer refers into the list, so it is good only until the next Parse or Clear.
const CPop3Capabilities::SEntry* CPop3Capabilities::Find(std::string_view name) const {
    for (const SEntry& entry : m_arrEntries) {
        if (SameName(entry.m_strName, name))
            return &entry;
    }
    return nullptr;
}

std::vector<std::string> CPop3Capabilities::Arguments(std::string_view name) const {
    const SEntry* entry = Find(name);
    return entry ? entry->m_arrArguments : std::vector<std::string>{};
}
