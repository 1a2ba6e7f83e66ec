#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a POP3 server says it can do: the listing of its CAPA reply.
//
// Each line of the listing is one capability: a name, then arguments
// separated by blanks. Names are compared with ASCII letters folded (the
// server may write "stls" or "STLS"); arguments are kept as sent. A name
// listed twice keeps its first line. A listing of more than kMaxEntries lines
// keeps the first kMaxEntries, so a server cannot grow the list without bound.
class CPop3Capabilities {
public:
    static constexpr std::size_t kMaxEntries = 256;

    struct SEntry {
        std::string m_strName; // upper case
        std::vector<std::string> m_arrArguments;
    };

    // Replaces the list with the lines of `listing`: the reply text after its
    // status line, each line ended by CR LF (a last line may lack it), the
    // dot line already cut off. Dot-stuffing is undone; empty lines are skipped.
    void Parse(std::string_view listing);
    void Clear() { m_arrEntries.clear(); }

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The arguments listed with `name`; empty when it has none or is not listed.
    std::vector<std::string> Arguments(std::string_view name) const;
    const std::vector<SEntry>& Entries() const { return m_arrEntries; }
    bool IsEmpty() const { return m_arrEntries.empty(); }

private:
    const SEntry* Find(std::string_view name) const;

    std::vector<SEntry> m_arrEntries;
};
