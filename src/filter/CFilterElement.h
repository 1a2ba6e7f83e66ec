#pragma once

#include <cstdint>
#include <string>

class CArchiveReader;
class CArchiveWriter;

// The condition of a rule. The numbers are indices into the condition table
// and are what rule files store.
enum class FilterCondition : std::int32_t {
    Contains = 1,
    NotContains = 2,
    ContainsWord = 3,
    Equals = 4,
    NotEquals = 5,
    StartsWith = 6,
    NotStartsWith = 7,
    EndsWith = 8,
    NotEndsWith = 9,
    IsBlank = 10,
    IsNotBlank = 11,
    IsUppercase = 12,
    StartsWithNumber = 13,
    IsPresent = 14,
    IsMissing = 15,
};

// A verdict, and the action of a rule or of a built-in check: indices into
// the action table, as rule files and the settings store them.
enum class FilterAction : std::int32_t {
    Accept = 0,
    Query = 1,
    Delete = 2,
};

// The stored integers by name, for the rule's fields and the settings.
constexpr std::int32_t Stored(FilterCondition condition) {
    return static_cast<std::int32_t>(condition);
}
constexpr std::int32_t Stored(FilterAction action) {
    return static_cast<std::int32_t>(action);
}
inline constexpr std::int32_t FC_CONTAINS = Stored(FilterCondition::Contains);
inline constexpr std::int32_t FC_NOT_CONTAINS = Stored(FilterCondition::NotContains);
inline constexpr std::int32_t FC_CONTAINS_WORD = Stored(FilterCondition::ContainsWord);
inline constexpr std::int32_t FC_EQUALS = Stored(FilterCondition::Equals);
inline constexpr std::int32_t FC_NOT_EQUALS = Stored(FilterCondition::NotEquals);
inline constexpr std::int32_t FC_STARTS_WITH = Stored(FilterCondition::StartsWith);
inline constexpr std::int32_t FC_NOT_STARTS_WITH = Stored(FilterCondition::NotStartsWith);
inline constexpr std::int32_t FC_ENDS_WITH = Stored(FilterCondition::EndsWith);
inline constexpr std::int32_t FC_NOT_ENDS_WITH = Stored(FilterCondition::NotEndsWith);
inline constexpr std::int32_t FC_IS_BLANK = Stored(FilterCondition::IsBlank);
inline constexpr std::int32_t FC_IS_NOT_BLANK = Stored(FilterCondition::IsNotBlank);
inline constexpr std::int32_t FC_IS_UPPERCASE = Stored(FilterCondition::IsUppercase);
inline constexpr std::int32_t FC_STARTS_WITH_NUMBER = Stored(FilterCondition::StartsWithNumber);
inline constexpr std::int32_t FC_IS_PRESENT = Stored(FilterCondition::IsPresent);
inline constexpr std::int32_t FC_IS_MISSING = Stored(FilterCondition::IsMissing);
inline constexpr std::int32_t FA_ACCEPT = Stored(FilterAction::Accept);
inline constexpr std::int32_t FA_QUERY = Stored(FilterAction::Query);
inline constexpr std::int32_t FA_DELETE = Stored(FilterAction::Delete);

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
