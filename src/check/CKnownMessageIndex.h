#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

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
// to the first.
class CKnownMessageIndex {
public:
    // Indexes every record of the account, in list order.
    void Build(const CPopAccounts& account);
    // The index of the first record with these four values, or -1.
    int Find(const CPopAccounts& account, const std::string& from, const std::string& to,
             const std::string& subject, const std::string& date) const;
    // A record just appended at `index`.
    void Add(int index, const CMessageInfo& record);
    void Clear() {
        m_mapFirst.clear();
        m_mapUids.clear();
    }
    // The index of the record holding `uid`, or -1.
    int FindUid(const std::string& uid) const;
    // `uid` now held by the record at `index` as well.
    void AddUid(const std::string& uid, int index) { m_mapUids.emplace(uid, index); }

    static std::size_t KeyOf(const std::string& from, const std::string& to,
                             const std::string& subject, const std::string& date);

private:
    int FindWithKey(const CPopAccounts& account, std::size_t key, const std::string& from,
                    const std::string& to, const std::string& subject,
                    const std::string& date) const;

    // Hash of the four values -> indices of records with that hash, each
    // stored only when no earlier record has the same four values.
    std::unordered_multimap<std::size_t, int> m_mapFirst;
    std::unordered_map<std::string, int> m_mapUids;
};
