/*
 * Looks up records through two hash maps that hold list indices: one keyed by a hash of four
 * header values, the other by server id. Build fills both from an account; Find computes the key
 * and leaves the comparison of the real values to FindWithKey. During a check Add and AddUid
 * extend one map each, so a new record with an id needs both calls. Find must get the account that
 * Build was given, since the indices mean nothing in another list.
 */
#include "CKnownMessageIndex.h"

#include <functional>
#include <string_view>

#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {
bool SameValues(const CMessageInfo& record, const std::string& from, const std::string& to,
                const std::string& subject, const std::string& date) {
    return record.GetFrom() == from && record.GetTo() == to && record.GetSubject() == subject &&
           record.GetDate() == date;
}

// The shifted seed makes the result depend on order, so swapping From and To normally gives
// another key.
void Mix(std::size_t& seed, const std::string& value) {
    // Hashing the length too keeps ("ab", "c") and ("a", "bc") apart.
    seed ^=
        std::hash<std::string_view>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= value.size() + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
} // namespace

std::size_t CKnownMessageIndex::KeyOf(const std::string& from, const std::string& to,
                                      const std::string& subject, const std::string& date) {
    std::size_t seed = 0;
    Mix(seed, from);
    Mix(seed, to);
    Mix(seed, subject);
    Mix(seed, date);
    return seed;
}

void CKnownMessageIndex::Build(const CPopAccounts& account) {
    m_mapFirst.clear();
    m_mapUids.clear();
    // Room for twice the records, so that as many again can be appended during the check without a
    // rehash.
    m_mapFirst.reserve(static_cast<std::size_t>(account.MessageCount()) * 2);
    for (int i = 0; i < account.MessageCount(); ++i) {
        const CMessageInfo& record = *account.MessageAt(i);
        // emplace leaves an existing entry alone, so an id held by records 2 and 5 stays with 2.
        record.ForEachUid([&](std::string_view uid) { m_mapUids.emplace(std::string(uid), i); });
        const std::size_t key =
            KeyOf(record.GetFrom(), record.GetTo(), record.GetSubject(), record.GetDate());
        // A later record with the same values as an earlier one is never the
        // answer, so it is left out.
        if (FindWithKey(account, key, record.GetFrom(), record.GetTo(), record.GetSubject(),
                        record.GetDate()) < 0)
            m_mapFirst.emplace(key, i);
    }
}

int CKnownMessageIndex::Find(const CPopAccounts& account, const std::string& from,
                             const std::string& to, const std::string& subject,
                             const std::string& date) const {
    return FindWithKey(account, KeyOf(from, to, subject, date), from, to, subject, date);
}

int CKnownMessageIndex::FindWithKey(const CPopAccounts& account, std::size_t key,
                                    const std::string& from, const std::string& to,
                                    const std::string& subject, const std::string& date) const {
    // Records with different values can share a key, so the candidates are compared until one
    // matches.
    auto [first, last] = m_mapFirst.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const CMessageInfo* record = account.MessageAt(it->second);
        if (record && SameValues(*record, from, to, subject, date))
            return it->second;
    }
    return -1;
}

// Unlike Build, this does not test for an earlier record with the same values; call it after Find
// has returned -1 for them.
void CKnownMessageIndex::Add(int index, const CMessageInfo& record) {
    m_mapFirst.emplace(
        KeyOf(record.GetFrom(), record.GetTo(), record.GetSubject(), record.GetDate()), index);
}

int CKnownMessageIndex::FindUid(const std::string& uid) const {
    const auto found = m_mapUids.find(uid);
    return found == m_mapUids.end() ? -1 : found->second;
}
