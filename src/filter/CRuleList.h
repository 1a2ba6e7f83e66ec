#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "CFilterElement.h"

// An ordered list of rules that owns them. Rules live on the heap so that a
// pointer to one stays valid while others are added, removed or moved; copying
// the list copies every rule.
class CRuleList {
public:
    CRuleList() = default;
    CRuleList(const CRuleList& other);
    CRuleList& operator=(const CRuleList& other);
    CRuleList(CRuleList&&) noexcept = default;
    CRuleList& operator=(CRuleList&&) noexcept = default;

    std::size_t Count() const { return m_arrRules.size(); }
    bool Empty() const { return m_arrRules.empty(); }

    // The rule at the index, or nullptr when the index is out of range.
    CFilterElement* At(std::ptrdiff_t index);
    const CFilterElement* At(std::ptrdiff_t index) const;

    // Appends a rule (owned from now on) and returns it.
    CFilterElement* Append(std::unique_ptr<CFilterElement> rule);
    // Removes and destroys the rule at the index; false when out of range.
    bool RemoveAt(std::ptrdiff_t index);
    // Swaps the rules at the two indices; false when either is out of range.
    bool Swap(std::ptrdiff_t first, std::ptrdiff_t second);
    void Clear() { m_arrRules.clear(); }

    // Iteration over the rules in list order.
    auto begin() const { return m_arrRules.begin(); }
    auto end() const { return m_arrRules.end(); }

    bool operator==(const CRuleList& other) const;

private:
    std::vector<std::unique_ptr<CFilterElement>> m_arrRules;
};
