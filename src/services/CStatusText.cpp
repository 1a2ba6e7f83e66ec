/*
 * Builds the status, check-stage and summary texts and passes the first two to the host. The
 * setters read m_bProgressShown at each call, so a stage set while the progress window is not
 * shown is dropped, not kept for later.
 */
#include "CStatusText.h"

#include <cstdint>

#include "../records/CAccountList.h"
#include "../records/CMessageInfo.h"
#include "CWatcherHost.h"
#include "CWatcherState.h"

void CStatusText::SetStatusText(const std::string& text) {
    m_host.ShowStatusTip("Tarnwick: " + text);
    // The progress window shows the bare text, and only while the check has it up.
    if (m_state.m_bProgressShown)
        m_host.ShowStatusLine(text);
}

void CStatusText::SetCheckStage(const std::string& mailbox, const std::string& stage) {
    if (m_state.m_bProgressShown)
        m_host.ShowStatusLine(CheckStageText(mailbox, stage));
}

void CStatusText::SetHeadersStage(const std::string& mailbox, int number, int count) {
    if (m_state.m_bProgressShown)
        m_host.ShowStatusLine(CheckStageText(mailbox, HeadersStage(number, count)));
}

std::string CStatusText::CheckStageText(const std::string& mailbox, const std::string& stage) {
    return "Checking for mail at " + mailbox + "\n" + stage;
}

std::string CStatusText::HeadersStage(int number, int count) {
    return "Reading headers " + std::to_string(number) + " of " + std::to_string(count);
}

std::string CStatusText::SummaryText(const CAccountList& accounts) const {
    int messages = 0;
    // 64 bits: many large messages can add up beyond 2 GB.
    std::int64_t bytes = 0;
    // A failed dial counts as one error of its own, on top of the mailboxes: with m_bGeneralError
    // set and two accounts in error the text says 3.
    int errors = m_state.m_bGeneralError ? 1 : 0;
    for (int i = 0; i < accounts.Count(); ++i) {
        const CPopAccounts* account = accounts.AccountAt(i);
        messages += account->MessageCount();
        for (int m = 0; m < account->MessageCount(); ++m)
            bytes += account->MessageAt(m)->m_nSize;
        if (account->m_bError != 0)
            ++errors;
    }
    // The division rounds down, so 2047 bytes show as 1 KB and 1023 bytes as 0 KB.
    return std::to_string(messages) + " Message(s),Total size: " + std::to_string(bytes / 1024) +
           " KB, " + std::to_string(errors) + " Server error(s)";
}
