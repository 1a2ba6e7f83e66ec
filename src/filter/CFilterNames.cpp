/*
 * Turns the numbers stored in rules into display names through CFilterTables, and a header name
 * back into its number. Numbers outside a table give a fallback text, not an error.
 */
#include "CFilterNames.h"

#include "CFilterTables.h"

namespace {
// Indexed by FilterList, so the order must match the enum; the texts also form the rule file
// names.
const char* const kBaseNames[] = {"Subject", "Sender", "Header", "Friend"};
} // namespace

std::string CFilterNames::HeaderName(std::int32_t index, const CFilterElement* rule) {
    if (index == -1)
        return rule ? rule->m_strHeader : std::string();
    return std::string(CFilterTables::NameAt(CFilterTables::kHeaderNames, index));
}

// "From" gives 7, "from" gives -1, the index for which HeaderName takes the rule's own header.
std::int32_t CFilterNames::HeaderIndex(const std::string& name) {
    const auto& table = CFilterTables::kHeaderNames;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::string CFilterNames::ConditionName(std::int32_t index) {
    return std::string(CFilterTables::NameAt(CFilterTables::kConditionNames, index));
}

std::string CFilterNames::ActionName(std::int32_t index) {
    return std::string(CFilterTables::NameAt(CFilterTables::kActionNames, index));
}

std::string CFilterNames::AddressPartName(std::int32_t value) {
    if (value == AP_EMAIL_ADDRESS || value == AP_DOMAIN_NAME)
        return std::string(CFilterTables::kAddressPartNames[value]);
    return std::string(CFilterTables::kAddressPartNames[2]);
}

// The list is not range checked, so it must be one of the four enum values.
const char* CFilterNames::BaseName(FilterList list) {
    return kBaseNames[static_cast<int>(list)];
}
