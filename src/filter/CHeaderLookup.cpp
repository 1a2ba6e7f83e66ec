#include "CHeaderLookup.h"

#include <algorithm>

#include "CFilterText.h"
#include "pop3/CRawMessage.h"

void CHeaderLookup::CollectNames() {
    m_bNamesCollected = true;
    m_strLowerHeader = "\r\n" + m_message.HeaderText();
    CFilterText::LowerInPlace(m_strLowerHeader);
    const std::string_view header = m_strLowerHeader;
    // Every CR LF starts a line, continuation lines included.
    for (std::size_t start = header.find("\r\n"); start != std::string_view::npos;) {
        const std::size_t nameStart = start + 2;
        const std::size_t next = header.find("\r\n", nameStart);
        const std::size_t colon = header.find(':', nameStart);
        if (colon != std::string_view::npos && colon < next)
            m_arrNames.push_back(header.substr(nameStart, colon - nameStart));
        start = next;
    }
}

bool CHeaderLookup::MayBePresent(const std::string& name) {
    if (name.find_first_of(":\r\n") != std::string::npos)
        return true; // outside what the collected names can answer
    if (!m_bNamesCollected)
        CollectNames();
    const std::string lower = CFilterText::ToLower(name);
    return std::find(m_arrNames.begin(), m_arrNames.end(), lower) != m_arrNames.end();
}

const CTestedText& CHeaderLookup::Value(const std::string& name) {
    for (const auto& [known, text] : m_arrValues)
        if (known == name)
            return text;
    m_arrValues.emplace_back(name, MayBePresent(name) ? CTestedText(m_message.HeaderValue(name, 0))
                                                      : CTestedText());
    return m_arrValues.back().second;
}

bool CHeaderLookup::Has(const std::string& name) {
    for (const auto& [known, present] : m_arrPresence)
        if (known == name)
            return present;
    const bool present = MayBePresent(name) && m_message.HasHeader(name, 0);
    m_arrPresence.emplace_back(name, present);
    return present;
}
