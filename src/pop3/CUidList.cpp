#include "CUidList.h"

#include <algorithm>

std::vector<std::string> CUidList::Strings() const {
    std::vector<std::string> ids;
    ids.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        ids.emplace_back((*this)[i]);
    return ids;
}

void CUidList::Adopt(std::string&& text, std::size_t used, std::vector<std::uint32_t>&& ends) {
    // The text keeps its memory: copying it into a smaller block would need
    // both at once.
    m_strIds = std::move(text);
    m_strIds.resize(used);
    m_arrEnds = std::move(ends);
    m_arrEnds.shrink_to_fit();
}

bool CUidList::AllDifferent() const {
    // Sorting the indices costs four bytes an id, not a copy of each.
    std::vector<std::uint32_t> order(size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t a, std::uint32_t b) { return (*this)[a] < (*this)[b]; });
    return std::adjacent_find(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
               return (*this)[a] == (*this)[b];
           }) == order.end();
}
