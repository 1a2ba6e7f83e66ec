/*
 * Holds profile values in one ordered map keyed by section and value name. Both write methods ask
 * WriteFails first, so a refused write leaves any earlier value in place. The marks set by
 * FailWrites live apart from the values, so Clear() does not lift them.
 */
#include "CMemoryProfileStore.h"

std::int32_t CMemoryProfileStore::GetInt(const std::string& section, const std::string& name,
                                         std::int32_t defaultValue) const {
    const auto found = m_mapValues.find({section, name});
    if (found == m_mapValues.end())
        return defaultValue;
    const auto* value = std::get_if<std::int32_t>(&found->second);
    return value ? *value : defaultValue;
}

std::string CMemoryProfileStore::GetString(const std::string& section, const std::string& name,
                                           const std::string& defaultValue) const {
    const auto found = m_mapValues.find({section, name});
    if (found == m_mapValues.end())
        return defaultValue;
    const auto* value = std::get_if<std::string>(&found->second);
    return value ? *value : defaultValue;
}

bool CMemoryProfileStore::WriteInt(const std::string& section, const std::string& name,
                                   std::int32_t value) {
    if (WriteFails(section, name))
        return false;
    // Assignment replaces the kind along with the value: after WriteString over an integer, GetInt
    // on that key yields the default.
    m_mapValues[{section, name}] = value;
    return true;
}

bool CMemoryProfileStore::WriteString(const std::string& section, const std::string& name,
                                      const std::string& value) {
    if (WriteFails(section, name))
        return false;
    m_mapValues[{section, name}] = value;
    return true;
}

bool CMemoryProfileStore::Has(const std::string& section, const std::string& name) const {
    return m_mapValues.count({section, name}) != 0;
}

bool CMemoryProfileStore::HasSection(const std::string& section) const {
    // Keys sort by section, then name, and "" sorts before any other name, so this lands on the
    // section's first entry. If only section "B" exists, asking for "A" lands on "B", which the
    // comparison below rejects.
    const auto found = m_mapValues.lower_bound({section, ""});
    return found != m_mapValues.end() && found->first.first == section;
}

void CMemoryProfileStore::FailWrites(const std::string& section, const std::string& name) {
    if (section.empty() && name.empty())
        m_bAllFail = true;
    else
        m_setFailing.insert({section, name});
}

bool CMemoryProfileStore::WriteFails(const std::string& section, const std::string& name) const {
    return m_bAllFail || m_setFailing.count({section, name}) != 0 ||
           m_setFailing.count({section, ""}) != 0;
}
