#include "CPipelinedPass.h"

#include <algorithm>

#include "CMailWatcher.h"
#include "CMessageProcessor.h"
#include "CPassBounds.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CWatcherHost.h"

CPipelinedPass::CPipelinedPass(CMailWatcher& watcher, CMessageProcessor& processor,
                               CPop3Connection& pop3, bool pipelining, bool uids,
                               std::function<bool()> waitHook)
    : m_watcher(watcher), m_processor(processor), m_pop3(pop3), m_pipeline(pop3, pipelining),
      m_bUids(uids), m_waitHook(std::move(waitHook)) {}

CPipelinedPass::~CPipelinedPass() {
    m_processor.SetFollowUps(nullptr);
}

CPipelinedPass::Result CPipelinedPass::Run(CPopAccounts& account) {
    CWatcherState& state = m_watcher.State();
    using Kind = CPop3Pipeline::Kind;
    // The check's STAT, the ids, and the STAT and LIST of the size list: one
    // round trip when the server pipelines.
    m_pipeline.Queue(Kind::Stat);
    if (m_bUids)
        m_pipeline.Queue(Kind::Uidl);
    m_pipeline.Queue(Kind::SizeStat);
    m_pipeline.Queue(Kind::List);
    if (!m_pipeline.ReadStat(state.m_nMailboxCount, state.m_nMailboxBytes)) {
        Drain(true);
        return Result::StatFailed;
    }
    if (state.m_nMailboxCount <= 0) {
        Drain(true);
        return Result::Complete;
    }
    // When no record holds an id, the ids cannot spare a header: the TOPs
    // go out now, with the ids and the size list still on their way.
    bool topsQueued = false;
    if (!m_bUids || !AnyRecordHoldsUids(account)) {
        m_nLastTop = state.m_nMailboxCount;
        QueueTops();
        topsQueued = true;
    }
    std::vector<std::string> uids;
    if (m_bUids)
        m_pipeline.ReadUids(state.m_nMailboxCount, uids);
    if (!m_pipeline.ReadSizeStat() || !m_pipeline.ReadList()) {
        Drain(false);
        return Result::NoSizeList;
    }
    return ReadMessages(account, uids, topsQueued) ? Result::Complete : Result::Incomplete;
}

void CPipelinedPass::QueueTops() {
    // A bounded number at a time: a count the server claims never sets the
    // memory the queue takes; the window decides how many are on the wire.
    while (m_nNextTop <= m_nLastTop && m_pipeline.Queued() < kMaxQueued) {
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

bool CPipelinedPass::ReadMessages(CPopAccounts& account, const std::vector<std::string>& uids,
                                  bool topsQueued) {
    CWatcherState& state = m_watcher.State();
    CWatcherHost& host = m_watcher.Host();
    const bool progress = m_watcher.Settings().Progress != 0;
    const std::string status = "Reading headers from " + account.GetAccountName();
    const std::string none;
    bool complete = true;

    m_processor.BeginMailbox(account);
    m_processor.SetFollowUps(this);
    const int count = state.m_nMailboxCount;
    // The server's size list, not its count, bounds what is set up here.
    const int listed = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(count), m_pop3.Sizes().size()));
    // The record each message is known as by its id, -1 for those whose
    // header is needed. Ids are unique, so what a message adds to the index
    // during the loop never names another message.
    if (!uids.empty() && !topsQueued) {
        m_arrKnownAs.assign(static_cast<std::size_t>(listed), -1);
        for (int number = 1; number <= listed; ++number)
            m_arrKnownAs[number - 1] = m_processor.FindUid(uids[number - 1]);
    }
    if (!topsQueued)
        m_nNextTop = 1;
    m_nLastTop = listed;
    CRawMessage header;
    CPassBounds bounds(m_watcher, account);
    for (int number = 1; number <= count; ++number) {
        if (!bounds.MayRead(number)) {
            complete = false;
            break;
        }
        state.m_nMessageNumber = number;
        m_watcher.Status().SetStatusText(status);
        m_watcher.Status().SetCheckStage(account.GetAccountName(),
                                         CStatusText::HeadersStage(number, count));
        const std::string& uid = uids.empty() ? none : uids[number - 1];
        std::uint32_t size = 0;
        bool read = false;
        const int known = number <= static_cast<int>(m_arrKnownAs.size())
                              ? m_arrKnownAs[static_cast<std::size_t>(number) - 1]
                              : -1;
        if (known >= 0) {
            read = m_pop3.SizeOf(number, size);
            if (read)
                m_processor.ProcessKnownUid(account, known, size, number, uid);
        } else {
            QueueTops();
            ReadFollowUpsBeforeTop();
            read = m_pipeline.HasHead() && m_pipeline.HeadNumber() == number &&
                   m_pipeline.ReadText(header) && m_pop3.SizeOf(number, size);
            if (read)
                m_processor.ProcessMessage(account, header, size, number, uid);
        }
        if (!read && Cancelled()) {
            // A wait the user cancelled is no server error.
            complete = false;
            break;
        }
        if (!read) {
            bounds.Failed();
            complete = false;
        } else if (!bounds.Processed()) {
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
    m_processor.SetFollowUps(nullptr);
    m_processor.EndMailbox(&account, complete);
    return complete;
}

bool CPipelinedPass::Cancelled() const {
    return m_watcher.Settings().Progress && m_watcher.Host().UserCancelled();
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
    // QUIT goes out with the last of them when the server pipelines.
    using Kind = CPop3Pipeline::Kind;
    const bool cancelled = Cancelled();
    if (cancelled) {
        CWatcherHost& host = m_watcher.Host();
        m_pop3.SetWaitHook([&host] {
            host.LetUserAct();
            return true;
        });
    }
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
    if (cancelled)
        m_pop3.SetWaitHook(m_waitHook);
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
