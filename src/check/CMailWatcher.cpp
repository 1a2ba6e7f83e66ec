#include "CMailWatcher.h"

#include "CCertificateTrust.h"
#include "CCheckCycle.h"
#include "CLoginSecret.h"
#include "CMessageProcessor.h"
#include "filter/CFilterEngine.h"
#include "filter/CFilterFiles.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "records/CSafeFile.h"
#include "records/CSecretStore.h"
#include "records/CSecureWipe.h"
#include "services/CDataFolder.h"
#include "services/CMailboxSignIn.h"
#include "services/CProfileStore.h"
#include "services/CWatcherHost.h"
#include "text/CReadableText.h"

#include <memory>
#include <new>
#include <vector>

namespace {
// Passes every message on to the host and counts the file errors among them,
// so that a load can tell its caller that something was reported.
class CReportCountingSink : public CMessageSink {
public:
    explicit CReportCountingSink(CMessageSink& target) : m_target(target) {}
    void ShowMessage(const std::string& text, Icon icon) override {
        m_target.ShowMessage(text, icon);
    }
    void ShowFileError(const std::string& path, const std::string& reason) override {
        // Only file errors are counted, so a plain message shown during a load does not make that
        // load fail.
        ++m_nFileErrors;
        m_target.ShowFileError(path, reason);
    }
    int m_nFileErrors = 0;

private:
    CMessageSink& m_target;
};

// What a program about to end leaves to the operating system. Kept
// reachable from here (the list itself is never freed either), so that a
// leak checker tells it from memory that was lost.
struct SLeftAtExit {
    std::vector<std::unique_ptr<CAccountList>> arrAccounts;
    std::vector<std::unique_ptr<CMessageProcessor>> arrProcessors;
};
SLeftAtExit& LeftAtExit() {
    static SLeftAtExit* left = new SLeftAtExit;
    return *left;
}
} // namespace

CMailWatcher::CMailWatcher(CWatcherHost& host, CProfileStore& profile, CDialer& dialer,
                           CClock& clock)
    : m_host(host), m_profile(profile), m_clock(clock),
      m_pAccounts(std::make_unique<CAccountList>()),
      m_pEngine(std::make_unique<CFilterEngine>(m_settings)),
      m_Pop3(std::make_unique<CPop3Connection>()),
      m_nCommandWindow(CPop3Pipeline::kMaxCommandBytes), m_status(m_state, host),
      m_notifier(m_state, m_settings, host),
      m_scheduler(m_state, m_settings, clock, m_status, m_notifier),
      m_dialRules(m_state, m_settings, dialer, clock, m_status, m_notifier), m_activityLog(clock),
      m_pProcessor(std::make_unique<CMessageProcessor>(*this)),
      m_pCycle(std::make_unique<CCheckCycle>(*this, *m_pProcessor)),
      m_pTrust(std::make_unique<CCertificateTrust>(profile)),
      m_pLoginSecret(std::make_unique<CLoginSecret>(profile)) {
    // Passwords pass through this process's memory during every login.
    CSecureWipe::KeepOutOfCoreDumps();
    // The user reads the client's text with what it knows of the cause.
    m_Pop3->SetErrorSink([this](const std::string&) { SetLastMailError(m_Pop3->LastError()); });
    m_scheduler.SetCheckAll([this] { CheckAll(); });
    m_scheduler.SetAccountCount([this] { return AccountCount(); });
}

CMailWatcher::~CMailWatcher() {
    if (!m_bLeaveRecords)
        return;
    try {
        LeftAtExit().arrAccounts.push_back(std::move(m_pAccounts));
        LeftAtExit().arrProcessors.push_back(std::move(m_pProcessor)); // with its index
    } catch (const std::bad_alloc&) {
        // No room to note them: they are left all the same.
        static_cast<void>(m_pAccounts.release());
        static_cast<void>(m_pProcessor.release());
    }
}

// --- Start-up and shutdown ---------------------------------------------------

void CMailWatcher::LoadSettings() {
    m_settings.LoadSettings(m_profile);
    // A suspension of automatic checks never outlives a run.
    m_state.m_bSuspended = false;
}

void CMailWatcher::SaveSettings() {
    m_settings.SaveSettings(m_profile);
    m_profile.Flush();
}

bool CMailWatcher::OpenDataFolder() {
    CDataFolder folder;
    std::string error;
    // On failure UseDataFolder is not reached, so the data path keeps its earlier value, which is
    // empty at start-up.
    if (!folder.Open(error)) {
        m_host.ShowFileError(CDataFolder::FolderPath(), error);
        return false;
    }
    UseDataFolder(folder.Folder());
    if (folder.ReadableByOthers())
        m_host.ShowMessage("Other users of this computer can read the Tarnwick data folder " +
                               folder.Folder() +
                               ", which holds your mailboxes, messages and rules. To keep them "
                               "private, run: chmod 700 " +
                               folder.Folder(),
                           CMessageSink::Icon::Warning);
    return true;
}

void CMailWatcher::UseDataFolder(const std::string& folder) {
    m_strDataFolder = folder;
    // The names are appended with no separator, so the folder must end with '/': "/tmp/t/" gives a
    // file inside t, while "/tmp/t" would give one in /tmp whose name begins with t.
    m_strDataFile = folder + CDataFolder::kDataFileName;
    m_activityLog.SetLogFile(folder, CActivityLog::kLogFileName);
    m_activityLog.m_bWithSource = true;
    m_activityLog.m_bWithTime = true;
    m_activityLog.m_strSource = "Tarnwick";
}

void CMailWatcher::RemoveStaleTemporaries() {
    // A save cut short by a crash leaves its temporary file; one written to
    // within the last minute may belong to a save running right now.
    constexpr int kStaleAfterSeconds = 60;
    // The clean-up is given these names to work from: the filter files plus the data file. It
    // needs m_strDataFolder, so it has to follow UseDataFolder.
    std::vector<std::string> names = CFilterFiles::FileNames();
    names.push_back(CDataFolder::kDataFileName);
    CSafeFile::RemoveStaleTemporaries(m_strDataFolder, names, kStaleAfterSeconds);
}

std::string CMailWatcher::LogFilePath() const {
    return m_strDataFolder + CActivityLog::kLogFileName;
}

CMailWatcher::StartUpResult CMailWatcher::StartUp(const AfterSettings& afterSettings) {
    m_state.m_bCreating = true;
    LoadSettings();
    if (afterSettings && !afterSettings())
        return StartUpResult::Stopped;
    if (!OpenDataFolder())
        return StartUpResult::Stopped;
    RemoveStaleTemporaries();
    if (m_bLogInAhead)
        m_pCycle->LogInAhead(m_strDataFile);
    const bool data = LoadMailData();
    if (m_bLogInAhead)
        m_pCycle->KeepLoginAhead(*m_pAccounts);
    const bool filters = LoadFilters();
    m_dialRules.DetectMissingDialer();
    FinishStartUp();
    return data && filters ? StartUpResult::Ready : StartUpResult::FilesReported;
}

bool CMailWatcher::SaveDamagedFiles(std::vector<std::string>& movedAside) {
    movedAside.clear();
    if (m_pAccounts->HasUnreadable() || m_pEngine->Files().HasUnreadable())
        return false;
    const std::string dataFile = m_pAccounts->DamagedFile();
    const std::vector<std::string> ruleFiles = m_pEngine->Files().DamagedFiles();
    bool saved = true;
    if (!dataFile.empty()) {
        saved = SaveMailData();
        if (saved)
            movedAside.push_back(dataFile);
    }
    if (!ruleFiles.empty()) {
        const bool filters = SaveFilters();
        if (filters)
            movedAside.insert(movedAside.end(), ruleFiles.begin(), ruleFiles.end());
        saved = filters && saved;
    }
    return saved;
}

void CMailWatcher::FinishStartUp() {
    m_state.m_bChecking = false;
    m_state.m_bCreating = false;
}

bool CMailWatcher::ShutDown() {
    // Having nothing to save counts as success, so a stopped start-up does not look like a failed
    // write.
    if (m_state.m_bCreating)
        return true;
    // Comes before SaveSettings, so that any setting the host changes here is still saved.
    m_host.ApplySpamSettings();
    SaveSettings();
    // The filters are saved even when the data file could not be written. The result covers these
    // two saves only, not the settings.
    const bool data = SaveMailData();
    const bool filters = SaveFilters();
    return data && filters;
}

// --- The check -----------------------------------------------------------------

void CMailWatcher::CheckAll() {
    m_pCycle->CheckAllMailboxes();
}

void CMailWatcher::CheckAccount(int index) {
    m_pCycle->CheckAccount(index);
}

void CMailWatcher::SetLastMailError(const std::string& text) {
    m_state.m_strLastMailError = text;
}

void CMailWatcher::LogMessageEvent(const std::string& action, const std::string& mailbox,
                                   const std::string& from, const std::string& subject,
                                   const std::string& date, std::uint32_t size) {
    if (!m_settings.EnableLog)
        return;
    // The values as the e-mail list shows them, in UTF-8; a control
    // character (a line break, an escape) would split the line or drive the
    // terminal the log is read in, so it shows as '?'.
    const auto readable = [](const std::string& bytes) {
        return CReadableText::ReplaceControls(CReadableText::DecodeHeader(bytes), '?');
    };
    m_activityLog.WriteEntry(CActivityLog::MessageEntry(readable(action), mailbox, readable(from),
                                                        readable(subject), readable(date), size));
}

// --- Account list ----------------------------------------------------------------

CPopAccounts* CMailWatcher::NewAccount() {
    return m_pAccounts->NewAccount(m_host);
}

CPopAccounts* CMailWatcher::AccountAt(int index) {
    return m_pAccounts->AccountAt(index);
}

int CMailWatcher::AccountCount() const {
    return m_pAccounts->Count();
}

bool CMailWatcher::RemoveAccount(int index) {
    const CPopAccounts* account = AccountAt(index);
    if (m_state.m_bChecking || !account)
        return false;
    const std::string name = account->GetAccountName();
    // The keyring entry goes with the mailbox; one that cannot be deleted
    // now is left, named by nothing.
    m_pAccounts->AccountAt(index)->ForgetSecrets();
    if (!m_pAccounts->RemoveAccount(index))
        return false;
    // What the profile keeps for the mailbox goes with it, unless another
    // mailbox of that name keeps it.
    const bool stillUsed = NameUsedBy(name, -1);
    m_authservIds.Values().Removed(name, stillUsed);
    m_sounds.Removed(name, stillUsed);
    if (!stillUsed)
        CMailboxSignIn::Remove(m_profile, name);
    return true;
}

void CMailWatcher::MailboxRenamed(const std::string& from, int index) {
    const CPopAccounts* account = AccountAt(index);
    if (!account)
        return;
    const bool stillUsed = NameUsedBy(from, index);
    m_authservIds.Values().Renamed(from, account->GetAccountName(), stillUsed);
    m_sounds.Renamed(from, account->GetAccountName(), stillUsed);
    // The sign-in method too; another mailbox of the old name keeps its own.
    if (account->GetAccountName() != from) {
        CMailboxSignIn::Load(m_profile, from).Save(m_profile, account->GetAccountName());
        if (!stillUsed)
            CMailboxSignIn::Remove(m_profile, from);
    }
}

bool CMailWatcher::NameUsedBy(const std::string& name, int except) {
    for (int i = 0; i < AccountCount(); ++i)
        if (i != except && AccountAt(i)->GetAccountName() == name)
            return true;
    return false;
}

int CMailWatcher::MoveSecretsToStore() {
    int moved = 0;
    for (int i = 0; i < m_pAccounts->Count(); ++i)
        if (m_pAccounts->AccountAt(i)->MoveSecretsToStore())
            ++moved;
    return moved;
}

bool CMailWatcher::SettleSecretStore(bool mayWrite) {
    CSecretStore* store = CSecretStore::Current();
    // A program given no store at all keeps its secrets as it always did.
    if (!store)
        return false;
    if (store->IsAvailable()) {
        if (mayWrite && MoveSecretsToStore() > 0)
            SaveMailData();
        // Should the keyring go away later, the user is told again.
        if (mayWrite && m_profile.GetInt(CMailboxSignIn::kSection, "KeyFileNoticeGiven", 0) != 0)
            m_profile.WriteInt(CMailboxSignIn::kSection, "KeyFileNoticeGiven", 0);
        return true;
    }
    if (m_profile.GetInt(CMailboxSignIn::kSection, "KeyFileNoticeGiven", 0) == 0 &&
        m_activityLog.WriteEntry(kKeyFileNotice)) {
        m_profile.WriteInt(CMailboxSignIn::kSection, "KeyFileNoticeGiven", 1);
        m_profile.Flush();
    }
    return false;
}

void CMailWatcher::AccountCopied(const std::string& from, const std::string& to) {
    CMailboxSignIn::Load(m_profile, from).Save(m_profile, to);
}

bool CMailWatcher::LoadMailData() {
    if (m_strDataFile.empty())
        return false;
    CReportCountingSink sink(m_host);
    // The records read are added to the total, not assigned, so loading the same file twice would
    // count its records twice.
    m_state.m_nWaitingTotal += m_pAccounts->LoadMailData(m_strDataFile, sink);
    // Success depends on reported file errors, not on the number of records: a file with no
    // records gives 0 and still returns true.
    return sink.m_nFileErrors == 0;
}

bool CMailWatcher::SaveMailData() {
    if (m_strDataFile.empty())
        return false;
    return m_pAccounts->SaveMailData(m_strDataFile, m_host);
}

// --- Filters ------------------------------------------------------------------------

bool CMailWatcher::LoadFilters() {
    // With no folder set this fails without showing a message, and the engine is not called.
    if (m_strDataFolder.empty())
        return false;
    return m_pEngine->LoadFilters(m_strDataFolder, m_host);
}

bool CMailWatcher::SaveFilters() {
    if (m_strDataFolder.empty())
        return false;
    return m_pEngine->SaveFilters(m_strDataFolder, m_host);
}
