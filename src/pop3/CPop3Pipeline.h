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
// kMaxCommandBytes of command text. The framer sends what the connection
// takes and keeps the rest while it reads replies, so neither side can block
// the other however large the window is; the window bounds the memory the
// unsent text and the queue take. With pipelining off, each command is sent
// only when its reply is read: the wire is exactly the one-at-a-time
// client's.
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
    enum class Kind : std::uint8_t { Stat, SizeStat, List, Uidl, Top, Retr, Dele, Quit };

    // Every TOP and RETR of a first check of 20,000 messages (about 500 KB)
    // fits at once, so a long first check over a slow link waits for one
    // round trip, not one for every window's worth (32 KB took 2.1 s at
    // 100 ms against 1.0 s with 1 MB, at the floor; 256 KB was 10% above
    // it at 50 ms). It costs at most the window in unsent text and about
    // as much again in queued TOPs (eight bytes each, see CPipelinedPass),
    // whatever the server lists.
    static constexpr std::size_t kMaxCommandBytes = 1024 * 1024;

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

    bool HasHead() const { return Head() != nullptr; }
    Kind HeadKind() const { return Head()->kind; }
    int HeadNumber() const { return Head()->number; }
    // Commands queued (sent or not) and not yet read, of any kind or of one.
    std::size_t Queued() const {
        return m_arrOnWire.size() + m_arrFollowUps.size() + m_arrLater.size();
    }
    std::size_t Queued(Kind kind) const { return m_arrCounts[static_cast<std::size_t>(kind)]; }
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
    // Eight bytes: a full window holds a hundred thousand and more of them.
    struct SCommand {
        int number;
        Kind kind;
        std::uint8_t bytes;      // of its text, at most "RETR 2147483647" CR LF
        std::uint8_t sent : 1;   // on the wire
        std::uint8_t failed : 1; // not sent: its read fails at once
        std::uint8_t lost : 1;   // sent on a connection that went down before its reply
    };

    static constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::Quit) + 1;

    // The oldest command not yet read: the first on the wire, else the next
    // to go out; nullptr when none is queued.
    const SCommand* Head() const;
    // The next command to go out: follow-ups first; nullptr when all are sent.
    std::deque<SCommand>* Unsent();
    void PopHead();
    std::string CommandText(const SCommand& command) const;
    // Sends what the window allows (at least the head, when it is not sent).
    void Refill();
    // Sends the commands of m_arrOnWire from `first` on.
    void SendBatch(std::size_t first);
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
    // Queued commands not yet read, in the order of the wire: those sent
    // (or failed in their place), then the follow-ups not sent yet, then
    // the rest. Each is only ever taken at its front or put at its end.
    std::deque<SCommand> m_arrOnWire;
    std::deque<SCommand> m_arrFollowUps;
    std::deque<SCommand> m_arrLater;
    std::size_t m_arrCounts[kKinds] = {};
    std::size_t m_nBytesInFlight = 0;
};
