#pragma once

#include <string>
#include <vector>

// The e-mail list's column layout as it is kept in the profile ("Settings",
// "ReportCtrl"): "(defined,visible)", then " width" for every defined column
// in index order, then " index" for every visible column from left to right.
// No other characters. The default layout of nine columns is
//   "(9,7) w0 w1 150 150 150 170 150 60 150 0 1 2 4 5 6 7".
class CReportLayout {
public:
    std::vector<int> arrWidths;  // one per defined column, in index order
    std::vector<int> arrVisible; // column indexes, left to right

    std::string Format() const;
    // Reads a stored value for a list of `columns` defined columns. False,
    // leaving the layout as it was, unless the value is in the format above
    // with exactly `columns` widths (each 0 to kMaxWidth), as many visible
    // indexes as its second number says, each below `columns` and none
    // twice, and the first `fixed` columns (which cannot be removed) among
    // them.
    bool Parse(const std::string& text, int columns, int fixed);

    static constexpr int kMaxWidth = 10000;
};
