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
    // The filter list's pictures of a rule's action, by their place in the
    // list's image strip.
    enum class Image {
        Blank,  // an action outside the table
        Accept, // tick
        Query,  // question mark
        Delete, // cross
    };
    // The picture of the rule's action. Friends always show the tick.
    static Image ActionImage(FilterList kind, const CFilterElement& rule);
};
