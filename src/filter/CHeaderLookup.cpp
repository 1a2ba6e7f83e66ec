/*
 * Answers questions about a message's header from an index built on the first look-up that needs
 * it. The header is copied once, its lines are chained into hash buckets, and values are cut out
 * and cached when first asked for. Names that the index cannot hold go to the message itself, and
 * their values are cached separately. The message is held by pointer and must outlive its use
 * here. After Reset the next indexed look-up builds everything again.
 */
#include "CHeaderLookup.h"

#include <algorithm>
#include <iterator>

#include "CFilterText.h"
#include "pop3/CRawMessage.h"

namespace {

const std::string_view kCrLf = "\r\n";
const std::string_view kHeaderEnd = "\r\n\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool CHeaderLookup::AnsweredByIndex(std::string_view name) {
    // A plain loop: find_first_of searches the set once per byte.
    for (char c : name)
        if (c == ':' || c == '\r' || c == '\n')
            return false;
    return true;
}

std::uint64_t CHeaderLookup::NameKey(std::string_view name) {
    if (name.empty())
        return 0;
    // The unsigned casts keep bytes above 127 from sign-extending into the length bits. "From"
    // gives 4, 0x66 and 0x6D, so the key is 0x4666D. "Farm" gives the same key, which is why equal
    // keys still need a comparison of the names.
    const auto first = static_cast<unsigned char>(CFilterText::ToLowerAscii(name.front()));
    const auto last = static_cast<unsigned char>(CFilterText::ToLowerAscii(name.back()));
    return (std::uint64_t(name.size()) << 16) | (std::uint64_t(first) << 8) | last;
}

std::size_t CHeaderLookup::Bucket(std::uint64_t key) {
    // The product wraps modulo 2^64, and shifting by 58 leaves its top six bits, 0 to 63, so the
    // result always fits the head and tail arrays.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 58); // 64 buckets
}

void CHeaderLookup::Reset(const CRawMessage& message) {
    m_pMessage = &message;
    // The bucket arrays keep their old content, so they must not be read until BuildIndex has
    // refilled them.
    m_bIndexed = false;
    m_strLined.clear();
    m_arrLines.clear();
    m_arrTexts.clear();
    m_arrAsked.clear();
    m_nAttachment = 0;
}

void CHeaderLookup::BuildIndex() {
    m_bIndexed = true;
    const std::string& text = m_pMessage->Text();
    // A text without an empty line is taken as header all the way to its end.
    const std::size_t end = text.find(kHeaderEnd);
    const std::size_t headerLength = end == std::string::npos ? text.size() : end;
    m_strLined.reserve(kCrLf.size() + headerLength);
    // The leading CR LF lets the first line start like the others. m_strLined must not change
    // after this block, since the entries hold views into it.
    m_strLined.append(kCrLf);
    m_strLined.append(text, 0, headerLength);
    m_arrLines.reserve(64);
    std::fill(std::begin(m_arrHead), std::end(m_arrHead), -1);
    std::fill(std::begin(m_arrTail), std::end(m_arrTail), -1);
    const std::string_view lined = m_strLined;
    // start is the position of the CR LF before a line. For "A: 1" followed by "B: 2", the first
    // round has start 0, name at 2, colon at 3 and next at 6.
    for (std::size_t start = 0; start != std::string_view::npos;) {
        const std::size_t nameStart = start + kCrLf.size();
        const std::size_t next = lined.find(kCrLf, nameStart);
        const std::size_t lineEnd = next == std::string_view::npos ? lined.size() : next;
        // Cutting at lineEnd keeps the search within this line, while substr from 0 leaves
        // positions relative to m_strLined. A continuation line that holds a colon gets an entry
        // too, with its leading blank as part of the name.
        const std::size_t colon = lined.substr(0, lineEnd).find(':', nameStart);
        // This must precede the continue below, or a line without a colon would be visited
        // forever.
        start = next;
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = lined.substr(nameStart, colon - nameStart);
        const std::uint64_t key = NameKey(name);
        const int index = static_cast<int>(m_arrLines.size());
        m_arrLines.push_back({key, name, colon + 1, -1, -1});
        // Appends to the bucket's chain: the first entry becomes the head, and later ones are
        // linked from the previous tail. Header order is kept, so Find meets the first occurrence
        // first.
        int& tail = m_arrTail[Bucket(key)];
        (tail < 0 ? m_arrHead[Bucket(key)] : m_arrLines[std::size_t(tail)].m_nNext) = index;
        tail = index;
    }
}

CHeaderLookup::CEntry* CHeaderLookup::Find(std::string_view name, int index) {
    if (!m_bIndexed)
        BuildIndex();
    const std::uint64_t key = NameKey(name);
    int found = 0;
    for (int at = m_arrHead[Bucket(key)]; at >= 0;) {
        CEntry& entry = m_arrLines[static_cast<std::size_t>(at)];
        // The key check is a cheap filter before the full comparison. found rises only on a real
        // match, so index 1 selects the second line of that name.
        if (entry.m_nKey == key && CFilterText::EqualsNoCase(entry.m_name, name) &&
            found++ == index)
            return &entry;
        at = entry.m_nNext;
    }
    return nullptr;
}

const CTestedText& CHeaderLookup::TextOf(CEntry& entry) {
    if (entry.m_nText < 0) {
        const std::string_view lined = m_strLined;
        // Folded lines: a CR LF followed by a blank continues the value.
        std::size_t end = lined.find(kCrLf, entry.m_nValueStart);
        // The size check comes first, so that a CR LF at the very end is not followed by a read
        // past the text.
        while (end != std::string_view::npos && end + kCrLf.size() < lined.size() &&
               IsBlank(lined[end + kCrLf.size()]))
            end = lined.find(kCrLf, end + kCrLf.size());
        if (end == std::string_view::npos)
            end = lined.size();
        // All the room is reserved while no text exists yet. Growing later would move the texts
        // and break references already handed out.
        if (m_arrTexts.capacity() < m_arrLines.size())
            m_arrTexts.reserve(m_arrLines.size());
        m_arrTexts.push_back(
            CTestedText::Unfolded(lined.substr(entry.m_nValueStart, end - entry.m_nValueStart)));
        entry.m_nText = static_cast<int>(m_arrTexts.size() - 1);
    }
    return m_arrTexts[static_cast<std::size_t>(entry.m_nText)];
}

const CTestedText& CHeaderLookup::Asked(const std::string& name) {
    // Names are compared exactly here, so another spelling of the same name gets its own entry.
    for (const auto& [known, text] : m_arrAsked)
        if (known == name)
            return text;
    m_arrAsked.emplace_back(name, CTestedText(m_pMessage->HeaderValue(name, 0)));
    return m_arrAsked.back().second;
}

const CTestedText& CHeaderLookup::Value(const std::string& name) {
    if (!AnsweredByIndex(name))
        return Asked(name);
    CEntry* entry = Find(name);
    return entry ? TextOf(*entry) : m_empty;
}

bool CHeaderLookup::Has(const std::string& name) {
    if (!AnsweredByIndex(name))
        return m_pMessage->HasHeader(name, 0);
    return Find(name) != nullptr;
}

std::string CHeaderLookup::ReplyAddress() {
    return std::string(ReplyValue());
}

std::string_view CHeaderLookup::ReplyValue() {
    // An empty value falls through to the next name. Only the first line of each name is looked
    // at, so a second From is not tried when the first is empty.
    for (std::string_view name : {"Reply-To", "From", "Sender", "Return-Path"}) {
        CEntry* entry = Find(name);
        if (!entry)
            continue;
        const std::string_view value = TextOf(*entry).Value();
        if (!value.empty())
            return value;
    }
    return {};
}

bool CHeaderLookup::HasAttachment() {
    // A negative answer is stored as -1 rather than 0, so a message without attachments is not
    // scanned again.
    if (m_nAttachment == 0)
        m_nAttachment = ScanForAttachment() ? 1 : -1;
    return m_nAttachment > 0;
}

bool CHeaderLookup::ScanForAttachment() {
    static constexpr std::string_view kWords[] = {"multipart/mixed", "application", "image",
                                                  "audio", "video"};
    static constexpr std::string_view kName = "Content-Type";
    if (!m_bIndexed)
        BuildIndex();
    // One walk along the name's bucket, so that a header of many
    // Content-Type lines costs no more than one of few.
    const std::uint64_t key = NameKey(kName);
    for (int at = m_arrHead[Bucket(key)]; at >= 0;) {
        CEntry& entry = m_arrLines[static_cast<std::size_t>(at)];
        // Advancing before the name check lets continue move on to the next entry.
        at = entry.m_nNext;
        if (entry.m_nKey != key || !CFilterText::EqualsNoCase(entry.m_name, kName))
            continue;
        const CTestedText& value = TextOf(entry);
        // An empty value ends the scan, even if a later Content-Type line would match.
        if (value.Value().empty())
            return false;
        // The words may stand anywhere in the value, parameters included. They are written in
        // lower case because they are looked for in Lower().
        for (std::string_view word : kWords)
            if (value.Lower().find(word) != std::string_view::npos)
                return true;
    }
    return false;
}
