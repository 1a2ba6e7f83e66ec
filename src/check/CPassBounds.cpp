/*
 * Keeps one mailbox's message loop within bounds: MayRead is asked before each message, and
 * Processed or Failed then reports the outcome. Failures are counted here and in the watcher's
 * shared state; a processed message resets only the count in a row.
 */
#include "CPassBounds.h"

#include "CMailWatcher.h"
#include "pop3/CPop3Connection.h"

namespace {
const char* const kFewerListed =
    "The POP3 server listed fewer messages than its STAT reply counted";
} // namespace

bool CPassBounds::MayRead(int number) {
    CWatcherState& state = m_watcher.State();
    CPop3Connection& pop3 = m_watcher.Pop3();
    // With 10 messages counted but 7 listed, number 8 cuts the count to 7.
    if (pop3.HasSizeList() && number > static_cast<int>(pop3.Sizes().size())) {
        state.m_nMailboxCount = static_cast<std::int32_t>(pop3.Sizes().size());
        state.m_strLastMailError = kFewerListed;
        ++state.m_nMailboxErrors;
        m_watcher.MarkMailboxFailed(m_account);
        return false;
    }
    return pop3.IsSessionOpen() && m_nFailuresInARow < kMaxFailuresInARow;
}

bool CPassBounds::Processed() {
    m_nFailuresInARow = 0;
    if (!m_watcher.Pop3().ReplyWasTooLong())
        return true;
    ++m_watcher.State().m_nMailboxErrors;
    m_watcher.MarkMailboxFailed(m_account);
    return false;
}

void CPassBounds::Failed() {
    ++m_nFailuresInARow;
    ++m_watcher.State().m_nMailboxErrors;
    m_watcher.MarkMailboxFailed(m_account);
}
