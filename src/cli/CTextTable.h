#pragma once

#include <string>
#include <vector>

// A readable table for a terminal: a heading row and rows of cells, columns
// padded to their widest cell. Control characters in cells show as '?' and
// cells longer than the column limit are cut with "...", so one row stays one
// line. Widths count UTF-8 characters, not bytes.
class CTextTable {
public:
    explicit CTextTable(std::vector<std::string> headings, std::size_t maxWidth = 40);

    void AddRow(std::vector<std::string> cells);
    std::string Render() const;
    bool Empty() const { return m_arrRows.empty(); }

private:
    std::string Cell(const std::string& text) const;
    static std::size_t Width(const std::string& text);

    std::vector<std::string> m_arrHeadings;
    std::vector<std::vector<std::string>> m_arrRows;
    std::size_t m_nMaxWidth;
};
