#pragma once

#include <cstdint>
#include <string>

class CArchiveReader;
class CArchiveWriter;

// Conditions of a rule: indices into the condition table, stored in rules.
enum FilterCondition : std::int32_t {
    FC_CONTAINS = 1,
    FC_NOT_CONTAINS = 2,
    FC_CONTAINS_WORD = 3,
    FC_EQUALS = 4,
    FC_NOT_EQUALS = 5,
    FC_STARTS_WITH = 6,
    FC_NOT_STARTS_WITH = 7,
    FC_ENDS_WITH = 8,
    FC_NOT_ENDS_WITH = 9,
    FC_IS_BLANK = 10,
    FC_IS_NOT_BLANK = 11,
    FC_IS_UPPERCASE = 12,
    FC_STARTS_WITH_NUMBER = 13,
    FC_IS_PRESENT = 14,
    FC_IS_MISSING = 15,
};

// Verdicts and rule actions: indices into the action table.
enum FilterAction : std::int32_t {
    FA_ACCEPT = 0,
    FA_QUERY = 1,
    FA_DELETE = 2,
};

// Which part of the sender a Sender or Friends rule tests.
enum FilterAddressPart : std::int32_t {
    AP_EMAIL_ADDRESS = 0,
    AP_DOMAIN_NAME = 1, // and every other value
};

// One filter rule: what to test, how, and what to do when it matches.
// Serialised as class "CFilterElement", schema 1. The members are in their
// declaration order; the file order is the one Write and Read use.
class CFilterElement {
public:
    static constexpr const char* kClassName = "CFilterElement";

    // Appends the rule's fields (not its object tag) in file order.
    void Write(CArchiveWriter& archive) const;
    // Reads the fields written by Write. The rule changes only when every
    // field was read; with keepHits false the stored hit count is skipped and
    // m_nHits stays as it was. Returns false when the archive ran short.
    bool Read(CArchiveReader& archive, bool keepHits);

    bool operator==(const CFilterElement&) const = default;

    std::int32_t m_nHeader = 0;     // header table index, or -1 for m_strHeader
    std::int32_t m_nReserved1 = -1; // stored and loaded, never read
    std::int32_t m_nReserved2 = -1; // stored and loaded, never read
    std::string m_strHeader;        // a header name not in the table
    std::int32_t m_nAddressPart = AP_EMAIL_ADDRESS;
    std::int32_t m_nCondition = FC_CONTAINS;
    std::int32_t m_nAction = FA_DELETE;
    std::int32_t m_nHits = 0;
    std::int32_t m_bCaseMatters = 0; // 0 or 1
    std::string m_strValue;
};
