#include "CTestedText.h"

#include "CFilterText.h"

CTestedText::CTestedText(std::string_view text) {
    const std::string_view trimmed = CFilterText::Trim(text);
    m_strBuffer.reserve(2 * trimmed.size());
    m_strBuffer.append(trimmed);
    Finish();
}

CTestedText CTestedText::Unfolded(std::string_view raw) {
    CTestedText text;
    text.m_strBuffer.reserve(2 * raw.size());
    for (std::size_t pos = 0; pos < raw.size();) {
        const std::size_t pair = raw.find("\r\n", pos);
        const std::size_t stop = pair == std::string_view::npos ? raw.size() : pair;
        text.m_strBuffer.append(raw.substr(pos, stop - pos));
        pos = stop + 2;
    }
    for (char& c : text.m_strBuffer)
        if (c == '\t')
            c = ' ';
    text.Finish();
    return text;
}

void CTestedText::Finish() {
    const std::string_view trimmed = CFilterText::Trim(m_strBuffer);
    m_nStart = static_cast<std::size_t>(trimmed.data() - m_strBuffer.data());
    m_nLength = trimmed.size();
    m_strBuffer.resize(m_nStart + m_nLength);
    // Reserved room: appending from the buffer itself cannot move it.
    m_strBuffer.reserve(m_nStart + 2 * m_nLength);
    m_strBuffer.append(m_strBuffer.data() + m_nStart, m_nLength);
    for (std::size_t i = m_nStart + m_nLength; i < m_strBuffer.size(); ++i)
        m_strBuffer[i] = CFilterText::ToLowerAscii(m_strBuffer[i]);
}
