#include "CTestedText.h"

#include "CFilterText.h"

CTestedText::CTestedText(std::string_view text) {
    const std::string_view trimmed = CFilterText::Trim(text);
    m_strBuffer.reserve(2 * trimmed.size());
    m_strBuffer.append(trimmed);
    Finish();
}

CTestedText CTestedText::Unfolded(std::string_view raw) {
    // Trimming the raw text first gives the same as trimming the joined one:
    // the CR LF pairs and tabs that joining changes are white space
    // themselves, and the ends it trims to are not.
    const std::string_view trimmed = CFilterText::Trim(raw);
    CTestedText text;
    std::string& buffer = text.m_strBuffer;
    buffer.resize(2 * trimmed.size());
    char* const out = buffer.data();
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < trimmed.size();) {
        const std::size_t pair = trimmed.find("\r\n", pos);
        const std::size_t stop = pair == std::string_view::npos ? trimmed.size() : pair;
        trimmed.copy(out + length, stop - pos, pos);
        length += stop - pos;
        pos = stop + 2;
    }
    char* const lower = out + length;
    for (std::size_t i = 0; i < length; ++i) {
        if (out[i] == '\t')
            out[i] = ' ';
        lower[i] = CFilterText::ToLowerAscii(out[i]);
    }
    buffer.resize(2 * length);
    text.m_nLength = length;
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
