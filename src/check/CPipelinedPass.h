#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFollowUps.h"
#include "CMailboxResult.h"
#include "pop3/CPop3Pipeline.h"

class CSettings;
class CStatusText;
class CWatcherHost;
struct CWatcherState;
class CMessageProcessor;
class CPop3Connection;
class CPopAccounts;

// The message loop of one mailbox, for every server, from STAT to the last
// reply (QUIT's, when the server pipelines).
//
// It asks for STAT, the unique ids (when the server gives them), and the
// size list, then goes through the messages in number order: a message whose
// id a record holds is that record's without a TOP; every other one has its
// header read (TOP) and processed. Two plain values set how: the window, the
// most command text on its way at once (0: one command at a time, each sent
// when its reply is asked for, so the wire is that of the plainest client),
// and whether UIDL ids are used. With a window the TOPs and the deletions and
// downloads that processing asks for go out ahead of their replies; the
// replies are read in order, and the counters, texts, records, flags and log
// entries come out as they do one at a time. UIDL ids that are not one per
// message, in order, unique and well formed are not used: the mailbox is
// matched by header values alone.
//
// The server's own answers bound the loop, not the count it claimed: a
// number past its size list, a session that ended, five failed headers in a
// row, or a reply cut off at its bound end the pass, which is then not
// complete. Without a size list (its LIST failed) a window of one asks for it
// again with every header, as the plain client does; with a larger window
// the pass ends after the failed headers already on their way.
//
// A cancel from the progress window ends the loop at its checkpoint, also in
// the middle of a wait, and every later wait at once: a deletion or download
// whose reply has not come counts as failed (and is logged so), QUIT is sent
// without waiting for its reply, and nothing is pruned.
class CPipelinedPass : public CFollowUps {
public:
    enum class Result {
        StatFailed, // the check's STAT failed (the mailbox is not marked yet)
        Complete,   // every message was met
        Incomplete, // a header or the size list failed, or the user cancelled
    };

    // Failed header reads in a row after which a mailbox's pass ends.
    static constexpr int kMaxFailuresInARow = 5;

    // What the pass uses of the program: the state for the message the host
    // shows and the last failure text, the Progress setting, the host's
    // checkpoint and cancel, and the status line.
    struct SNeeds {
        CWatcherState& state;
        const CSettings& settings;
        CWatcherHost& host;
        CStatusText& status;
    };

    // `window`: bytes of command text in flight (0: one command at a time);
    // `uids`: the server gives UIDL ids; `result`: where the counts and
    // failures of the mailbox go.
    CPipelinedPass(const SNeeds& needs, CMessageProcessor& processor, CPop3Connection& pop3,
                   std::size_t window, bool uids, CMailboxResult& result);
    ~CPipelinedPass() override;

    Result Run(CPopAccounts& account);

    void Delete(int number, DeleteDone done) override;
    void Retrieve(int number, std::uint64_t limit, RetrieveDone done) override;
    void InOrder(std::function<void()> effect) override;

private:
    struct SEffect {
        bool ready = false;
        std::function<void()> run;
    };
    struct SAwaited {
        DeleteDone deleteDone;
        RetrieveDone retrieveDone;
        std::uint64_t limit = 0;
        std::shared_ptr<SEffect> effect;
    };

    bool ReadMessages(CPopAccounts& account, const CUidList& uids, bool topsQueued);
    // Before message `number`: false when the pass ends here. A number past
    // the size list cuts the count to the list, with "The POP3 server listed
    // fewer messages than its STAT reply counted" as the mailbox's failure.
    bool MayRead(int number);
    // After a message was read and processed: false when a reply of its
    // processing ran past its bound and ended the session (one more failure).
    bool Processed();
    // A message that could not be read: one more failure of the mailbox.
    void Failed();
    static bool AnyRecordHoldsUids(const CPopAccounts& account);
    // Queues the next TOPs of [m_nNextTop, m_nLastTop] that the ids do not
    // spare, up to m_nMaxTops TOPs waiting. Only TOPs count: the deletions
    // and downloads queued behind them never keep the next TOP out.
    void QueueTops();
    // Reads the replies ahead of the head TOP: those of deletions and downloads.
    void ReadFollowUpsBeforeTop();
    bool Cancelled() const;
    void ReadFollowUp();
    // Reads everything sent (and the follow-ups not sent yet) to its end;
    // `quit`: the session ends with QUIT (sent with them when pipelining).
    void Drain(bool quit);
    void Flush();

    CWatcherState& m_state;
    const CSettings& m_settings;
    CWatcherHost& m_host;
    CStatusText& m_status;
    CMessageProcessor& m_processor;
    CPop3Connection& m_pop3;
    CPop3Pipeline m_pipeline;
    bool m_bUids;
    std::deque<std::shared_ptr<SEffect>> m_arrEffects;
    std::deque<SAwaited> m_arrAwaited;
    bool m_bFlushing = false;
    std::size_t m_nMaxTops;
    std::vector<int> m_arrKnownAs; // by message number - 1: record index or -1
    int m_nNextTop = 1;
    int m_nLastTop = 0;
    int m_nFailuresInARow = 0;
    CMailboxResult& m_result;
};
