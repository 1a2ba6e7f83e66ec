#include "CPipelinedPass.h"

#include <algorithm>

#include "CMessageProcessor.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CSettings.h"
#include "services/CStatusText.h"
#include "services/CWatcherHost.h"
#include "services/CWatcherState.h"

namespace {
const char* const kFewerListed =
    "The POP3 server listed fewer messages than its STAT reply counted";
// "TOP n 0" CR LF with a one-digit number: the shortest command a window
// carries many of.
constexpr std::size_t kShortestTop = 9;
// One command at a time, only the head goes out: a few TOPs waiting do.
constexpr std::size_t kOneAtATimeTops = 64;
} // namespace

CPipelinedPass::CPipelinedPass(const SNeeds& needs, CMessageProcessor& processor,
                               CPop3Connection& pop3, std::size_t window, bool uids,
                               CMailboxResult& result)
    : m_state(needs.state), m_settings(needs.settings), m_host(needs.host), m_status(needs.status),
      m_processor(processor), m_pop3(pop3),
      m_pipeline(pop3, window > 0, window > 0 ? window : CPop3Pipeline::kMaxCommandBytes),
      m_bUids(uids),
      // As many TOPs wait as the window could carry at once, so that the
      // queue never holds back what the window would send; a count the
      // server claims never sets the memory the queue takes.
      m_nMaxTops(window > 0 ? std::max<std::size_t>(window / kShortestTop, 1) : kOneAtATimeTops),
      m_result(result) {}

CPipelinedPass::~CPipelinedPass() {
    m_processor.SetFollowUps(nullptr);
}

CPipelinedPass::Result CPipelinedPass::Run(CPopAccounts& account) {
    CWatcherState& state = m_state;
    using Kind = CPop3Pipeline::Kind;
    const bool window = m_pipeline.Pipelining();
    // The check's STAT, the ids, and the STAT and LIST of the size list: one
    // round trip with a window. One at a time, the size list is asked for
    // when the first message needs it.
    m_pipeline.Queue(Kind::Stat);
    if (m_bUids)
        m_pipeline.Queue(Kind::Uidl);
    if (window) {
        m_pipeline.Queue(Kind::SizeStat);
        m_pipeline.Queue(Kind::List);
    }
    // The records' index is made while the server works on the listings.
    m_pipeline.Send();
    m_processor.BeginMailbox(account);
    if (!m_pipeline.ReadStat(m_result.nCount, m_result.nBytes)) {
        Drain(true);
        m_processor.EndMailbox();
        return Result::StatFailed;
    }
    // The host shows the count while the messages are read.
    state.m_nMailboxCount = m_result.nCount;
    if (m_result.nCount <= 0) {
        Drain(true);
        m_processor.EndMailbox();
        return Result::Complete;
    }
    // When no record holds an id, the ids cannot spare a header: the TOPs
    // go out now, with the ids and the size list still on their way.
    bool topsQueued = false;
    if (!m_bUids || !AnyRecordHoldsUids(account)) {
        m_nLastTop = m_result.nCount;
        QueueTops();
        topsQueued = true;
    }
    CUidList uids;
    if (m_bUids)
        m_pipeline.ReadUids(m_result.nCount, uids);
    // A size list that did not come leaves the headers to fail one by one.
    if (window && m_pipeline.ReadSizeStat())
        m_pipeline.ReadList();
    return ReadMessages(account, uids, topsQueued) ? Result::Complete : Result::Incomplete;
}

void CPipelinedPass::QueueTops() {
    // A bounded number at a time: a count the server claims never sets the
    // memory the queue takes; the window decides how many are on the wire.
    while (m_nNextTop <= m_nLastTop && m_pipeline.Queued(CPop3Pipeline::Kind::Top) < m_nMaxTops) {
        const int number = m_nNextTop++;
        const bool known = number <= static_cast<int>(m_arrKnownAs.size()) &&
                           m_arrKnownAs[static_cast<std::size_t>(number) - 1] >= 0;
        if (!known)
            m_pipeline.Queue(CPop3Pipeline::Kind::Top, number);
    }
}

bool CPipelinedPass::AnyRecordHoldsUids(const CPopAccounts& account) {
    for (int i = 0; i < account.MessageCount(); ++i) {
        if (!account.MessageAt(i)->GetUidList().empty())
            return true;
    }
    return false;
}

bool CPipelinedPass::ReadMessages(CPopAccounts& account, const CUidList& uids, bool topsQueued) {
    CWatcherState& state = m_state;
    CWatcherHost& host = m_host;
    const bool progress = m_settings.Progress != 0;
    const std::string status = "Reading headers from " + account.GetAccountName();
    bool complete = true;

    m_processor.SetFollowUps(this);
    const int count = m_result.nCount;
    // The server's own listings, not its count, bound what is set up here:
    // the size list when it is there, else the ids (as many as the count
    // when they are used at all). Without either, the TOP queue is bounded
    // by itself, and the failures in a row end the loop.
    int listed = count;
    if (m_pop3.HasSizeList())
        listed = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(count), m_pop3.Sizes().size()));
    else if (m_pipeline.Pipelining())
        listed = std::min(count, kMaxFailuresInARow);
    // The record each message is known as by its id, -1 for those whose
    // header is needed. Ids are unique, so what a message adds to the index
    // during the loop never names another message.
    if (!uids.empty() && !topsQueued) {
        const int known = std::min(listed, static_cast<int>(uids.size()));
        m_arrKnownAs.assign(static_cast<std::size_t>(known), -1);
        for (int number = 1; number <= known; ++number)
            m_arrKnownAs[number - 1] = m_processor.FindUid(uids[number - 1]);
    }
    if (!topsQueued)
        m_nNextTop = 1;
    m_nLastTop = listed;
    CRawMessage header;
    m_nFailuresInARow = 0;
    for (int number = 1; number <= count; ++number) {
        if (!MayRead(number)) {
            complete = false;
            break;
        }
        state.m_nMessageNumber = number;
        m_status.SetStatusText(status);
        m_status.SetCheckStage(account.GetAccountName(), CStatusText::HeadersStage(number, count));
        const std::string_view uid = uids.empty() ? std::string_view() : uids[number - 1];
        std::uint32_t size = 0;
        bool read = false;
        const int known = number <= static_cast<int>(m_arrKnownAs.size())
                              ? m_arrKnownAs[static_cast<std::size_t>(number) - 1]
                              : -1;
        if (known >= 0) {
            // One at a time, the size list may still have to be asked for;
            // with commands on their way it cannot be.
            read =
                (m_pop3.HasSizeList() || !m_pipeline.Pipelining()) && m_pop3.SizeOf(number, size);
            if (read)
                m_processor.ProcessKnownUid(account, known, size, number, uid);
        } else {
            QueueTops();
            ReadFollowUpsBeforeTop();
            read = m_pipeline.HasHead() && m_pipeline.HeadNumber() == number &&
                   m_pipeline.ReadText(header) && m_pop3.SizeOf(number, size);
            if (read)
                m_result.nNew += m_processor.ProcessMessage(account, header, size, number, uid);
        }
        if (!read && Cancelled()) {
            // A wait the user cancelled is no server error.
            complete = false;
            break;
        }
        if (!read) {
            Failed();
            complete = false;
        } else if (!Processed()) {
            // A download or deletion read since ran past its bound.
            complete = false;
            break;
        }
        if (progress) {
            host.LetUserAct();
            if (host.UserCancelled()) {
                complete = false;
                break;
            }
        }
    }
    state.m_nMessageNumber = 0;
    Drain(true);
    // A reply read while draining (a download of the last messages) that ran
    // past its bound ended the session: what it cut short was not met.
    if (m_pop3.ReplyWasTooLong())
        complete = false;
    m_processor.SetFollowUps(nullptr);
    m_processor.EndMailbox(&account, complete);
    return complete;
}

bool CPipelinedPass::MayRead(int number) {
    CWatcherState& state = m_state;
    if (m_pop3.HasSizeList() && number > static_cast<int>(m_pop3.Sizes().size())) {
        m_result.nCount = state.m_nMailboxCount = static_cast<std::int32_t>(m_pop3.Sizes().size());
        state.m_strLastMailError = kFewerListed;
        m_result.Fail(state.m_strLastMailError);
        return false;
    }
    return m_pop3.IsSessionOpen() && m_nFailuresInARow < kMaxFailuresInARow;
}

bool CPipelinedPass::Processed() {
    m_nFailuresInARow = 0;
    if (!m_pop3.ReplyWasTooLong())
        return true;
    m_result.Fail(m_state.m_strLastMailError);
    return false;
}

void CPipelinedPass::Failed() {
    ++m_nFailuresInARow;
    m_result.Fail(m_state.m_strLastMailError);
}

bool CPipelinedPass::Cancelled() const {
    return m_settings.Progress && m_host.UserCancelled();
}

void CPipelinedPass::ReadFollowUpsBeforeTop() {
    while (m_pipeline.HasHead() && m_pipeline.HeadKind() != CPop3Pipeline::Kind::Top)
        ReadFollowUp();
}

void CPipelinedPass::ReadFollowUp() {
    using Kind = CPop3Pipeline::Kind;
    const Kind kind = m_pipeline.HeadKind();
    if ((kind != Kind::Dele && kind != Kind::Retr) || m_arrAwaited.empty()) {
        m_pipeline.Discard();
        return;
    }
    SAwaited awaited = std::move(m_arrAwaited.front());
    m_arrAwaited.pop_front();
    if (kind == Kind::Dele) {
        const bool deleted = m_pipeline.ReadDele();
        awaited.effect->run = [done = std::move(awaited.deleteDone), deleted] { done(deleted); };
    } else {
        auto message = std::make_shared<CRawMessage>();
        m_pop3.SetMessageTextLimit(awaited.limit);
        const bool fetched = m_pipeline.ReadText(*message);
        m_pop3.SetMessageTextLimit(0);
        awaited.effect->run = [done = std::move(awaited.retrieveDone), fetched, message] {
            done(fetched, *message);
        };
    }
    awaited.effect->ready = true;
    Flush();
}

void CPipelinedPass::Drain(bool quit) {
    // Replies nobody asked for (TOP, STAT, LIST, UIDL) are read and dropped
    // without a text; deletions and downloads are carried out to the end.
    // QUIT goes out with the last of them when the server pipelines. After a
    // cancel the waits end at once: what has not come counts as failed.
    using Kind = CPop3Pipeline::Kind;
    m_pipeline.DropUnsent();
    if (quit && m_pipeline.Pipelining())
        m_pipeline.Queue(Kind::Quit, 0, true);
    while (m_pipeline.HasHead()) {
        const Kind kind = m_pipeline.HeadKind();
        if (kind == Kind::Dele || kind == Kind::Retr)
            ReadFollowUp();
        else if (kind == Kind::Quit)
            m_pipeline.ReadQuit();
        else
            m_pipeline.Discard();
    }
    Flush();
}

void CPipelinedPass::Delete(int number, DeleteDone done) {
    auto effect = std::make_shared<SEffect>();
    m_arrEffects.push_back(effect);
    m_arrAwaited.push_back({std::move(done), nullptr, 0, effect});
    m_pipeline.Queue(CPop3Pipeline::Kind::Dele, number, true);
}

void CPipelinedPass::Retrieve(int number, std::uint64_t limit, RetrieveDone done) {
    auto effect = std::make_shared<SEffect>();
    m_arrEffects.push_back(effect);
    m_arrAwaited.push_back({nullptr, std::move(done), limit, effect});
    m_pipeline.Queue(CPop3Pipeline::Kind::Retr, number, true);
}

void CPipelinedPass::InOrder(std::function<void()> effect) {
    if (m_bFlushing || m_arrEffects.empty()) {
        effect();
        return;
    }
    auto entry = std::make_shared<SEffect>();
    entry->ready = true;
    entry->run = std::move(effect);
    m_arrEffects.push_back(std::move(entry));
}

void CPipelinedPass::Flush() {
    while (!m_arrEffects.empty() && m_arrEffects.front()->ready) {
        const std::shared_ptr<SEffect> effect = std::move(m_arrEffects.front());
        m_arrEffects.pop_front();
        m_bFlushing = true;
        effect->run();
        m_bFlushing = false;
    }
}
