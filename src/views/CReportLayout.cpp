/*
 * Writes a column layout as one line of text and reads it back strictly. Parse() walks the text
 * with a single position, which ReadNumber() and Expect() move forward, and gives up at the first
 * mismatch. It collects into local lists and fills the members at the end.
 */
#include "CReportLayout.h"

#include <algorithm>
#include <charconv>

namespace {

// Reads a decimal number at pos (no sign, at most 9 digits).
bool ReadNumber(const std::string& text, std::size_t& pos, int& value) {
    const std::size_t start = pos;
    // Takes in a tenth digit so that a number that is too long is refused below instead of being
    // split in two. Nine digits always fit an int.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 10)
        ++pos;
    if (pos == start || pos - start > 9)
        return false;
    std::from_chars(text.data() + start, text.data() + pos, value);
    return true;
}

bool Expect(const std::string& text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::string CReportLayout::Format() const {
    std::string text =
        "(" + std::to_string(arrWidths.size()) + "," + std::to_string(arrVisible.size()) + ")";
    for (int width : arrWidths)
        text += " " + std::to_string(width);
    for (int column : arrVisible)
        text += " " + std::to_string(column);
    return text;
}

bool CReportLayout::Parse(const std::string& text, int columns, int fixed) {
    std::size_t pos = 0;
    int defined = 0;
    int visible = 0;
    if (!Expect(text, pos, '(') || !ReadNumber(text, pos, defined) || !Expect(text, pos, ',') ||
        !ReadNumber(text, pos, visible) || !Expect(text, pos, ')'))
        return false;
    if (defined != columns || visible < fixed || visible > columns)
        return false;
    std::vector<int> widths;
    std::vector<int> shown;
    // For "(9,7)" this reads 16 numbers: the first nine are widths, the other seven are visible
    // columns.
    for (int i = 0; i < defined + visible; ++i) {
        int value = 0;
        if (!Expect(text, pos, ' ') || !ReadNumber(text, pos, value))
            return false;
        if (i < defined) {
            if (value > kMaxWidth)
                return false;
            widths.push_back(value);
        } else {
            if (value >= columns || std::find(shown.begin(), shown.end(), value) != shown.end())
                return false;
            shown.push_back(value);
        }
    }
    // Anything after the last number makes the value invalid.
    if (pos != text.size())
        return false;
    for (int column = 0; column < fixed; ++column)
        if (std::find(shown.begin(), shown.end(), column) == shown.end())
            return false;
    // The members change here alone, after the last check has passed.
    arrWidths = std::move(widths);
    arrVisible = std::move(shown);
    return true;
}
