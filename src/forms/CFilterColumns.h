#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CRuleValidation.h"

class CFilterElement;
class CFilterEngine;

// The columns of the filter list for each rule list and the text of every
// cell. Column 0 carries the picture of the rule's action and the rule's
// comparison text; the Friends list defines it but does not show it.
class CFilterColumns {
public:
    enum class Field { Icon, What, Condition, Matches, Case, Action, Hits };

    struct CColumn {
        Field eField;
        std::string strTitle;
        int nWidth; // pixels
    };

    // The columns of the kind, in column order.
    static std::vector<CColumn> Columns(FilterList kind);
    static bool IconShown(FilterList kind) { return kind != FilterList::Friends; }
    // The cell text of one field of a rule, with the engine's name tables.
    static std::string CellText(const CFilterEngine& engine, FilterList kind, Field field,
                                const CFilterElement& rule);
    // The picture of the rule's action: 1 tick (accept), 2 question mark
    // (query), 3 cross (delete); 0, a blank, for an action outside the table.
    // Friends always show the tick.
    static int ImageIndex(FilterList kind, const CFilterElement& rule);
};
