#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CFollowUps.h"
#include "CKnownMessageIndex.h"
#include "filter/CHeaderLookup.h"
#include "pop3/CRawMessage.h"

class CHeaderLookup;
class CMailWatcher;
class CMessageInfo;
class CPopAccounts;

// What happens to one message header that a check meets: a known message is
// deleted on the server when the user marked it, or has its text downloaded
// when the user asked for it; a new one goes through the spam checks (when
// the mailbox asks for them), is deleted as spam or recorded (queried or not),
// gets its text as the settings say, and is logged.
//
// Two server messages with the same From, To, Subject and Date are one
// message to the program: one record stands for both. A deletion mark on that
// record therefore deletes every server message it stands for in that check,
// so the row the user marked goes away whole and none of its twins comes back
// as new mail; each deletion lowers the waiting total and is logged.
//
// When the server gives unique ids, a record holds the ids of the messages it
// stands for: a message whose id a record holds is that record's without a
// look at its header (ProcessKnownUid); any other message is matched by its
// header as above and its id added to the record it stands for.
class CMessageProcessor {
public:
    explicit CMessageProcessor(CMailWatcher& watcher) : m_watcher(watcher) {}

    // Around the message loop of one mailbox: the index of known messages is
    // built from the account's records and kept in step with every record the
    // loop adds. Outside Begin/End a call indexes the account for itself.
    // The index of each account is kept after the loop and used again while
    // the account's records stay as the loop left them: no record added or
    // removed (RecordsVersion) and no id list changed by EndMailbox.
    void BeginMailbox(const CPopAccounts& account);
    // `completePass`: every message of the server was met (by id or by
    // header); each record's id list then holds just the ids met, so ids of
    // messages gone from the server do not pile up.
    void EndMailbox(CPopAccounts* account = nullptr, bool completePass = false);

    // Where deletions, downloads and log entries go: the message loop that
    // calls ProcessMessage and ProcessKnownUid sets itself here first.
    void SetFollowUps(CFollowUps* followUps) { m_pFollowUps = followUps; }

    // 1 when a new record was added, else 0. `uid`: the server's unique id
    // of the message, "" when it gives none.
    int ProcessMessage(CPopAccounts& account, const CRawMessage& header, std::uint32_t size,
                       int number, std::string_view uid = {});
    // The record holding `uid`, or -1 (only inside Begin/EndMailbox).
    int FindUid(std::string_view uid) const { return m_pIndex ? m_pIndex->FindUid(uid) : -1; }
    // A message known by its id as the message of record `recordIndex`:
    // what ProcessMessage does for a known message, with the record's values.
    void ProcessKnownUid(CPopAccounts& account, int recordIndex, std::uint32_t size, int number,
                         std::string_view uid);

private:
    struct CHeaderValues {
        std::string from, to, subject, date;
    };

    int ProcessKnown(CPopAccounts& account, CMessageInfo& record, const CHeaderValues& values,
                     std::uint32_t size, int number);
    // A known message that stays: confirmed, and downloaded when asked for.
    void KeepKnown(CPopAccounts& account, CMessageInfo& record, int number);
    // `held`: the record is known to hold `uid` already (it was found by it).
    void NoteUid(CMessageInfo& record, int index, std::string_view uid, bool held);
    void DeleteMarked(CPopAccounts& account, const CHeaderValues& values, std::uint32_t size,
                      int number);
    void DownloadRequested(CPopAccounts& account, CMessageInfo& record, int number);
    int ProcessNew(CPopAccounts& account, CHeaderLookup& headers, CHeaderValues& values,
                   std::uint32_t size, int number);
    void DeleteSpam(CPopAccounts& account, const CHeaderValues& values, std::uint32_t size,
                    int number, const std::string& reason);
    void DownloadNew(CPopAccounts& account, CMessageInfo& record, std::uint32_t size, int number);
    // The text of a fetched message as DisplayType chooses it.
    std::string TextToKeep(const CRawMessage& message) const;
    void Log(const std::string& action, const CPopAccounts& account, const CHeaderValues& values,
             std::uint32_t size);
    void Log(const std::string& action, const CPopAccounts& account, const CMessageInfo& record,
             std::uint32_t size);

    void Delete(int number, CFollowUps::DeleteDone done);
    // `limit` bytes (0: none) bound the reply beyond its listed size.
    void Retrieve(int number, std::uint64_t limit, CFollowUps::RetrieveDone done);
    void InOrder(std::function<void()> effect);

    CMailWatcher& m_watcher;
    CFollowUps* m_pFollowUps = nullptr;
    // The index of each account met, with the records version it was last
    // in step with (0 while a loop works on it, so an interrupted loop
    // leaves none that looks valid).
    struct CKeptIndex {
        CKnownMessageIndex index;
        std::uint64_t version = 0;
    };
    std::unordered_map<const CPopAccounts*, CKeptIndex> m_mapIndexes;
    CKnownMessageIndex* m_pIndex = nullptr;
    // Ids met in this pass, by the index of the record they stand for: one
    // pool of their bytes and, per record, a chain of its entries in the
    // order met. Every id met is held by its record by the end of the pass.
    struct CMetUid {
        std::uint32_t begin;
        std::uint32_t length;
        std::int32_t next; // the record's next entry, -1 at the last
    };
    std::string m_strMetPool;
    std::vector<CMetUid> m_arrMetUids;
    std::vector<std::int32_t> m_arrMetFirst; // by record index, -1: none met
    std::vector<std::int32_t> m_arrMetLast;
    bool m_bMetUids = false;
    const CPopAccounts* m_pIndexed = nullptr;
    // The look-up of the message in hand, reused so that its memory is; it
    // points at an empty message until the first.
    CRawMessage m_noMessage;
    CHeaderLookup m_headers{m_noMessage};
};
