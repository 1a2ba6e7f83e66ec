#include "CTestedText.h"

#include "CFilterText.h"

CTestedText::CTestedText(std::string_view text)
    : m_strValue(CFilterText::Trim(text)), m_strLower(CFilterText::ToLower(m_strValue)) {}
