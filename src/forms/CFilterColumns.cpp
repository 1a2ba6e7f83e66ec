/*
 * Builds the column layout of a rule list and turns a rule into the texts and the picture of its
 * row. The kind of list picks the columns, and the Field of a column is what CellText takes, so
 * cells need not rely on fixed column numbers. Names of headers, conditions and actions come from
 * the engine.
 */
#include "CFilterColumns.h"

#include "filter/CFilterEngine.h"

std::vector<CFilterColumns::CColumn> CFilterColumns::Columns(FilterList kind) {
    // The picture column has no width of its own in the layout; it is as
    // wide as a comparison text needs.
    constexpr int kIconWidth = 150;
    std::vector<CColumn> columns{{Field::Icon, "Icon", kIconWidth}};
    switch (kind) {
    case FilterList::Subject:
        // No What column here, so Condition is column 1 for Subject and column 2 for the other
        // lists.
        break;
    case FilterList::Sender:
        columns.push_back({Field::What, "Address/Domain", 100});
        break;
    case FilterList::Header:
        columns.push_back({Field::What, "Header", 100});
        break;
    case FilterList::Friends:
        columns.push_back({Field::What, "What", 100});
        break;
    }
    columns.push_back({Field::Condition, "Condition", 150});
    columns.push_back({Field::Matches, "Matches", 150});
    columns.push_back({Field::Case, "Case", 60});
    if (kind != FilterList::Friends)
        columns.push_back({Field::Action, "Action", 80});
    columns.push_back({Field::Hits, "Hits", 60});
    return columns;
}

std::string CFilterColumns::CellText(const CFilterEngine& engine, FilterList kind, Field field,
                                     const CFilterElement& rule) {
    switch (field) {
    case Field::Icon:
    case Field::Matches:
        return rule.m_strValue;
    case Field::What:
        // Only Header rules name a header; Sender and Friends rules show their address part.
        if (kind == FilterList::Header)
            return engine.HeaderName(rule.m_nHeader, &rule);
        return engine.AddressPartName(rule.m_nAddressPart);
    case Field::Condition:
        return engine.ConditionName(rule.m_nCondition);
    case Field::Case:
        // Any number other than 1 shows as No.
        return rule.m_bCaseMatters == 1 ? "Yes" : "No";
    case Field::Action:
        return engine.ActionName(rule.m_nAction);
    case Field::Hits:
        return std::to_string(rule.m_nHits);
    }
    return {};
}

CFilterColumns::Image CFilterColumns::ActionImage(FilterList kind, const CFilterElement& rule) {
    // The rule's own action is ignored, in keeping with the Action column that Friends do not
    // have.
    if (kind == FilterList::Friends)
        return Image::Accept;
    switch (rule.m_nAction) {
    case FA_ACCEPT:
        return Image::Accept;
    case FA_QUERY:
        return Image::Query;
    case FA_DELETE:
        return Image::Delete;
    default:
        return Image::Blank;
    }
}
