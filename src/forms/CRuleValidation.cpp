#include "CRuleValidation.h"

#include <algorithm>

#include "filter/CFilterText.h"

std::vector<std::int32_t> CRuleValidation::OfferedConditions(FilterList list) {
    if (list == FilterList::Friends)
        return {FC_EQUALS, FC_CONTAINS};
    std::vector<std::int32_t> conditions;
    // "Is present" and "Is missing" ask whether a header line is there, which
    // only a header rule can: they never match a subject or a sender.
    const std::int32_t last = list == FilterList::Header ? FC_IS_MISSING : FC_STARTS_WITH_NUMBER;
    for (std::int32_t condition = FC_CONTAINS; condition <= last; ++condition)
        conditions.push_back(condition);
    return conditions;
}

bool CRuleValidation::IsOffered(FilterList list, std::int32_t condition) {
    const std::vector<std::int32_t> offered = OfferedConditions(list);
    return std::find(offered.begin(), offered.end(), condition) != offered.end();
}

bool CRuleValidation::IsHeaderName(std::string_view name) {
    // The printable characters but the colon, as a header line's name has them.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && byte != ':';
    });
}

bool CRuleValidation::ComparesText(std::int32_t condition) {
    return condition < FC_IS_BLANK;
}

std::string CRuleValidation::Refusal(FilterList list, const CRuleEntry& entry) {
    // A header rule without a name tests no header line at all.
    if (list == FilterList::Header && CFilterText::Trim(entry.strHeader).empty())
        return "The Header line cannot be blank";
    // A name with a colon, a blank or a line break is found in no message: an
    // "Is missing" rule on it would match, and delete, every message.
    if (list == FilterList::Header && !IsHeaderName(CFilterText::Trim(entry.strHeader)))
        return kHeaderNameRefusal;
    if (!ComparesText(entry.nCondition) || !entry.strValue.empty())
        return "";
    if (list == FilterList::Friends)
        return "The " + CFilterNames::AddressPartName(entry.nAddressPart) + " line cannot be blank";
    // "Contains" nothing is true of every message: with Delete, the next
    // check would delete all mail that no earlier rule or friend accepted.
    return kBlankValueRefusal;
}

void CRuleValidation::Store(FilterList list, const CRuleEntry& entry, CFilterElement& rule) {
    rule.m_nCondition = entry.nCondition;
    rule.m_bCaseMatters = entry.bCaseMatters ? 1 : 0;
    if (HasHeader(list)) {
        const std::string name(CFilterText::Trim(entry.strHeader));
        rule.m_nHeader = CFilterNames::HeaderIndex(name);
        rule.m_strHeader = rule.m_nHeader < 0 ? name : "";
    } else {
        rule.m_nAddressPart = entry.nAddressPart;
    }
    rule.m_strValue = ComparesText(entry.nCondition) ? entry.strValue : "";
    rule.m_nAction = entry.nAction;
}
