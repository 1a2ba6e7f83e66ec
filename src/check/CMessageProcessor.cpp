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
    m_index.Build(account);
    m_pIndexed = &account;
}

void CMessageProcessor::EndMailbox() {
    m_index.Clear();
    m_pIndexed = nullptr;
}

int CMessageProcessor::ProcessMessage(CPopAccounts& account, const CRawMessage& header,
                                      std::uint32_t size, int number) {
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
    const int known = m_index.Find(account, values.from, values.to, values.subject, values.date);
    const int result = known >= 0
                           ? ProcessKnown(account, *account.MessageAt(known), values, size, number)
                           : ProcessNew(account, headers, values, size, number);
    if (ownIndex)
        EndMailbox();
    return result;
}

int CMessageProcessor::ProcessKnown(CPopAccounts& account, CMessageInfo& record,
                                    const CHeaderValues& values, std::uint32_t size, int number) {
    if (record.HasFlag(MI_DELETE)) {
        // The record keeps MI_UNCONFIRMED, so the end of a complete pass prunes it.
        DeleteMarked(account, values, size, number);
        return 0;
    }
    record.m_dwFlags &= ~MI_UNCONFIRMED;
    if (record.HasFlag(MI_DISPLAY_REQUESTED))
        DownloadRequested(account, record, number);
    return 0;
}

void CMessageProcessor::DeleteMarked(CPopAccounts& account, const CHeaderValues& values,
                                     std::uint32_t size, int number) {
    m_watcher.Status().SetStatusText("Deleting message at " + account.GetAccountName());
    const bool deleted = m_watcher.Pop3().DeleteMessage(number);
    if (deleted)
        --m_watcher.State().m_nWaitingTotal;
    if (m_watcher.Settings().LogUserDelete)
        Log(deleted ? "User deleted message" : "**Failed to Delete message**", account, values,
            size);
}

void CMessageProcessor::DownloadRequested(CPopAccounts& account, CMessageInfo& record, int number) {
    m_watcher.Status().SetStatusText("Reading message at " + account.GetAccountName());
    std::string text;
    // The user asked for this message: only the listed size bounds it.
    if (!FetchText(number, 0, text)) {
        // The flags stay, so the next check tries again.
        m_watcher.Host().ShowMessage("Cannot retrieve message", CMessageSink::Icon::Warning);
        return;
    }
    record.SetText(std::move(text));
    record.m_dwFlags &= ~MI_CLEARED_BY_DOWNLOAD;
}

int CMessageProcessor::ProcessNew(CPopAccounts& account, CHeaderLookup& headers,
                                  CHeaderValues& values, std::uint32_t size, int number) {
    const CSettings& settings = m_watcher.Settings();
    CSpamVerdict verdict;
    if (account.m_bAlwaysFilter == 1)
        verdict = m_watcher.Engine().CheckMessage(headers, size);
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
    ++m_watcher.State().m_nMailboxNew;
    // The values move into the record; what follows reads them from there.
    record->SetTo(std::move(values.to));
    record->SetFrom(std::move(values.from));
    record->SetSubject(std::move(values.subject));
    record->SetDate(std::move(values.date));
    // A twin later in the same login is then known, not new.
    m_index.Add(account.MessageCount() - 1, *record);
    record->m_nSize = static_cast<std::int32_t>(size);
    record->SetReplyTo(std::string(headers.Value("Reply-To").Value()));
    if (settings.LogNewMail)
        Log("New Mail", account, *record, size);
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

void CMessageProcessor::DeleteSpam(CPopAccounts& account, const CHeaderValues& values,
                                   std::uint32_t size, int number, const std::string& reason) {
    m_watcher.Status().SetStatusText("Deleting Spam at " + account.GetAccountName());
    const bool deleted = m_watcher.Pop3().DeleteMessage(number);
    // No record either way: a message whose deletion failed is met again as
    // new at the next check and screened again.
    if (m_watcher.Settings().LogAutoDelete)
        Log(deleted ? "Tarnwick deleted Spam Mail  Reason:" + reason
                    : std::string("**Failed to Delete Spam message**"),
            account, values, size);
}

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
    if (settings.AbortOnSize && size >= limit) {
        record.m_dwFlags |= MI_TOO_BIG;
        return;
    }
    m_watcher.Status().SetStatusText("Reading message at " + account.GetAccountName());
    std::string text;
    // A failed download is silent: the record simply has no text. A server
    // that sends far more than it listed is cut off near the limit, so the
    // record never holds more than the settings allow.
    if (FetchText(number, settings.AbortOnSize ? limit : 0, text))
        record.SetText(std::move(text));
}

bool CMessageProcessor::FetchText(int number, std::uint64_t limit, std::string& text) {
    CRawMessage message;
    m_watcher.Pop3().SetMessageTextLimit(limit);
    const bool fetched = m_watcher.Pop3().FetchMessage(number, message);
    m_watcher.Pop3().SetMessageTextLimit(0);
    if (!fetched)
        return false;
    text = m_watcher.Settings().DisplayType == 0 ? message.Text() : message.BodyText();
    return true;
}

void CMessageProcessor::Log(const std::string& action, const CPopAccounts& account,
                            const CHeaderValues& values, std::uint32_t size) {
    m_watcher.LogMessageEvent(action, account.GetAccountName(), values.from, values.subject,
                              values.date, size);
}

void CMessageProcessor::Log(const std::string& action, const CPopAccounts& account,
                            const CMessageInfo& record, std::uint32_t size) {
    m_watcher.LogMessageEvent(action, account.GetAccountName(), record.GetFrom(),
                              record.GetSubject(), record.GetDate(), size);
}
