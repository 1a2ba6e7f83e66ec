/*
 * Moves one rule between its stored form and the fields of an editing dialog. Load fills the
 * fields, Refusal checks them, and Store writes them back as given, so the check has to come
 * first. The list kind decides whether the header name or the address part is used.
 */
#include "CRuleSetup.h"

#include <algorithm>

#include "CFilterEngine.h"
#include "CFilterTables.h"
#include "CFilterText.h"

std::vector<std::int32_t> CRuleSetup::Conditions(CRuleListKind kind, std::int32_t current) {
    std::vector<std::int32_t> offered;
    if (kind == CRuleListKind::Friends) {
        offered = {FC_EQUALS, FC_CONTAINS};
    } else {
        // The two presence tests come last in the numbering. With FC_IS_MISSING at 15, the Subject
        // and Sender lists stop at 13.
        const std::int32_t last = kind == CRuleListKind::Header ? FC_IS_MISSING : FC_IS_MISSING - 2;
        for (std::int32_t condition = FC_CONTAINS; condition <= last; ++condition)
            offered.push_back(condition);
    }
    // A value outside the known range, such as 0, is not offered.
    const bool known = current >= FC_CONTAINS && current <= FC_IS_MISSING;
    if (known && std::find(offered.begin(), offered.end(), current) == offered.end())
        offered.push_back(current);
    return offered;
}

CRuleSetup::CFields CRuleSetup::Load(const CFilterEngine& engine, CRuleListKind kind,
                                     const CFilterElement& rule) {
    CFields fields;
    fields.nCondition = rule.m_nCondition;
    fields.nAction = rule.m_nAction;
    fields.bCaseMatters = rule.m_bCaseMatters != 0;
    fields.nAddressPart = rule.m_nAddressPart;
    if (kind == CRuleListKind::Header)
        fields.strHeader = engine.HeaderName(rule.m_nHeader, &rule);
    fields.strValue = rule.m_strValue;
    return fields;
}

std::string CRuleSetup::Refusal(const CFilterEngine& engine, CRuleListKind kind,
                                const CFields& fields) {
    // The value is not trimmed here, so a single space is accepted for a friend, while a header
    // name of spaces is refused below.
    if (kind == CRuleListKind::Friends && fields.strValue.empty())
        return "The " + engine.AddressPartName(fields.nAddressPart) + " line cannot be blank";
    // A rule on a header without a name tests no header line at all.
    if (kind == CRuleListKind::Header && CFilterText::Trim(fields.strHeader).empty())
        return "The Header line cannot be blank";
    return {};
}

void CRuleSetup::Store(const CFilterEngine& engine, CRuleListKind kind, const CFields& fields,
                       CFilterElement& rule) {
    rule.m_nCondition = fields.nCondition;
    rule.m_bCaseMatters = fields.bCaseMatters ? 1 : 0;
    if (kind == CRuleListKind::Header) {
        const std::string name(CFilterText::Trim(fields.strHeader));
        rule.m_nHeader = engine.HeaderIndex(name);
        // The name is kept as text only when the table has no index for it. Otherwise it is
        // cleared, so that no old name stays beside a valid index.
        rule.m_strHeader = rule.m_nHeader == -1 ? name : std::string();
    } else {
        // Header rules keep their old address part, and the other kinds keep their old header
        // fields.
        rule.m_nAddressPart = fields.nAddressPart;
    }
    // Text left over from an earlier condition is dropped when the new condition does not compare
    // any.
    rule.m_strValue = ComparesText(fields.nCondition) ? fields.strValue : std::string();
    rule.m_nAction = fields.nAction;
}
