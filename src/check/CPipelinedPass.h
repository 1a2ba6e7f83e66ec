#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFollowUps.h"
#include "pop3/CPop3Pipeline.h"

class CMailWatcher;
class CMessageProcessor;
class CPop3Connection;
class CPopAccounts;

// The message loop of one mailbox for a server that pipelines commands or
// gives unique ids (or both), from STAT to the last reply (QUIT's, when the
// server pipelines).
//
// It asks for STAT, the unique ids (when the server gives them), and the
// size list, then goes through the messages in number order as the
// one-at-a-time loop does: a message whose id a record holds is that record's
// without a TOP; every other one has its header read (TOP) and processed.
// With pipelining the TOPs and the deletions and downloads that processing
// asks for go out in windows ahead of their replies; the replies are read in
// order, and the counters, texts, records, flags and log entries come out as
// the one-at-a-time loop makes them. UIDL ids that are not one per message,
// in order, unique and well formed are not used: the mailbox is matched by
// header values alone.
//
// A cancel from the progress window ends the loop at the same checkpoint as
// the one-at-a-time loop, also in the middle of a wait; the commands already
// sent are then read to their end (the wait lets window messages through but
// is no longer cancelled) and QUIT is sent, so every deletion the log shows
// is carried out and every download the server sent is recorded.
class CPipelinedPass : public CFollowUps {
public:
    enum class Result {
        StatFailed, // the check's STAT failed (the mailbox is marked failed)
        NoSizeList, // the size list could not be read: run the one-at-a-time loop
        Complete,   // every message was met
        Incomplete, // a header failed or the user cancelled
    };

    // `waitHook`: the connection's wait hook during the check, put back after
    // a drain that waited on for a cancelled check.
    CPipelinedPass(CMailWatcher& watcher, CMessageProcessor& processor, CPop3Connection& pop3,
                   bool pipelining, bool uids, std::function<bool()> waitHook);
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

    bool ReadMessages(CPopAccounts& account, const std::vector<std::string>& uids, bool topsQueued);
    static bool AnyRecordHoldsUids(const CPopAccounts& account);
    // Reads the replies ahead of the head TOP: those of deletions and downloads.
    // Queues the next TOPs of [m_nNextTop, m_nLastTop] that the ids do not
    // spare, up to kMaxQueued commands waiting.
    void QueueTops();
    void ReadFollowUpsBeforeTop();
    bool Cancelled() const;
    void ReadFollowUp();
    // Reads everything sent (and the follow-ups not sent yet) to its end;
    // `quit`: the session ends with QUIT (sent with them when pipelining).
    void Drain(bool quit);
    void Flush();

    CMailWatcher& m_watcher;
    CMessageProcessor& m_processor;
    CPop3Connection& m_pop3;
    CPop3Pipeline m_pipeline;
    bool m_bUids;
    std::function<bool()> m_waitHook;
    std::deque<std::shared_ptr<SEffect>> m_arrEffects;
    std::deque<SAwaited> m_arrAwaited;
    bool m_bFlushing = false;
    static constexpr std::size_t kMaxQueued = 4096;
    std::vector<int> m_arrKnownAs; // by message number - 1: record index or -1
    int m_nNextTop = 1;
    int m_nLastTop = 0;
};
