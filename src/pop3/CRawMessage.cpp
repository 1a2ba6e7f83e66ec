#include "CRawMessage.h"

#include <algorithm>
#include <array>

namespace {

const std::string kCrLf = "\r\n";
const std::string kHeaderEnd = "\r\n\r\n";

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(const std::string& text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return AsciiUpper(c); });
    return result;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Joins folded lines (every CR LF goes, the blanks after it stay), turns tabs
// into spaces and trims white space at both ends. Trimming the raw range
// first gives the same: the CR LF pairs and tabs the joining changes are
// white space themselves, and the ends it trims to are not.
std::string Unfold(const char* raw, std::size_t length) {
    std::size_t first = 0;
    while (first < length && IsWhiteSpace(raw[first]))
        ++first;
    std::size_t last = length;
    while (last > first && IsWhiteSpace(raw[last - 1]))
        --last;
    std::string value;
    value.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (raw[i] == '\r' && i + 1 < last && raw[i + 1] == '\n') {
            ++i;
            continue;
        }
        value += raw[i] == '\t' ? ' ' : raw[i];
    }
    return value;
}

} // namespace

void CRawMessage::SetText(std::string text) {
    m_strText = std::move(text);
    m_bHasText = true;
    m_bIndexed = false;
    m_strLinedHeader.clear();
    m_arrLineStarts.clear();
}

void CRawMessage::Clear() {
    m_strText.clear();
    m_bHasText = false;
    m_bIndexed = false;
    m_strLinedHeader.clear();
    m_arrLineStarts.clear();
}

std::size_t CRawMessage::HeaderEnd() const {
    const std::size_t end = m_strText.find(kHeaderEnd);
    return end == npos ? m_strText.size() : end;
}

std::string CRawMessage::HeaderText() const {
    return m_strText.substr(0, HeaderEnd());
}

std::string CRawMessage::BodyText() const {
    const std::size_t end = m_strText.find(kHeaderEnd);
    return end == npos ? std::string() : m_strText.substr(end + kHeaderEnd.size());
}

void CRawMessage::BuildIndex() const {
    if (m_bIndexed)
        return;
    m_strLinedHeader = kCrLf;
    m_strLinedHeader.append(m_strText, 0, HeaderEnd());
    m_arrLineStarts.clear();
    for (std::size_t pos = m_strLinedHeader.find(kCrLf); pos != npos;
         pos = m_strLinedHeader.find(kCrLf, pos + kCrLf.size()))
        m_arrLineStarts.push_back(pos);
    m_bIndexed = true;
}

bool CRawMessage::NameMatchesAt(std::size_t lineStart, const std::string& name) const {
    const std::size_t nameStart = lineStart + kCrLf.size();
    if (nameStart + name.size() >= m_strLinedHeader.size())
        return false;
    // Most lines fail on the colon's place; test it before the letters.
    if (m_strLinedHeader[nameStart + name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (AsciiUpper(m_strLinedHeader[nameStart + i]) != AsciiUpper(name[i]))
            return false;
    }
    return true;
}

std::size_t CRawMessage::FindOccurrence(const std::string& name, int index) const {
    if (index < 0)
        return npos;
    BuildIndex();
    // A name holding CR or LF could match across line starts, and matches
    // could then overlap; only the plain search gives the same answer there.
    if (name.find_first_of("\r\n") != npos)
        return FindOccurrenceSlow(name, index);
    int found = 0;
    for (std::size_t lineStart : m_arrLineStarts) {
        if (NameMatchesAt(lineStart, name) && found++ == index)
            return lineStart;
    }
    return npos;
}

std::size_t CRawMessage::FindOccurrenceSlow(const std::string& name, int index) const {
    const std::string upper = AsciiUpper(m_strLinedHeader);
    const std::string pattern = kCrLf + AsciiUpper(name) + ":";
    std::size_t pos = upper.find(pattern);
    for (int k = 0; k < index && pos != npos; ++k)
        pos = upper.find(pattern, pos + pattern.size());
    return pos;
}

bool CRawMessage::HasHeader(const std::string& name, int index) const {
    return FindOccurrence(name, index) != npos;
}

std::string CRawMessage::HeaderValue(const std::string& name, int index) const {
    const std::size_t pos = FindOccurrence(name, index);
    if (pos == npos)
        return std::string();
    return ValueAt(pos, name.size());
}

std::string CRawMessage::ValueAt(std::size_t lineStart, std::size_t nameLength) const {
    const std::string& lined = m_strLinedHeader;
    const std::size_t valueStart = lineStart + kCrLf.size() + nameLength + 1;
    // The value runs to the first CR LF that is not followed by a blank: a
    // CR LF followed by a blank folds the value onto the next line.
    std::size_t valueEnd = lined.size();
    auto it = std::lower_bound(m_arrLineStarts.begin(), m_arrLineStarts.end(), valueStart);
    for (; it != m_arrLineStarts.end(); ++it) {
        const std::size_t next = *it + kCrLf.size();
        if (next >= lined.size() || !IsBlank(lined[next])) {
            valueEnd = *it;
            break;
        }
    }
    return Unfold(lined.data() + valueStart, valueEnd - valueStart);
}

std::string CRawMessage::ReplyAddress() const {
    for (const char* name : {"Reply-To", "From", "Sender", "Return-Path"}) {
        std::string value = HeaderValue(name, 0);
        if (!value.empty())
            return value;
    }
    return std::string();
}

bool CRawMessage::HasAttachment() const {
    static const std::array<std::string, 5> kWords = {"MULTIPART/MIXED", "APPLICATION", "IMAGE",
                                                      "AUDIO", "VIDEO"};
    static const std::string kName = "Content-Type";
    BuildIndex();
    // One walk over the lines, so that a header of many Content-Type lines
    // costs no more than one of few.
    for (std::size_t lineStart : m_arrLineStarts) {
        if (!NameMatchesAt(lineStart, kName))
            continue;
        const std::string value = ValueAt(lineStart, kName.size());
        if (value.empty())
            return false;
        const std::string upper = AsciiUpper(value);
        for (const std::string& word : kWords) {
            if (upper.find(word) != npos)
                return true;
        }
    }
    return false;
}
