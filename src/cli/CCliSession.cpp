#include "CCliSession.h"

#include "check/CLoginSecret.h"
#include "qtprofile/CQtAccessTokens.h"

#include <cstdio>
#include <unistd.h>

#include "CCliCommand.h"
#include "CCliText.h"
#include "CCommandLine.h"
#include "check/CCertificateTrust.h"
#include "check/CMailWatcher.h"
#include "qtprofile/CQtProfileStore.h"
#include "records/CAccountList.h"
#include "services/CNmcliDialer.h"

CCliSession::CCliSession()
    : m_pProfile(std::make_unique<CQtProfileStore>()), m_pDialer(std::make_unique<CNmcliDialer>()),
      m_pWatcher(std::make_unique<CMailWatcher>(m_host, *m_pProfile, *m_pDialer, m_clock)),
      m_pTokens(std::make_unique<CQtAccessTokens>(*m_pProfile)) {
    // Mailboxes that sign in with a provider get their tokens refreshed.
    m_pWatcher->LoginSecret().SetAccessTokens(m_pTokens.get());
    // Said when it happens; the command then ends with EXIT_BAD.
    m_pProfile->SetWriteFailureListener([](const std::string& file, const std::string& cause) {
        Fail("cannot write the settings to " + file + ": " + cause);
    });
}

bool CCliSession::ProfileWriteFailed() const {
    return m_bWrites && m_pProfile->WriteFailed();
}

CCliSession::~CCliSession() {
    // The command has saved what it changed; the records need no freeing.
    m_pWatcher->LeaveRecordsAtExit();
}

int CCliSession::Fail(const std::string& text) {
    std::fprintf(stderr, "tarnwick-cli: %s\n", text.c_str());
    // The fixed result lets a command end with "return Fail(...)".
    return EXIT_BAD;
}

void CCliSession::SuggestTrust(int index) {
    const CPopAccounts* account = m_pWatcher->AccountAt(index);
    if (!account)
        return;
    const CTlsOutcome* refused =
        m_pWatcher->CertificateTrust().Refused(account->GetServer(), account->m_nPort);
    if (!refused)
        return;
    std::fprintf(stderr,
                 "tarnwick-cli: if that is your server's certificate, trust it with: "
                 "tarnwick-cli account set %s --trust-fingerprint %s\n",
                 MailboxArgument(index).c_str(), refused->m_certificate.m_strFingerprint.c_str());
}

std::string CCliSession::MailboxArgument(int index) {
    const std::string& name = m_pWatcher->AccountAt(index)->GetAccountName();
    // The name finds the mailbox only when no other one has it; one that
    // starts with '-' would be read as an option, and a control character
    // cannot be shown on the terminal as it is.
    int matches = 0;
    for (int i = 0; i < m_pWatcher->AccountCount(); ++i)
        if (m_pWatcher->AccountAt(i)->GetAccountName() == name)
            ++matches;
    if (matches != 1 || name.empty() || name[0] == '-' || CCliText::HasControl(name) ||
        CCliText::ForTerminal(name) != name)
        return "'#" + std::to_string(index) + "'";
    return CCliText::ShellQuote(name);
}

void CCliSession::PrintMailText(const std::string& text) {
    const std::string shown = ::isatty(STDOUT_FILENO) ? CCliText::ForTerminal(text) : text;
    // Written by length, so a NUL byte in the mail does not end the output early.
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

bool CCliSession::Open(bool writes) {
    m_bWrites = writes;
    std::string error;
    if (writes && !m_lock.TryLock(error)) {
        Fail(error);
        return false;
    }
    // The core has already said which file failed and why. A command that
    // only reads goes on with what could be read (and ends with status 2);
    // one that writes stops before it changes anything.
    const CMailWatcher::StartUpResult result = m_pWatcher->StartUp();
    if (result != CMailWatcher::StartUpResult::Stopped)
        m_pWatcher->SettleSecretStore(writes && result == CMailWatcher::StartUpResult::Ready);
    if (result == CMailWatcher::StartUpResult::FilesReported && !writes) {
        m_bFilesReported = true;
        return true;
    }
    if (result == CMailWatcher::StartUpResult::FilesReported) {
        // A damaged file is saved as the tray program's next save would save
        // it, so that the command can go on; a file that could not be read
        // at all is never written over.
        std::vector<std::string> movedAside;
        if (!m_pWatcher->SaveDamagedFiles(movedAside))
            return false;
        for (const std::string& path : movedAside)
            std::fprintf(stderr,
                         "tarnwick-cli: the damaged file %s was moved aside as %s.damaged, and "
                         "what could be read of it was written in its place\n",
                         path.c_str(), path.c_str());
        return true;
    }
    return result == CMailWatcher::StartUpResult::Ready;
}

bool CCliSession::SaveMailData() {
    return m_pWatcher->SaveMailData();
}

bool CCliSession::SaveFilters() {
    return m_pWatcher->SaveFilters();
}

void CCliSession::SaveSettings() {
    m_pWatcher->SaveSettings();
}

int CCliSession::FindAccount(const std::string& name) {
    const CAccountList& accounts = m_pWatcher->Accounts();
    int found = -1;
    int matches = 0;
    // The loop goes through the whole list even after a match, so that a second mailbox of the
    // same name is noticed.
    for (int i = 0; i < accounts.Count(); ++i) {
        if (accounts.AccountAt(i)->GetAccountName() == name) {
            found = i;
            ++matches;
        }
    }
    if (matches == 1)
        return found;
    if (matches > 1) {
        Fail("mailbox name '" + name + "' is ambiguous: " + std::to_string(matches) +
             " mailboxes have it; give #INDEX instead (see account list)");
        return -1;
    }
    // Names were tried first, so a mailbox really called "#2" wins over index 2. With 3 accounts
    // the accepted indexes are 0 to 2; with none the range is empty.
    if (name.size() > 1 && name[0] == '#') {
        std::int64_t index = 0;
        if (CCliText::ParseInt(name.substr(1), 0, accounts.Count() - 1, index))
            return static_cast<int>(index);
    }
    Fail("no mailbox named '" + name + "'");
    return -1;
}

CMessageInfo* CCliSession::FindRecord(const CCommandLine& args, int* accountIndex,
                                      int* recordIndex) {
    if (!args.Has("mailbox") || !args.Has("index")) {
        Fail("--mailbox and --index are both needed");
        return nullptr;
    }
    const int account = FindAccount(args.Value("mailbox"));
    if (account < 0)
        return nullptr;
    CPopAccounts& mailbox = *m_pWatcher->AccountAt(account);
    std::int64_t index = 0;
    if (!CCliText::ParseInt(args.Value("index"), 0, mailbox.MessageCount() - 1, index)) {
        Fail("mailbox " + mailbox.GetAccountName() + " has no message " + args.Value("index") +
             " (it holds " + std::to_string(mailbox.MessageCount()) + ")");
        return nullptr;
    }
    // The indexes are stored only after both lookups have succeeded, so a failed call leaves the
    // caller's variables as they were.
    if (accountIndex)
        *accountIndex = account;
    if (recordIndex)
        *recordIndex = static_cast<int>(index);
    return mailbox.MessageAt(static_cast<int>(index));
}
