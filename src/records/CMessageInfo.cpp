#include "CMessageInfo.h"

#include <algorithm>
#include <limits>
#include <new>

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CStoredTexts.h"

namespace {
// The offsets are 32-bit: a record's texts together stay below 4 GiB (a
// check never keeps a text of that size; a file claiming one fails to load
// as out of memory would).
constexpr std::size_t kMaxTexts = std::numeric_limits<std::uint32_t>::max();
} // namespace

void CMessageInfo::SetField(std::size_t field, std::string_view text) const {
    const std::uint32_t begin = field == 0 ? 0 : m_arrEnds[field - 1];
    const std::size_t oldLength = m_arrEnds[field] - begin;
    const std::size_t total = m_strTexts.size() - oldLength + text.size();
    if (total > kMaxTexts)
        throw std::bad_alloc();
    if (total > m_strTexts.capacity()) {
        // Built anew at its exact size: growing in place would double the
        // block, and records are many.
        std::string texts;
        texts.reserve(total);
        texts.append(m_strTexts, 0, begin);
        texts.append(text);
        texts.append(m_strTexts, m_arrEnds[field]);
        m_strTexts = std::move(texts);
    } else {
        m_strTexts.replace(begin, oldLength, text);
    }
    const std::int64_t shift =
        static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(oldLength);
    for (std::size_t i = field; i < kFieldCount; ++i)
        m_arrEnds[i] = static_cast<std::uint32_t>(m_arrEnds[i] + shift);
}

bool CMessageInfo::ReadText(std::string& text, std::string& error) const {
    text.clear();
    if (!m_pStored) {
        text.assign(Field(kText));
        return true;
    }
    return m_pStored->Read(m_nStoredAt, m_nStoredLength, text, error);
}

std::string_view CMessageInfo::GetText() const {
    if (m_pStored) {
        std::string text;
        std::string error;
        if (!ReadText(text, error))
            return {};
        SetField(kText, text);
        ForgetStored();
    }
    return Field(kText);
}

void CMessageInfo::SetText(std::string_view text) {
    SetField(kText, text);
    ForgetStored();
}

void CMessageInfo::KeepTextIn(const std::shared_ptr<const CStoredTexts>& texts,
                              std::uint64_t offset) {
    const std::uint32_t length = static_cast<std::uint32_t>(TextLength());
    if (!texts || length == 0)
        return;
    if (!m_pStored) {
        // The block is made anew without the text, so its memory goes.
        const std::uint32_t begin = m_arrEnds[kText - 1];
        std::string rest;
        rest.reserve(m_strTexts.size() - length);
        rest.append(m_strTexts, 0, begin);
        rest.append(m_strTexts, m_arrEnds[kText]);
        m_strTexts = std::move(rest);
        for (std::size_t i = kText; i < kFieldCount; ++i)
            m_arrEnds[i] -= length;
    }
    m_pStored = texts;
    m_nStoredAt = offset;
    m_nStoredLength = length;
}

std::uint64_t CMessageInfo::Store(CArchiveWriter& writer) const {
    writer.WriteObjectTag(kClassName);
    writer.WriteString(GetTo());
    writer.WriteString(GetFrom());
    writer.WriteString(GetDate());
    writer.WriteString(GetSubject());
    writer.WriteString(GetReplyTo());
    writer.WriteInt32(m_nSize);
    writer.WriteUInt32(m_dwFlags);
    std::uint64_t textAt = 0;
    if (m_pStored)
        textAt = writer.WriteStoredString(m_pStored, m_nStoredAt, m_nStoredLength);
    else
        textAt = writer.WriteString(Field(kText));
    writer.WriteString(GetQueryReason());
    writer.WriteString(GetUidList());
    writer.WriteString(GetReserved2());
    writer.WriteInt32(m_nReserved3);
    return textAt;
}

bool CMessageInfo::Load(CArchiveReader& reader, const std::shared_ptr<const CStoredTexts>& texts) {
    // The texts are gathered in one buffer kept between calls and then
    // copied once into a block of their exact size.
    thread_local std::string gathered;
    gathered.clear();
    std::array<std::uint32_t, kFieldCount> ends{};
    ForgetStored();
    std::uint64_t storedAt = 0;
    std::uint32_t storedLength = 0;
    auto text = [&](std::size_t field) {
        if (field == kText && texts) {
            // Left in the file; the skip is bounded by the bytes left.
            if (!reader.SkipString(storedLength, storedAt))
                return false;
            ends[field] = static_cast<std::uint32_t>(gathered.size());
            return true;
        }
        if (!reader.AppendString(gathered))
            return false;
        if (gathered.size() > kMaxTexts)
            throw std::bad_alloc();
        ends[field] = static_cast<std::uint32_t>(gathered.size());
        return true;
    };
    const bool loaded = reader.ReadObjectTag(kClassName) && text(kTo) && text(kFrom) &&
                        text(kDate) && text(kSubject) && text(kReplyTo) &&
                        reader.ReadInt32(m_nSize) && reader.ReadUInt32(m_dwFlags) && text(kText) &&
                        text(kQueryReason) && text(kUidList) && text(kReserved2) &&
                        reader.ReadInt32(m_nReserved3);
    // A field not read is empty, so a partial record still reads back sound.
    for (std::size_t i = 1; i < kFieldCount; ++i)
        ends[i] = std::max(ends[i], ends[i - 1]);
    m_strTexts.assign(gathered);
    m_arrEnds = ends;
    if (storedLength > 0) {
        m_pStored = texts;
        m_nStoredAt = storedAt;
        m_nStoredLength = storedLength;
    }
    if (gathered.capacity() > (std::size_t{1} << 20))
        std::string().swap(gathered); // a huge text is not kept alive
    return loaded;
}

bool CMessageInfo::HoldsUid(std::string_view uid) const {
    bool found = false;
    // Compares whole ids, so "12" is not found in a list holding only "123".
    ForEachUid([&](std::string_view held) { found = found || held == uid; });
    return found;
}

void CMessageInfo::AddUid(std::string_view uid) {
    if (uid.empty() || HoldsUid(uid))
        return;
    const std::string_view list = GetUidList();
    std::string joined;
    joined.reserve(list.size() + 1 + uid.size());
    joined.append(list);
    if (!joined.empty())
        joined += ' ';
    joined.append(uid);
    SetUidList(joined);
}
