#include "CPop3Pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CPop3Connection.h"
#include "CRawMessage.h"
#include "CReplyFramer.h"

namespace {

const std::string kLineEnd = "\r\n";
// Also matches an empty listing: in "+OK\r\n.\r\n" the status line's own CR LF is the start of the
// terminator.
const std::string kMultiLineEnd = "\r\n.\r\n";
constexpr std::size_t kDiscardSize = 1000;
constexpr std::size_t kDiscardGrowth = 32000;
constexpr std::size_t kBytesPerUid = 30;
constexpr std::size_t kUidGrowth = 4096;
constexpr std::size_t kMaxUidLength = 70;
// The longest replies read here: a status line, and a listing or text that
// nobody reads (as long as the longest size list a reply may be).
constexpr std::size_t kMaxLine = 8 * 1024;
constexpr std::size_t kMaxListing = 64 * 1024 * 1024;
// A listing line: a number, a blank, an id of at most 70 characters, CR LF.
constexpr std::size_t kMaxBytesPerUid = 96;

const char* const kStatNotSent = "Failed to send the STAT command to the POP3 server";
const char* const kListNotSent = "Failed to send the LIST command to the POP3 server";
const char* const kTopNotSent = "Failed to send the TOP command to the POP3 server";
const char* const kRetrNotSent = "Failed to send the RETR command to the POP3 server";
const char* const kDeleNotSent = "Failed to send the DELE command to the POP3 server";

// SendBatch announces the reply shape by this and Discard picks its terminator by it, so a new
// kind with a dot-terminated reply has to be added here.
bool MultiLine(CPop3Pipeline::Kind kind) {
    using Kind = CPop3Pipeline::Kind;
    return kind == Kind::List || kind == Kind::Uidl || kind == Kind::Top || kind == Kind::Retr;
}

// The text the one-at-a-time client reports when the command cannot be sent;
// nullptr for UIDL, which has none.
const char* SendFailure(CPop3Pipeline::Kind kind) {
    // Without a default, compilers that check enum switches can point out a kind added later.
    switch (kind) {
    case CPop3Pipeline::Kind::Stat:
    case CPop3Pipeline::Kind::SizeStat:
        return kStatNotSent;
    case CPop3Pipeline::Kind::List:
        return kListNotSent;
    case CPop3Pipeline::Kind::Top:
        return kTopNotSent;
    case CPop3Pipeline::Kind::Retr:
        return kRetrNotSent;
    case CPop3Pipeline::Kind::Dele:
        return kDeleNotSent;
    case CPop3Pipeline::Kind::Uidl:
    case CPop3Pipeline::Kind::Quit:
        break;
    }
    return nullptr;
}

// Bytes above 0x7F fail whether char is signed (negative) or unsigned (too large).
bool IsUidChar(char c) {
    return c >= 0x21 && c <= 0x7E;
}

// One listing line "n id" (blanks between, none after the id); `idStart`:
// where the id begins (it ends at `end`).
bool ParseUidLine(const std::string& text, std::size_t begin, std::size_t end, int expected,
                  std::size_t& idStart) {
    std::size_t pos = begin;
    long number = 0;
    while (pos < end && text[pos] >= '0' && text[pos] <= '9' && number <= 1000000000L)
        number = number * 10 + (text[pos++] - '0');
    if (pos == begin || number != expected || pos == end || (text[pos] != ' ' && text[pos] != '\t'))
        return false;
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos == end || end - pos > kMaxUidLength)
        return false;
    for (std::size_t i = pos; i < end; ++i) {
        if (!IsUidChar(text[i]))
            return false;
    }
    idStart = pos;
    return true;
}

} // namespace

// Moves the connection's socket into the framer and installs the framer in its place, so the
// connection's own readers run through it unchanged. m_pFramer does not own it; the connection
// does.
CPop3Pipeline::CPop3Pipeline(CPop3Connection& pop3, bool pipelining, std::size_t maxCommandBytes)
    : m_pop3(pop3), m_bPipelining(pipelining), m_nMaxCommandBytes(maxCommandBytes) {
    auto framer = std::make_unique<CReplyFramer>(std::move(m_pop3.m_Socket));
    m_pFramer = framer.get();
    m_pop3.m_Socket = std::move(framer);
}

CPop3Pipeline::~CPop3Pipeline() {
    // The cast relies on the connection still holding the framer installed by the constructor;
    // nothing may replace m_Socket in between.
    auto* framer = static_cast<CReplyFramer*>(m_pop3.m_Socket.get());
    m_pop3.m_Socket = framer->Release();
}

void CPop3Pipeline::Queue(Kind kind, int number, bool urgent) {
    SCommand command{number, kind, 0, 0, 0, 0};
    command.bytes = static_cast<std::uint8_t>(CommandText(command).size());
    (urgent ? m_arrFollowUps : m_arrLater).push_back(command);
    ++m_arrCounts[static_cast<std::size_t>(kind)];
}

void CPop3Pipeline::DropUnsent() {
    // Commands not sent yet have not failed either: a failure is found when
    // a command's turn to go out comes.
    for (const SCommand& command : m_arrLater)
        --m_arrCounts[static_cast<std::size_t>(command.kind)];
    m_arrLater.clear();
}

const CPop3Pipeline::SCommand* CPop3Pipeline::Head() const {
    for (const std::deque<SCommand>* part : {&m_arrOnWire, &m_arrFollowUps, &m_arrLater}) {
        if (!part->empty())
            return &part->front();
    }
    return nullptr;
}

std::deque<CPop3Pipeline::SCommand>* CPop3Pipeline::Unsent() {
    if (!m_arrFollowUps.empty())
        return &m_arrFollowUps;
    if (!m_arrLater.empty())
        return &m_arrLater;
    return nullptr;
}

void CPop3Pipeline::PopHead() {
    --m_arrCounts[static_cast<std::size_t>(m_arrOnWire.front().kind)];
    m_arrOnWire.pop_front();
}

std::string CPop3Pipeline::CommandText(const SCommand& command) const {
    // Ample room: the longest text, TOP with an 11-character negative int, takes 19 characters and
    // the terminator.
    char text[64];
    switch (command.kind) {
    case Kind::Stat:
    case Kind::SizeStat:
        return "STAT\r\n";
    case Kind::List:
        return "LIST\r\n";
    case Kind::Uidl:
        return "UIDL\r\n";
    case Kind::Top:
        // The 0 asks for no body lines, just the header.
        std::snprintf(text, sizeof text, "TOP %d 0\r\n", command.number);
        return text;
    case Kind::Retr:
        std::snprintf(text, sizeof text, "RETR %d\r\n", command.number);
        return text;
    case Kind::Dele:
        std::snprintf(text, sizeof text, "DELE %d\r\n", command.number);
        return text;
    case Kind::Quit:
        return "QUIT\r\n";
    }
    return std::string();
}

void CPop3Pipeline::Refill() {
    const std::size_t first = m_arrOnWire.size();
    if (!m_bPipelining || m_bBroken) {
        // One at a time: the head only, once its predecessor was read.
        if (first == 0) {
            if (std::deque<SCommand>* unsent = Unsent()) {
                m_arrOnWire.push_back(unsent->front());
                unsent->pop_front();
            }
        }
    } else {
        // At least the head goes out, however long it is.
        std::size_t bytes = m_nBytesInFlight;
        while (std::deque<SCommand>* unsent = Unsent()) {
            const std::size_t next = unsent->front().bytes;
            if (!m_arrOnWire.empty() && bytes + next > m_nMaxCommandBytes)
                break;
            bytes += next;
            m_arrOnWire.push_back(unsent->front());
            unsent->pop_front();
        }
    }
    if (m_arrOnWire.size() > first)
        SendBatch(first);
}

void CPop3Pipeline::SendBatch(std::size_t first) {
    // What the one-at-a-time calls check before they send: a text or
    // message needs its listed size, a DELE the size list. Failed commands
    // are read (as failures) in their place; they hold no room on the wire.
    std::size_t length = 0;
    for (std::size_t i = first; i < m_arrOnWire.size(); ++i) {
        SCommand& command = m_arrOnWire[i];
        // A size list still on its way is not asked for again: ReadText
        // checks the number once it is there.
        const bool listOwed = !m_pop3.m_bListRetrieved && m_bPipelining;
        std::uint32_t size = 0;
        if ((command.kind == Kind::Top || command.kind == Kind::Retr) && !listOwed &&
            !m_pop3.SizeOf(command.number, size))
            command.failed = 1;
        else if (command.kind == Kind::Dele && !listOwed && !m_pop3.m_bListRetrieved &&
                 !m_pop3.FetchSizes())
            command.failed = 1;
        else
            length += command.bytes;
    }
    if (length == 0)
        return;
    std::string text;
    text.reserve(length);
    for (std::size_t i = first; i < m_arrOnWire.size(); ++i) {
        const SCommand& command = m_arrOnWire[i];
        if (command.failed)
            continue;
        text += CommandText(command);
        if (MultiLine(command.kind))
            m_pFramer->ExpectMultiLine();
        else
            m_pFramer->ExpectLine();
    }
    const bool sent = m_pop3.m_Socket->Send(text.data(), text.size());
    for (std::size_t i = first; i < m_arrOnWire.size(); ++i) {
        SCommand& command = m_arrOnWire[i];
        if (command.failed)
            continue;
        if (sent) {
            command.sent = 1;
            m_nBytesInFlight += command.bytes;
            continue;
        }
        command.failed = 1;
        if (const char* failure = SendFailure(command.kind)) {
            m_pop3.NoteSendFailure();
            m_pop3.Report(failure);
        }
    }
    if (!sent)
        Break();
}

void CPop3Pipeline::Break(bool close) {
    m_bBroken = true;
    if (close)
        m_pFramer->Close();
    // Replies still owed never come: their reads fail.
    for (SCommand& command : m_arrOnWire) {
        if (command.sent)
            command.failed = command.lost = 1;
        command.sent = 0;
    }
    m_nBytesInFlight = 0;
}

void CPop3Pipeline::Resync() {
    if (!m_bOutOfStep)
        return;
    m_bOutOfStep = false;
    if (!m_pop3.m_Socket->IsOpen() || !m_pFramer->SkipReply(m_pop3.m_dwTimeout))
        // A wait the caller cancelled leaves the connection open, so that
        // QUIT still goes out and the deletions the server took are kept;
        // every reply still owed counts as lost.
        Break(m_pop3.m_Socket->KeepWaiting());
}

bool CPop3Pipeline::ReadyHead(Kind kind, bool report) {
    if (!HasHead() || HeadKind() != kind)
        return false;
    Resync();
    Refill();
    if (m_arrOnWire.front().failed) {
        // On a connection that is gone, the one-at-a-time client would have
        // failed to send this command at this point.
        const char* failure = SendFailure(kind);
        if (report && m_arrOnWire.front().lost && failure) {
            m_pop3.NoteSendFailure();
            m_pop3.Report(failure);
        }
        PopHead();
        return false;
    }
    return true;
}

bool CPop3Pipeline::Finish(bool result, std::size_t completedBefore) {
    const bool whole = m_pFramer->Completed() == completedBefore + 1;
    m_nBytesInFlight -= std::min<std::size_t>(m_nBytesInFlight, m_arrOnWire.front().bytes);
    PopHead();
    if (!whole) {
        // Skipped before the next read, not now: the caller may first want
        // to change how the wait goes (a cancelled check waits on).
        if (m_pop3.m_Socket->IsOpen())
            m_bOutOfStep = true;
        else
            Break();
        return false;
    }
    // With pipelining the window is topped up at once; without it the next
    // command goes out only when its reply is asked for, so that what
    // processing asks for in between goes first.
    if (m_bPipelining)
        Refill();
    return result;
}

bool CPop3Pipeline::ReadStat(std::int32_t& count, std::int32_t& size) {
    if (!ReadyHead(Kind::Stat))
        return false;
    // Taken after ReadyHead, which may skip the rest of an earlier reply, and in a statement of
    // its own: the order in which the arguments of Finish are evaluated is not fixed, so a count
    // taken there could already include this reply.
    const std::size_t before = m_pFramer->Completed();
    return Finish(m_pop3.ReadStatReply(count, size), before);
}

bool CPop3Pipeline::ReadSizeStat() {
    if (!ReadyHead(Kind::SizeStat))
        return false;
    const std::size_t before = m_pFramer->Completed();
    std::int32_t count = 0;
    std::int32_t total = 0;
    const bool read = m_pop3.ReadStatReply(count, total);
    // Set before Finish sends the next commands, which look at it.
    m_pop3.m_bStatRetrieved = read && m_pFramer->Completed() == before + 1;
    return Finish(read, before);
}

bool CPop3Pipeline::ReadList() {
    if (!ReadyHead(Kind::List))
        return false;
    if (!m_pop3.m_bStatRetrieved) {
        // The one-at-a-time client sends LIST only after its STAT: the reply
        // is read and the list stays missing.
        Discard();
        return false;
    }
    const std::size_t before = m_pFramer->Completed();
    const bool read = m_pop3.ReadSizeList(m_pop3.m_nMessages);
    // Set before Finish sends the next commands: a TOP sent then must find
    // the list there, or it would ask for the list again.
    m_pop3.m_bListRetrieved = read && m_pFramer->Completed() == before + 1;
    return Finish(read, before) && m_pop3.m_bListRetrieved;
}

bool CPop3Pipeline::ReadText(CRawMessage& message) {
    if (!HasHead())
        return false;
    const Kind kind = HeadKind();
    if ((kind != Kind::Top && kind != Kind::Retr) || !ReadyHead(kind))
        return false;
    std::uint32_t size = 0;
    if (!m_pop3.m_bListRetrieved || !m_pop3.SizeOf(m_arrOnWire.front().number, size)) {
        // Sent before the size list told that the number is not listed.
        Discard();
        return false;
    }
    const std::size_t before = m_pFramer->Completed();
    return Finish(m_pop3.ReadMessageText(message, size, kind == Kind::Retr), before);
}

bool CPop3Pipeline::ReadDele() {
    if (!ReadyHead(Kind::Dele))
        return false;
    const std::size_t before = m_pFramer->Completed();
    return Finish(m_pop3.ReadStatusLine(), before);
}

bool CPop3Pipeline::ReadUids(std::int32_t count, CUidList& ids) {
    ids.Clear();
    if (!ReadyHead(Kind::Uidl))
        return false;
    const std::size_t before = m_pFramer->Completed();
    const std::size_t expected =
        std::min(static_cast<std::size_t>(count > 0 ? count : 0) * kBytesPerUid + 100, kMaxListing);
    std::string& reply = m_pop3.m_strReply;
    const std::size_t limit =
        std::min(static_cast<std::size_t>(count > 0 ? count : 0) * kMaxBytesPerUid + kDiscardSize,
                 kMaxListing);
    if (!Finish(m_pop3.ReadUntil(reply, expected, kMultiLineEnd, kUidGrowth, limit), before))
        return false;
    // One pass: each id moves to the front of the reply's own buffer, which
    // then becomes the list, so the ids take no memory beside the reply.
    const std::size_t statusEnd = reply.find('\n');
    std::size_t pos = statusEnd == std::string::npos ? reply.size() : statusEnd + 1;
    std::vector<std::uint32_t> ends;
    std::size_t used = 0;
    int number = 0;
    while (pos < reply.size()) {
        std::size_t end = reply.find(kLineEnd, pos);
        if (end == std::string::npos)
            end = reply.size();
        std::size_t idStart = 0;
        if (++number > count || !ParseUidLine(reply, pos, end, number, idStart)) {
            std::string().swap(reply);
            return false;
        }
        std::memmove(reply.data() + used, reply.data() + idStart, end - idStart);
        used += end - idStart;
        ends.push_back(static_cast<std::uint32_t>(used));
        pos = end + kLineEnd.size();
    }
    if (number != count) {
        std::string().swap(reply);
        return false;
    }
    ids.Adopt(std::move(reply), used, std::move(ends));
    reply.clear();
    if (!ids.AllDifferent()) {
        ids.Clear();
        return false;
    }
    return true;
}

bool CPop3Pipeline::ReadQuit() {
    // False here means either that QUIT is not the head or that it failed; both fall back to the
    // connection's own Quit.
    if (!ReadyHead(Kind::Quit, false)) {
        m_pop3.Quit();
        return false;
    }
    const std::size_t before = m_pFramer->Completed();
    const bool result = Finish(m_pop3.ReadStatusLine(), before);
    // As Quit: the session is over and the connection closed, whatever the reply.
    m_pop3.m_bSessionOpen = m_pop3.m_bListRetrieved = m_pop3.m_bStatRetrieved = false;
    // Closes through the framer but leaves it in place, as the destructor still has to take it
    // out.
    m_pop3.m_Socket->Close();
    return result;
}

void CPop3Pipeline::Discard() {
    if (!HasHead())
        return;
    const Kind kind = HeadKind();
    if (!ReadyHead(kind, false))
        return;
    const std::size_t before = m_pFramer->Completed();
    const bool multiLine = MultiLine(kind);
    Finish(m_pop3.ReadUntil(m_pop3.m_strReply, kDiscardSize, multiLine ? kMultiLineEnd : kLineEnd,
                            kDiscardGrowth, multiLine ? kMaxListing : kMaxLine),
           before);
}
