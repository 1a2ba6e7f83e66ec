#pragma once

#include <cstdint>
#include <string>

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
class CMessageProcessor {
public:
    explicit CMessageProcessor(CMailWatcher& watcher) : m_watcher(watcher) {}

    // Around the message loop of one mailbox: the index of known messages is
    // built from the account's records and kept in step with every record the
    // loop adds. Outside Begin/End a call indexes the account for itself.
    void BeginMailbox(const CPopAccounts& account);
    void EndMailbox();

    // 1 when a new record was added, else 0.
    int ProcessMessage(CPopAccounts& account, const CRawMessage& header, std::uint32_t size,
                       int number);

private:
    struct CHeaderValues {
        std::string from, to, subject, date;
    };

    int ProcessKnown(CPopAccounts& account, CMessageInfo& record, const CHeaderValues& values,
                     std::uint32_t size, int number);
    void DeleteMarked(CPopAccounts& account, const CHeaderValues& values, std::uint32_t size,
                      int number);
    void DownloadRequested(CPopAccounts& account, CMessageInfo& record, int number);
    int ProcessNew(CPopAccounts& account, CHeaderLookup& headers, CHeaderValues& values,
                   std::uint32_t size, int number);
    void DeleteSpam(CPopAccounts& account, const CHeaderValues& values, std::uint32_t size,
                    int number, const std::string& reason);
    void DownloadNew(CPopAccounts& account, CMessageInfo& record, std::uint32_t size, int number);
    // RETR into a separate message; the text as DisplayType chooses it.
    // `limit` bytes (0: none) bound the reply beyond its listed size.
    bool FetchText(int number, std::uint64_t limit, std::string& text);
    void Log(const std::string& action, const CPopAccounts& account, const CHeaderValues& values,
             std::uint32_t size);
    void Log(const std::string& action, const CPopAccounts& account, const CMessageInfo& record,
             std::uint32_t size);

    CMailWatcher& m_watcher;
    CKnownMessageIndex m_index;
    const CPopAccounts* m_pIndexed = nullptr;
    // The look-up of the message in hand, reused so that its memory is; it
    // points at an empty message until the first.
    CRawMessage m_noMessage;
    CHeaderLookup m_headers{m_noMessage};
};
