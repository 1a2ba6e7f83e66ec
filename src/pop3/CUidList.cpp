#include "CUidList.h"

#include <functional>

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
    // An open-addressed table of id numbers, at most half full: four bytes
    // a slot, and each id is compared only with those of the same hash.
    std::size_t slots = 16;
    while (slots < size() * 2)
        slots *= 2;
    constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    std::vector<std::uint32_t> table(slots, kEmpty);
    const std::size_t mask = slots - 1;
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < size(); ++i) {
        const std::string_view id = (*this)[i];
        std::size_t at = hash(id) & mask;
        for (; table[at] != kEmpty; at = (at + 1) & mask)
            if ((*this)[table[at]] == id)
                return false;
        table[at] = static_cast<std::uint32_t>(i);
    }
    return true;
}
