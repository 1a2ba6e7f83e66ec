/*
 * Answers which record in the account's list stands for a message, through two separate structures
 * that both hold list positions instead of records. Build fills an open-addressed table of unique
 * ids, and the first Find fills a multimap keyed by a hash of four header values. AddUid and Add
 * keep the two in step as records are appended. Positions found by values are resolved against the
 * account passed to Find, so it must be the one that was indexed.
 */
#include "CKnownMessageIndex.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <string_view>

#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {
bool SameValues(const CMessageInfo& record, std::string_view from, std::string_view to,
                std::string_view subject, std::string_view date) {
    return record.GetFrom() == from && record.GetTo() == to && record.GetSubject() == subject &&
           record.GetDate() == date;
}

// The running seed enters each step, so the order of the values matters: swapping From and To
// normally gives another key.
void Mix(std::size_t& seed, std::string_view value) {
    // Hashing the length too keeps ("ab", "c") and ("a", "bc") apart.
    seed ^=
        std::hash<std::string_view>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= value.size() + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
} // namespace

// The key only narrows the search. SameValues decides, so a collision costs an extra comparison
// and not a wrong answer.
std::size_t CKnownMessageIndex::KeyOf(std::string_view from, std::string_view to,
                                      std::string_view subject, std::string_view date) {
    std::size_t seed = 0;
    Mix(seed, from);
    Mix(seed, to);
    Mix(seed, subject);
    Mix(seed, date);
    return seed;
}

void CKnownMessageIndex::Build(const CPopAccounts& account) {
    Clear();
    // FindUid answers -1 while this is null, even if ids have been added.
    m_pAccount = &account;
    std::size_t slots = 16;
    // The size must stay a power of two, because probing uses size - 1 as a bit mask. For 100
    // records the loop stops at 256, the first doubling not below 200; records with several ids
    // can still make the table grow later.
    while (slots < static_cast<std::size_t>(account.MessageCount()) * 2)
        slots *= 2;
    m_arrUids.assign(slots, CUidSlot());
    for (int i = 0; i < account.MessageCount(); ++i)
        account.MessageAt(i)->ForEachUid([&](std::string_view uid) { AddUid(uid, i); });
}

void CKnownMessageIndex::BuildValues(const CPopAccounts& account) {
    m_mapFirst.clear();
    m_mapFirst.reserve(static_cast<std::size_t>(account.MessageCount()) * 2);
    // Set even when the account has no records, so that later Finds do not build again and Add
    // starts storing.
    m_bValuesBuilt = true;
    for (int i = 0; i < account.MessageCount(); ++i) {
        const CMessageInfo& record = *account.MessageAt(i);
        const std::size_t key =
            KeyOf(record.GetFrom(), record.GetTo(), record.GetSubject(), record.GetDate());
        // A later record with the same values as an earlier one is never the
        // answer, so it is left out.
        if (FindWithKey(account, key, record.GetFrom(), record.GetTo(), record.GetSubject(),
                        record.GetDate()) < 0)
            m_mapFirst.emplace(key, i);
    }
}

int CKnownMessageIndex::Find(const CPopAccounts& account, std::string_view from,
                             std::string_view to, std::string_view subject, std::string_view date) {
    if (!m_bValuesBuilt)
        BuildValues(account);
    return FindWithKey(account, KeyOf(from, to, subject, date), from, to, subject, date);
}

int CKnownMessageIndex::FindWithKey(const CPopAccounts& account, std::size_t key,
                                    std::string_view from, std::string_view to,
                                    std::string_view subject, std::string_view date) const {
    auto [first, last] = m_mapFirst.equal_range(key);
    // Different values can share a key, so the scan goes on past records that do not match.
    for (auto it = first; it != last; ++it) {
        const CMessageInfo* record = account.MessageAt(it->second);
        if (record && SameValues(*record, from, to, subject, date))
            return it->second;
    }
    return -1;
}

void CKnownMessageIndex::Add(int index, const CMessageInfo& record) {
    // Before the first Find the record is in the account, where the map of
    // values will find it.
    if (m_bValuesBuilt)
        m_mapFirst.emplace(
            KeyOf(record.GetFrom(), record.GetTo(), record.GetSubject(), record.GetDate()), index);
}

std::size_t CKnownMessageIndex::HashOf(std::string_view uid) {
    return std::hash<std::string_view>{}(uid);
}

void CKnownMessageIndex::AddUid(std::string_view uid, int index) {
    // Offsets are 32-bit: 4 GiB of ids (hundreds of millions) is more than
    // this process can hold, as a failed allocation would say.
    if (m_strUids.size() + uid.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    // Growing before the insert keeps at least half the slots empty. With 16 slots the eighth id
    // still fits (16 > 16 is false) and the ninth doubles the table. A cleared table of size 0
    // grows here too.
    if ((m_nUids + 1) * 2 > m_arrUids.size())
        GrowUids();
    const std::size_t hash = HashOf(uid);
    // The current length of the text is where this id's copy will begin, so the slot has to be
    // made before the append.
    Place({static_cast<std::uint32_t>(hash >> 32), index,
           static_cast<std::uint32_t>(m_strUids.size()), static_cast<std::uint32_t>(uid.size())},
          hash);
    m_strUids.append(uid);
    ++m_nUids;
}

void CKnownMessageIndex::Place(const CUidSlot& slot, std::size_t hash) {
    const std::size_t mask = m_arrUids.size() - 1;
    std::size_t at = hash & mask;
    // Ends because the table always has an empty slot. With 16 slots, an id whose slot 15 is taken
    // wraps round to slot 0.
    while (m_arrUids[at].index >= 0)
        at = (at + 1) & mask;
    m_arrUids[at] = slot;
}

std::string_view CKnownMessageIndex::IdOf(const CUidSlot& slot) const {
    return std::string_view(m_strUids).substr(slot.begin, slot.length);
}

void CKnownMessageIndex::GrowUids() {
    std::vector<CUidSlot> old = std::move(m_arrUids);
    m_arrUids.assign(std::max<std::size_t>(16, old.size() * 2), CUidSlot());
    // A slot keeps only the upper half of its hash, so the full one is computed again from the
    // copied id. The number of ids does not change.
    for (const CUidSlot& slot : old)
        if (slot.index >= 0)
            Place(slot, HashOf(IdOf(slot)));
}

int CKnownMessageIndex::FindUid(std::string_view uid) const {
    if (!m_pAccount || m_arrUids.empty())
        return -1;
    const std::size_t hash = HashOf(uid);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = m_arrUids.size() - 1;
    int first = -1;
    // An id held by several records has several slots, and growing can change their order, so the
    // run is followed to its empty end and the smallest index kept. If records 7 and 3 hold the id
    // and 7 is met first, 3 still wins.
    for (std::size_t at = hash & mask; m_arrUids[at].index >= 0; at = (at + 1) & mask) {
        const CUidSlot& slot = m_arrUids[at];
        if (slot.tag != tag || (first >= 0 && slot.index > first))
            continue;
        if (IdOf(slot) == uid)
            first = slot.index;
    }
    return first;
}
