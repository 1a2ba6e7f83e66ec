#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "COwnedList.h"
#include "CPopAccounts.h"

class CArchiveReader;
class CArchiveWriter;
class CMessageSink;
class CStoredTexts;

// The ordered list of mailbox accounts and its data file. An account is
// addressed everywhere by its index here; the list owns the accounts.
//
// The data file holds the account count, then each account's object, its
// message count and its message objects, in the object archive format.
//
// The message texts of a loaded list stay in the data file, which is held
// open (CStoredTexts); a save that writes a new file moves every text to it.
class CAccountList {
public:
    // Appends an account with the defaults and returns it. On lack of memory
    // shows "Out of memory" (stop icon) and returns nullptr.
    CPopAccounts* NewAccount(CMessageSink& sink);
    // The account at the index; nullptr for an index outside the list.
    CPopAccounts* AccountAt(int index);
    const CPopAccounts* AccountAt(int index) const;
    // Removes the account and destroys it with its records. False (and
    // nothing happens) for an index outside the list.
    bool RemoveAccount(int index);
    // Moves the account at `from` so that it ends up at index `to`; the
    // accounts between shift by one. False for an index outside the list.
    bool MoveAccount(int from, int to);
    int Count() const { return static_cast<int>(m_arrAccounts.Count()); }
    void Clear() { m_arrAccounts.Clear(); }

    // Reads the data file and appends its accounts. No file: nothing happens.
    // A file that is there but cannot be read is reported through
    // ShowFileError naming the file, and no later SaveMailData of this list
    // replaces it. A damaged file (bytes after the last record included) is
    // reported too; the accounts and records
    // read before the damage are kept, and the next SaveMailData moves the
    // file aside as path + ".damaged" (replacing an older one) just before it
    // writes the list in its place. Returns the number of records read.
    int LoadMailData(const std::string& path, CMessageSink& sink);
    // Writes the whole list to the data file through a temporary file that is
    // flushed and renamed over it, so a failed save leaves the old file whole.
    // A failure is reported through ShowFileError; returns false then. A file
    // the last load could not read is not written (reported the first time).
    // A file that already holds exactly the bytes of the list is not written
    // again; a text kept in that same file, unchanged, at the same place, is
    // not even read. A text that cannot be read (the file it is kept in was
    // changed by another program) fails the save, and the file is left
    // alone (reported once until a save succeeds). After a save that wrote
    // the file, every record's text is kept in the new file, not in memory.
    bool SaveMailData(const std::string& path, CMessageSink& sink);
    // What the last load found: the data file there but unreadable (never
    // saved over), or damaged ("" when not) and moved aside by the next save.
    bool HasUnreadable() const { return !m_strUnreadable.empty(); }
    const std::string& DamagedFile() const { return m_strDamaged; }

    // The bytes of the data file for this list.
    void Store(CArchiveWriter& writer) const;
    // Appends the accounts found in the bytes, counting the records read in
    // `records`. False when the bytes are damaged (the reader says why); what
    // was read before the damage stays in the list.
    bool Load(CArchiveReader& reader, int& records);

private:
    bool Load(CArchiveReader& reader, int& records,
              const std::shared_ptr<const CStoredTexts>& texts);
    bool LoadMessages(CArchiveReader& reader, CPopAccounts& account, int& records,
                      const std::shared_ptr<const CStoredTexts>& texts);
    // Store, noting where each record's text begins, in list order.
    void Store(CArchiveWriter& writer, std::vector<std::uint64_t>* textsAt) const;
    // After a save wrote the file now open as `fd`: every text is read from
    // there from now on.
    void KeepTextsIn(int fd, const std::string& path, const std::vector<std::uint64_t>& textsAt);
    // The data file is written in pieces of this size.
    static constexpr std::size_t kSavePiece = 1 << 20;

    COwnedList<CPopAccounts> m_arrAccounts;
    // The data file as the last load found it: one it could not read, which
    // no save replaces, and one it found damaged, moved aside by the next save.
    std::string m_strUnreadable;
    mutable std::string m_strDamaged;
    mutable bool m_bRefusalShown = false;
    bool m_bTextLossShown = false;
};
