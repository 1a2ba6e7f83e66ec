#include "CMessageProcessor.h"

#include "CMailWatcher.h"
#include "filter/CFilterElement.h"
#include "filter/CFilterEngine.h"
#include "filter/CHeaderLookup.h"
#include "filter/CTestedText.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CWatcherHost.h"

void CMessageProcessor::BeginMailbox(const CPopAccounts& account) {
    // Indexes of accounts that are gone are dropped; a new account at the
    // same address has a records version of its own.
    for (auto it = m_mapIndexes.begin(); it != m_mapIndexes.end();) {
        bool present = false;
        for (int i = 0; i < m_watcher.AccountCount() && !present; ++i)
            present = m_watcher.AccountAt(i) == it->first;
        it = present || it->first == &account ? std::next(it) : m_mapIndexes.erase(it);
    }
    CKeptIndex& kept = m_mapIndexes[&account];
    if (kept.version != account.RecordsVersion())
        kept.index.Build(account);
    kept.version = 0;
    m_pIndex = &kept.index;
    m_pIndexed = &account;
}

void CMessageProcessor::EndMailbox(CPopAccounts* account, bool completePass) {
    bool keep = m_pIndexed != nullptr;
    if (account && completePass && m_bMetUids) {
        std::string met;
        for (int i = 0; i < account->MessageCount(); ++i) {
            CMessageInfo& record = *account->MessageAt(i);
            const std::size_t at = static_cast<std::size_t>(i);
            const std::int32_t first = at < m_arrMetFirst.size() ? m_arrMetFirst[at] : -1;
            const std::string_view list = record.GetUidList();
            if (first >= 0) {
                // The record holds every id met, so one id as long as the
                // whole list is the list: its texts need not be read.
                const CMetUid& only = m_arrMetUids[static_cast<std::size_t>(first)];
                if (only.next < 0 && only.length == list.size())
                    continue;
            } else if (list.empty()) {
                continue;
            }
            met.clear();
            for (std::int32_t e = first; e >= 0;
                 e = m_arrMetUids[static_cast<std::size_t>(e)].next) {
                const CMetUid& entry = m_arrMetUids[static_cast<std::size_t>(e)];
                if (!met.empty())
                    met += ' ';
                met.append(m_strMetPool, entry.begin, entry.length);
            }
            if (list == met)
                continue;
            record.SetUidList(met);
            // The index may still give this record an id it no longer
            // holds: it is built anew next time.
            keep = false;
        }
    }
    if (m_pIndexed) {
        const auto kept = m_mapIndexes.find(m_pIndexed);
        if (kept != m_mapIndexes.end()) {
            if (keep)
                kept->second.version = m_pIndexed->RecordsVersion();
            else
                m_mapIndexes.erase(kept);
        }
    }
    std::string().swap(m_strMetPool);
    std::vector<CMetUid>().swap(m_arrMetUids);
    std::vector<std::int32_t>().swap(m_arrMetFirst);
    std::vector<std::int32_t>().swap(m_arrMetLast);
    m_bMetUids = false;
    m_pIndex = nullptr;
    m_pIndexed = nullptr;
}

void CMessageProcessor::NoteUid(CMessageInfo& record, int index, std::string_view uid, bool held) {
    if (uid.empty())
        return;
    if (!held && !record.HoldsUid(uid)) {
        record.AddUid(uid);
        m_pIndex->AddUid(uid, index);
    }
    const std::size_t at = static_cast<std::size_t>(index);
    if (m_arrMetFirst.size() <= at) {
        const std::size_t size = std::max<std::size_t>(at + 1, m_pIndexed->MessageCount());
        m_arrMetFirst.resize(size, -1);
        m_arrMetLast.resize(size, -1);
    }
    const auto entry = static_cast<std::int32_t>(m_arrMetUids.size());
    m_arrMetUids.push_back({static_cast<std::uint32_t>(m_strMetPool.size()),
                            static_cast<std::uint32_t>(uid.size()), -1});
    m_strMetPool.append(uid);
    if (m_arrMetLast[at] >= 0)
        m_arrMetUids[static_cast<std::size_t>(m_arrMetLast[at])].next = entry;
    else
        m_arrMetFirst[at] = entry;
    m_arrMetLast[at] = entry;
    m_bMetUids = true;
}

void CMessageProcessor::Delete(int number, CFollowUps::DeleteDone done) {
    m_pFollowUps->Delete(number, std::move(done));
}

void CMessageProcessor::Retrieve(int number, std::uint64_t limit, CFollowUps::RetrieveDone done) {
    m_pFollowUps->Retrieve(number, limit, std::move(done));
}

void CMessageProcessor::InOrder(std::function<void()> effect) {
    m_pFollowUps->InOrder(std::move(effect));
}

int CMessageProcessor::ProcessMessage(CPopAccounts& account, const CRawMessage& header,
                                      std::uint32_t size, int number, std::string_view uid) {
    // A call outside a mailbox loop indexes the account for this call only,
    // so an index never outlives the records it was built from.
    const bool ownIndex = m_pIndexed != &account;
    if (ownIndex)
        BeginMailbox(account);

    // One pass over the header answers the record's look-ups and, for a new
    // message, the spam checks'; the answers are the message's own.
    CHeaderLookup& headers = m_headers;
    headers.Reset(header);
    CHeaderValues values{
        std::string(headers.Value("From").Value()), std::string(headers.Value("To").Value()),
        std::string(headers.Value("Subject").Value()), std::string(headers.Value("Date").Value())};
    const int known = m_pIndex->Find(account, values.from, values.to, values.subject, values.date);
    if (known >= 0)
        NoteUid(*account.MessageAt(known), known, uid, false);
    const int result = known >= 0
                           ? ProcessKnown(account, *account.MessageAt(known), values, size, number)
                           : ProcessNew(account, headers, values, size, number);
    if (result == 1)
        NoteUid(*account.MessageAt(account.MessageCount() - 1), account.MessageCount() - 1, uid,
                false);
    if (ownIndex)
        EndMailbox();
    return result;
}

void CMessageProcessor::ProcessKnownUid(CPopAccounts& account, int recordIndex, std::uint32_t size,
                                        int number, std::string_view uid) {
    CMessageInfo& record = *account.MessageAt(recordIndex);
    NoteUid(record, recordIndex, uid, true);
    // A known record's values are the header's, byte for byte; only a
    // deletion needs a copy of them (its log entry is written later).
    if (record.HasFlag(MI_DELETE)) {
        DeleteMarked(account,
                     CHeaderValues{std::string(record.GetFrom()), std::string(record.GetTo()),
                                   std::string(record.GetSubject()), std::string(record.GetDate())},
                     size, number);
        return;
    }
    KeepKnown(account, record, number);
}

int CMessageProcessor::ProcessKnown(CPopAccounts& account, CMessageInfo& record,
                                    const CHeaderValues& values, std::uint32_t size, int number) {
    if (record.HasFlag(MI_DELETE)) {
        // The record keeps MI_UNCONFIRMED, so the end of a complete pass prunes it.
        DeleteMarked(account, values, size, number);
        return 0;
    }
    KeepKnown(account, record, number);
    return 0;
}

void CMessageProcessor::KeepKnown(CPopAccounts& account, CMessageInfo& record, int number) {
    record.m_dwFlags &= ~MI_UNCONFIRMED;
    if (record.HasFlag(MI_DISPLAY_REQUESTED))
        DownloadRequested(account, record, number);
}

void CMessageProcessor::DeleteMarked(CPopAccounts& account, const CHeaderValues& values,
                                     std::uint32_t size, int number) {
    m_watcher.Status().SetStatusText("Deleting message at " + account.GetAccountName());
    // The waiting total falls only when the deletion succeeded. `values` and `size` are copied
    // because the callback may outlive the caller's locals; the account is held by reference.
    Delete(number, [this, &account, values, size](bool deleted) {
        if (deleted)
            --m_watcher.State().m_nWaitingTotal;
        if (m_watcher.Settings().LogUserDelete)
            Log(deleted ? "User deleted message" : "**Failed to Delete message**", account, values,
                size);
    });
}

void CMessageProcessor::DownloadRequested(CPopAccounts& account, CMessageInfo& record, int number) {
    m_watcher.Status().SetStatusText("Reading message at " + account.GetAccountName());
    // The user asked for this message: only the listed size bounds it.
    Retrieve(number, 0, [this, &record](bool fetched, CRawMessage& message) {
        if (!fetched) {
            // The flags stay, so the next check tries again.
            m_watcher.Host().ShowMessage("Cannot retrieve message", CMessageSink::Icon::Warning);
            return;
        }
        record.SetText(TextToKeep(message));
        record.m_dwFlags &= ~MI_CLEARED_BY_DOWNLOAD;
    });
}

int CMessageProcessor::ProcessNew(CPopAccounts& account, CHeaderLookup& headers,
                                  CHeaderValues& values, std::uint32_t size, int number) {
    const CSettings& settings = m_watcher.Settings();
    CSpamVerdict verdict;
    if (account.m_bAlwaysFilter == 1)
        verdict = m_watcher.Engine().CheckMessage(
            headers, size, m_watcher.AuthservIds().Of(account.GetAccountName()));
    if (verdict.eAction == FilterAction::Delete) {
        DeleteSpam(account, values, size, number, verdict.strReason);
        return 0;
    }
    const bool queried = verdict.eAction != FilterAction::Accept;
    if (queried && !settings.LogNewMail && settings.LogSpam)
        Log("*Warning* Tarnwick detected Spam Mail Reason:" + verdict.strReason, account, values,
            size);

    CMessageInfo* record = account.AddMessage(m_watcher.Host());
    if (!record)
        return 0;
    // The values move into the record; what follows reads them from there.
    record->SetTo(std::move(values.to));
    record->SetFrom(std::move(values.from));
    record->SetSubject(std::move(values.subject));
    record->SetDate(std::move(values.date));
    // A twin later in the same login is then known, not new.
    m_pIndex->Add(account.MessageCount() - 1, *record);
    record->m_nSize = static_cast<std::int32_t>(size);
    record->SetReplyTo(std::string(headers.Value("Reply-To").Value()));
    // A queried message has one line; it says why, as the e-mail list does.
    if (settings.LogNewMail)
        Log(queried ? "New Mail (queried) Reason:" + verdict.strReason : std::string("New Mail"),
            account, *record, size);
    DownloadNew(account, *record, size, number);
    if (queried) {
        record->m_dwFlags |= MI_QUERY;
        record->SetQueryReason(std::move(verdict.strReason));
    }
    if (headers.HasAttachment())
        record->m_dwFlags |= MI_ATTACHMENT;
    m_watcher.State().m_bNewMailArrived = true;
    return 1;
}

// The reason and the header values are copied into the callback: they belong to ProcessNew and its
// caller, and would be gone if the callback ran after those had returned.
void CMessageProcessor::DeleteSpam(CPopAccounts& account, const CHeaderValues& values,
                                   std::uint32_t size, int number, const std::string& reason) {
    m_watcher.Status().SetStatusText("Deleting Spam at " + account.GetAccountName());
    // No record either way: a message whose deletion failed is met again as
    // new at the next check and screened again.
    Delete(number, [this, &account, values, size, reason](bool deleted) {
        if (m_watcher.Settings().LogAutoDelete)
            Log(deleted ? "Tarnwick deleted Spam Mail  Reason:" + reason
                        : std::string("**Failed to Delete Spam message**"),
                account, values, size);
    });
}

// A record left without text on purpose carries a flag saying why: MI_NO_AUTO_DOWNLOAD when
// downloads are off, MI_TOO_BIG when the size rules it out.
void CMessageProcessor::DownloadNew(CPopAccounts& account, CMessageInfo& record, std::uint32_t size,
                                    int number) {
    const CSettings& settings = m_watcher.Settings();
    if (!settings.DownloadAlways) {
        record.m_dwFlags |= MI_NO_AUTO_DOWNLOAD;
        return;
    }
    // The limit is compared unsigned and without overflow: a negative or
    // huge AbortLimit never makes a message too big.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(settings.AbortLimit)) * 1024u;
    // An AbortLimit of 50 gives 51200 bytes: a message of 51199 is fetched, one of 51200 is too
    // big. A limit of 0 makes every message too big while AbortOnSize is on. A limit of -1 becomes
    // 4294967295 * 1024, which no 32-bit size reaches.
    if (settings.AbortOnSize && size >= limit) {
        record.m_dwFlags |= MI_TOO_BIG;
        return;
    }
    m_watcher.Status().SetStatusText("Reading message at " + account.GetAccountName());
    // A failed download is silent: the record simply has no text. A server
    // that sends far more than it listed is cut off near the limit, so the
    // record never holds more than the settings allow.
    Retrieve(number, settings.AbortOnSize ? limit : 0,
             [this, &record](bool fetched, CRawMessage& message) {
                 if (fetched)
                     record.SetText(TextToKeep(message));
             });
}

std::string CMessageProcessor::TextToKeep(const CRawMessage& message) const {
    return m_watcher.Settings().DisplayType == 0 ? message.Text() : message.BodyText();
}

void CMessageProcessor::Log(const std::string& action, const CPopAccounts& account,
                            const CHeaderValues& values, std::uint32_t size) {
    InOrder([this, action, &account, from = values.from, subject = values.subject,
             date = values.date, size] {
        m_watcher.LogMessageEvent(action, account.GetAccountName(), from, subject, date, size);
    });
}

void CMessageProcessor::Log(const std::string& action, const CPopAccounts& account,
                            const CMessageInfo& record, std::uint32_t size) {
    // Copies: the record may change before the entry is written.
    InOrder([this, action, &account, from = std::string(record.GetFrom()),
             subject = std::string(record.GetSubject()), date = std::string(record.GetDate()),
             size] {
        m_watcher.LogMessageEvent(action, account.GetAccountName(), from, subject, date, size);
    });
}
