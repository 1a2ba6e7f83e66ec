/*
 * Decides what a rule entry may hold for each filter list and writes an accepted entry into a
 * CFilterElement. Refusal and Store read the same CRuleEntry, and Refusal has to be asked first
 * because Store checks nothing itself. Both trim the header name in the same way, so the name that
 * was tested is the name stored. No state is kept between calls.
 */
#include "CRuleValidation.h"

#include <algorithm>

#include "CFilterTables.h"
#include "CFilterText.h"

namespace {
const char* const kBaseNames[] = {"Subject", "Sender", "Header", "Friend"};

// The first table index whose name equals `name` exactly, or -1.
std::int32_t HeaderTableIndex(const std::string& name) {
    const auto& names = CFilterTables::kHeaderNames;
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<std::int32_t>(found - names.begin());
}
} // namespace

const char* CRuleValidation::BaseName(FilterList list) {
    // The list's number is the index, so kBaseNames has to keep the order of FilterList.
    return kBaseNames[static_cast<int>(list)];
}

std::vector<std::int32_t> CRuleValidation::OfferedConditions(FilterList list) {
    if (list == FilterList::Friends)
        return {FC_EQUALS, FC_CONTAINS};
    std::vector<std::int32_t> conditions;
    // "Is present" and "Is missing" ask whether a header line is there, which
    // only a header rule can: they never match a subject or a sender.
    const std::int32_t last = list == FilterList::Header ? FC_IS_MISSING : FC_STARTS_WITH_NUMBER;
    // Counting up relies on the FC_ constants being consecutive from FC_CONTAINS to the last one
    // offered.
    for (std::int32_t condition = FC_CONTAINS; condition <= last; ++condition)
        conditions.push_back(condition);
    return conditions;
}

bool CRuleValidation::IsOffered(FilterList list, std::int32_t condition) {
    const std::vector<std::int32_t> offered = OfferedConditions(list);
    return std::find(offered.begin(), offered.end(), condition) != offered.end();
}

bool CRuleValidation::ComparesText(std::int32_t condition) {
    return condition < FC_IS_BLANK;
}

std::string CRuleValidation::Refusal(FilterList list, const CRuleEntry& entry) {
    // A header rule without a name tests no header line at all.
    if (list == FilterList::Header && CFilterText::Trim(entry.strHeader).empty())
        return "The Header line cannot be blank";
    if (list != FilterList::Friends || !entry.strValue.empty())
        return "";
    const std::int32_t part = entry.nAddressPart;
    // The message names the kind of text that is missing; a part that is neither of the first two
    // gets the third name.
    const std::string_view name = part == AP_EMAIL_ADDRESS ? CFilterTables::kAddressPartNames[0]
                                  : part == AP_DOMAIN_NAME ? CFilterTables::kAddressPartNames[1]
                                                           : CFilterTables::kAddressPartNames[2];
    return "The " + std::string(name) + " line cannot be blank";
}

void CRuleValidation::Store(FilterList list, const CRuleEntry& entry, CFilterElement& rule) {
    rule.m_nCondition = entry.nCondition;
    rule.m_bCaseMatters = entry.bCaseMatters ? 1 : 0;
    if (HasHeader(list)) {
        const std::string name(CFilterText::Trim(entry.strHeader));
        // A name found in the table is kept as its index with m_strHeader empty. Another name
        // gives -1 and keeps its trimmed text, so a negative index tells a reader to look at
        // m_strHeader.
        rule.m_nHeader = HeaderTableIndex(name);
        rule.m_strHeader = rule.m_nHeader < 0 ? name : "";
    } else {
        rule.m_nAddressPart = entry.nAddressPart;
    }
    // Text left over from an earlier choice of condition is dropped when the condition compares
    // none.
    rule.m_strValue = ComparesText(entry.nCondition) ? entry.strValue : "";
    rule.m_nAction = entry.nAction;
}
