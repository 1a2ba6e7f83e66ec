#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "CUidList.h"

class CPop3Connection;
class CRawMessage;
class CReplyFramer;

// Commands of one logged-in session of a CPop3Connection, sent ahead of
// their replies when the server allows it (PIPELINING) and read back in
// order, each reply with the connection's own reader, so that results, texts
// and the size list are what the one-at-a-time calls give.
//
// Commands are queued; every Read call takes the reply of the oldest command
// not yet read (Head), and must match its kind. Follow-ups (queued with
// `urgent` true) go on the wire before every queued command that is not sent
// yet, in the order they were queued.
//
// With pipelining on, the pipeline keeps commands in flight up to a window of
// kMaxCommandBytes of command text: less than the socket buffers on the way
// hold, so the server can always take the next commands while its replies
// wait to be read, and neither side can block the other. With pipelining off, each
// command is sent only when its reply is read: the wire is exactly the
// one-at-a-time client's.
//
// A reply that cannot be read to its end (a silence past the timeout, a wait
// the caller's hook stopped) fails, and the rest of it is skipped before the
// next read, so that every later reply is still read in its place. When that
// cannot be done (the connection closed, a bound of the reader ended the
// session, the rest does not come either) the connection is closed, and
// every later command, sent already or not, fails as a send on a closed
// connection does: with its send failure text, when its turn comes.
//
// Created after a successful Login; puts a CReplyFramer under the connection
// until it is destroyed. Destroy it before Quit or after it, never during a
// call of the connection.
class CPop3Pipeline {
public:
    enum class Kind { Stat, SizeStat, List, Uidl, Top, Retr, Dele, Quit };

    // Far below the 16 KB a Linux socket sends at least plus the 64 KB and more
    // a server's socket takes in.
    static constexpr std::size_t kMaxCommandBytes = 32 * 1024;

    // `maxCommandBytes`: the window (tests make it small to see it refilled).
    CPop3Pipeline(CPop3Connection& pop3, bool pipelining,
                  std::size_t maxCommandBytes = kMaxCommandBytes);
    ~CPop3Pipeline();
    CPop3Pipeline(const CPop3Pipeline&) = delete;
    CPop3Pipeline& operator=(const CPop3Pipeline&) = delete;

    // Queues a command; `number` for TOP, RETR and DELE.
    void Queue(Kind kind, int number = 0, bool urgent = false);
    // Drops the queued commands that are not sent yet and are not urgent.
    void DropUnsent();
    // Puts on the wire what the window allows now (the head alone one at a
    // time), so the server works on it while the caller does something else
    // before its first read.
    void Send() { Refill(); }

    bool HasHead() const { return !m_arrQueue.empty(); }
    Kind HeadKind() const { return m_arrQueue.front().kind; }
    int HeadNumber() const { return m_arrQueue.front().number; }
    // Commands queued (sent or not) and not yet read.
    std::size_t Queued() const { return m_arrQueue.size(); }
    bool Pipelining() const { return m_bPipelining; }

    // The readers of the head's reply, as the connection's calls of the same
    // name: QueryStat, the STAT and LIST of FetchSizes, FetchHeader (TOP),
    // FetchMessage (RETR), DeleteMessage (DELE).
    bool ReadStat(std::int32_t& count, std::int32_t& size);
    bool ReadSizeStat();
    bool ReadList();
    bool ReadText(CRawMessage& message);
    bool ReadDele();
    // UIDL: the unique ids by message number (entry n-1 for message n) when
    // the reply lists exactly messages 1 to `count` in order, each once, with
    // ids of 1 to 70 printable characters and no id twice; false otherwise
    // (a refusal included), `ids` then empty. No texts.
    // The list takes the reply's own memory: about the listing's size.
    bool ReadUids(std::int32_t count, CUidList& ids);
    // Reads and drops the head's reply without reporting a text; RETR and
    // DELE results are the caller's to use, so they are not dropped here.
    void Discard();
    // QUIT, queued last: the connection's Quit with its reply read in turn
    // (the session closed and the connection too, whatever the reply). When
    // QUIT is not the head, the connection's own Quit runs.
    bool ReadQuit();

private:
    struct SCommand {
        Kind kind;
        int number;
        bool urgent;
        bool sent = false;
        bool failed = false; // not sent: its read fails at once
        bool lost = false;   // sent on a connection that went down before its reply
        std::size_t bytes = 0;
    };

    std::string CommandText(const SCommand& command) const;
    // Sends what the window allows (at least the head, when it is not sent).
    void Refill();
    void SendBatch(std::size_t first, std::size_t last);
    // Pops the head after its reply was read; false when the reply was not
    // read to its end (the pipeline then goes down, see above).
    bool Finish(bool result, std::size_t completedBefore);
    // Sends the head when it is not on the wire; false (the head dropped)
    // when it failed. `report`: a command lost with the connection reports
    // its send failure text.
    bool ReadyHead(Kind kind, bool report = true);
    // Every reply still owed fails; `close`: the connection is closed too.
    void Break(bool close = true);
    // Skips the rest of a reply read part way; Break when it cannot.
    void Resync();

    CPop3Connection& m_pop3;
    CReplyFramer* m_pFramer = nullptr;
    bool m_bPipelining;
    std::size_t m_nMaxCommandBytes;
    bool m_bBroken = false;
    bool m_bOutOfStep = false; // the last reply was not read to its end
    // Queued commands not yet read: those sent first, in wire order.
    std::deque<SCommand> m_arrQueue;
    std::size_t m_nSent = 0; // the first m_nSent of m_arrQueue are on the wire
    std::size_t m_nBytesInFlight = 0;
};
