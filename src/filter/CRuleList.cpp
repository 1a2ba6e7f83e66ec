/*
 * Gives the rule list value semantics over individually allocated rules: copies are deep, and
 * equality compares contents in order. Index-based calls go through At for their range check and
 * report a bad index as null or false. Pointers handed out stay owned by the list.
 */
#include "CRuleList.h"

#include <utility>

CRuleList::CRuleList(const CRuleList& other) {
    m_arrRules.reserve(other.m_arrRules.size());
    for (const auto& rule : other.m_arrRules)
        m_arrRules.push_back(std::make_unique<CFilterElement>(*rule));
}

CRuleList& CRuleList::operator=(const CRuleList& other) {
    if (this != &other) {
        // The copy is finished before the old rules are released, so an exception while copying
        // leaves this list as it was.
        CRuleList copy(other);
        m_arrRules = std::move(copy.m_arrRules);
    }
    return *this;
}

CFilterElement* CRuleList::At(std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_arrRules.size())
        return nullptr;
    return m_arrRules[static_cast<std::size_t>(index)].get();
}

const CFilterElement* CRuleList::At(std::ptrdiff_t index) const {
    // The cast is acceptable because the other overload changes nothing.
    return const_cast<CRuleList*>(this)->At(index);
}

CFilterElement* CRuleList::Append(std::unique_ptr<CFilterElement> rule) {
    // The rule must not be null, since copying and comparing lists dereference every element.
    m_arrRules.push_back(std::move(rule));
    return m_arrRules.back().get();
}

bool CRuleList::RemoveAt(std::ptrdiff_t index) {
    if (!At(index))
        return false;
    // This destroys the rule, so pointers to it become invalid, and later rules move down by one
    // index.
    m_arrRules.erase(m_arrRules.begin() + index);
    return true;
}

bool CRuleList::Swap(std::ptrdiff_t first, std::ptrdiff_t second) {
    if (!At(first) || !At(second))
        return false;
    // Only the owning pointers trade places; the rules stay where they are in memory.
    std::swap(m_arrRules[static_cast<std::size_t>(first)],
              m_arrRules[static_cast<std::size_t>(second)]);
    return true;
}

bool CRuleList::operator==(const CRuleList& other) const {
    if (m_arrRules.size() != other.m_arrRules.size())
        return false;
    for (std::size_t i = 0; i < m_arrRules.size(); ++i)
        if (!(*m_arrRules[i] == *other.m_arrRules[i]))
            return false;
    return true;
}
