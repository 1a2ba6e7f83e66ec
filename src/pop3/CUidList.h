#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The unique ids of a UIDL listing by message number (entry n-1 for message
// n), kept in one block of text with an end offset per id: a listing of N
// bytes takes a little more than N bytes, whatever the number of ids.
class CUidList {
public:
    std::size_t size() const { return m_arrEnds.size(); }
    bool empty() const { return m_arrEnds.empty(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : m_arrEnds[index - 1];
        return std::string_view(m_strIds).substr(begin, m_arrEnds[index] - begin);
    }
    void Clear() {
        std::string().swap(m_strIds);
        std::vector<std::uint32_t>().swap(m_arrEnds);
    }
    // The ids as strings (for tests and diagnostics).
    std::vector<std::string> Strings() const;

    // Takes over `text`, whose first `used` bytes hold the ids one after
    // another, and their end offsets.
    void Adopt(std::string&& text, std::size_t used, std::vector<std::uint32_t>&& ends);
    // True when no id is there twice.
    bool AllDifferent() const;

private:
    std::string m_strIds;
    std::vector<std::uint32_t> m_arrEnds;
};
