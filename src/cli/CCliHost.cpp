/*
 * Carries the core's callbacks to standard error and turns Ctrl-C into a cancel request. Messages
 * and file errors clear the progress line before they print, while status texts go to the display
 * that SetProgress installed. The host keeps plain pointers to that display and its state, so the
 * caller must reset them before either goes away.
 */
#include "CCliHost.h"

#include "CCliProgress.h"
#include "services/CWatcherState.h"

#include <csignal>
#include <cstdio>

namespace {
// A signal handler may safely write this type, and volatile makes UserCancelled read it afresh.
// Nothing here sets it back to 0, so a cancel holds until the process ends.
volatile std::sig_atomic_t g_bInterrupted = 0;

void OnInterrupt(int) {
    g_bInterrupted = 1;
}

// The tooltip arrives as "Tarnwick: " and the status text; a terminal line
// needs only the text.
std::string WithoutPrefix(const std::string& text) {
    static const std::string prefix = "Tarnwick: ";
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}
} // namespace

void CCliHost::CatchInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    // SA_RESETHAND restores the default action once the handler is entered, which is why a second
    // SIGINT kills the process.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void CCliHost::ShowMessage(const std::string& text, Icon) {
    ++m_nMessages;
    if (m_pProgress)
        m_pProgress->Clear();
    // A message box may hold several lines; an error on a terminal takes one.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "tarnwick-cli: %s\n", line.c_str());
}

void CCliHost::ShowFileError(const std::string& path, const std::string& reason) {
    ++m_nFileErrors;
    if (m_pProgress)
        m_pProgress->Clear();
    std::fprintf(stderr, "tarnwick-cli: %s: %s\n", path.c_str(), reason.c_str());
}

void CCliHost::ShowStatusTip(const std::string& text) {
    if (m_pProgress && m_pState)
        m_pProgress->Status(WithoutPrefix(text), m_pState->m_nMessageNumber,
                            m_pState->m_nMailboxCount);
    // Runs with or without a progress display, so a quiet check still reaches its checkpoints.
    if (m_onCheckpoint)
        m_onCheckpoint();
}

void CCliHost::LetUserAct() {
    if (m_onCheckpoint)
        m_onCheckpoint();
}

bool CCliHost::UserCancelled() const {
    return g_bInterrupted != 0;
}
