/*
 * Builds a plain-text table in two stages: cells are cleaned and cut as a row is added, while
 * column widths are worked out only at rendering, once the rows are known. Headings skip the
 * cleaning and cutting, so each sets its column's least width as given.
 */
#include "CTextTable.h"

#include <algorithm>

#include "text/CReadableText.h"

CTextTable::CTextTable(std::vector<std::string> headings, std::size_t maxWidth)
    : m_arrHeadings(std::move(headings)), m_nMaxWidth(maxWidth) {}

void CTextTable::AddRow(std::vector<std::string> cells) {
    for (std::string& cell : cells)
        cell = Cell(cell);
    m_arrRows.push_back(std::move(cells));
}

std::size_t CTextTable::Width(const std::string& text) {
    std::size_t width = 0;
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so the two bytes C3 A9 count as one.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++width;
    return width;
}

std::string CTextTable::Cell(const std::string& text) const {
    const std::string cell = CReadableText::ReplaceControls(text, '?');
    if (Width(cell) <= m_nMaxWidth)
        return cell;
    // Cut at a character boundary, leaving room for the ellipsis.
    std::size_t kept = 0, pos = 0;
    while (pos < cell.size()) {
        if ((static_cast<unsigned char>(cell[pos]) & 0xC0) != 0x80) {
            // With a limit of 40 this stops at the 38th character's first byte: 37 kept plus three
            // dots.
            if (kept == m_nMaxWidth - 3)
                break;
            ++kept;
        }
        ++pos;
    }
    return cell.substr(0, pos) + "...";
}

std::string CTextTable::Render() const {
    std::vector<std::size_t> widths;
    for (const std::string& heading : m_arrHeadings)
        widths.push_back(Width(heading));
    // Cells beyond the last heading have no column and are not shown.
    for (const auto& row : m_arrRows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));

    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            out += cells[i];
            // The width covers every shown cell, so the unsigned subtraction cannot wrap: 8 - 5 +
            // 2 gives 5 blanks.
            if (i + 1 < cells.size())
                out += std::string(widths[i] - Width(cells[i]) + 2, ' ');
        }
        // An empty last cell must not leave blanks at the end of the line.
        out.erase(out.find_last_not_of(' ') + 1);
        return out + "\n";
    };
    std::string out = line(m_arrHeadings);
    for (const auto& row : m_arrRows)
        out += line(row);
    return out;
}
