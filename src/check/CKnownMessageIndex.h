#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CMessageInfo;
class CPopAccounts;

// Finds the record that stands for a message on the server: the first record,
// in list order, whose From, To, Subject and Date equal the header's, byte for
// byte. A hash of the four values keeps the look-up O(1) however many records
// the mailbox has; the values themselves are compared on every hit, so a hash
// collision never makes two messages one.
//
// The index is built from one account's records at the start of a mailbox
// check and kept in step by Add for every record appended during that check.
// Removing or reordering records invalidates it (the check removes records
// only after its message loop).
//
// It also finds a record by a unique id of the server (the ids each record
// holds, see CMessageInfo::GetUidList); an id that two records claim belongs
// to the first. The index keeps its own copy of the ids, one after another
// (about 20 bytes an id), and compares the whole id on every hit: a look-up
// never reads the record, which at 200,000 records is a cache miss each.
//
// The map of header values is made at the first Find: a check that knows
// every message by its id never needs it.
class CKnownMessageIndex {
public:
    // Indexes every record of the account, in list order. The account must
    // outlive the index (or the next Build).
    void Build(const CPopAccounts& account);
    // The index of the first record with these four values, or -1.
    int Find(const CPopAccounts& account, std::string_view from, std::string_view to,
             std::string_view subject, std::string_view date);
    // A record just appended at `index`.
    void Add(int index, const CMessageInfo& record);
    void Clear() {
        m_mapFirst.clear();
        m_bValuesBuilt = false;
        m_arrUids.clear();
        m_nUids = 0;
        m_strUids.clear();
        m_pAccount = nullptr;
    }
    // The index of the first record holding `uid`, or -1.
    int FindUid(std::string_view uid) const;
    // `uid` now held by the record at `index` as well.
    void AddUid(std::string_view uid, int index);

    static std::size_t KeyOf(std::string_view from, std::string_view to, std::string_view subject,
                             std::string_view date);

private:
    int FindWithKey(const CPopAccounts& account, std::size_t key, std::string_view from,
                    std::string_view to, std::string_view subject, std::string_view date) const;

    void BuildValues(const CPopAccounts& account);

    const CPopAccounts* m_pAccount = nullptr;
    // Hash of the four values -> indices of records with that hash, each
    // stored only when no earlier record has the same four values.
    std::unordered_multimap<std::size_t, int> m_mapFirst;
    bool m_bValuesBuilt = false;
    // Hash of an id -> the records holding an id with that hash: an
    // open-addressed table (linear probing, at most half full), one slot per
    // id held, with where the id's copy is, so a look-up costs one or two
    // cache lines and a comparison.
    struct CUidSlot {
        std::uint32_t tag = 0; // the high half of the id's hash
        int index = -1;        // -1: empty
        std::uint32_t begin = 0;
        std::uint32_t length = 0;
    };
    static std::size_t HashOf(std::string_view uid);
    void GrowUids();
    void Place(const CUidSlot& slot, std::size_t hash);
    std::string_view IdOf(const CUidSlot& slot) const;
    std::vector<CUidSlot> m_arrUids;
    std::size_t m_nUids = 0;
    std::string m_strUids; // the copies of the ids
};
