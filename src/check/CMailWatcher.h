#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAuthservIds.h"
#include "CDesktopNotices.h"
#include "services/CActivityLog.h"
#include "services/CDialRules.h"
#include "services/CMailboxValues.h"
#include "services/CNotifier.h"
#include "services/CScheduler.h"
#include "services/CSettings.h"
#include "services/CStatusText.h"
#include "services/CWatcherState.h"

class CAccountList;
class CCheckCycle;
class CClock;
class CDialer;
class CFilterEngine;
class CMessageProcessor;
class CPop3Connection;
class CCertificateTrust;
class CLoginSecret;
class CPopAccounts;
class CProfileStore;
class CWatcherHost;

// The one core state object of the program: it owns the settings, the shared
// flags and counters, the account list with its message records, the filter
// engine with its rule lists and blacklist, the POP3 client, the status,
// notification, scheduling and dial rules, and the activity log. The Qt main
// window and tarnwick-cli each make one and drive it; it reaches the user only
// through the host.
//
// Everything runs on one thread. The host, profile store, dialer and clock
// must outlive the object.
//
// Start-up is StartUp(), the same for both programs: the settings, then what
// the front end must do with them before the files (the tray program creates
// its tray icon there), the data folder, the data file, the rule lists and the
// blacklist, and the test for the dial-up library. Shutdown: ShutDown() saves
// the settings, the data file and the filter files, unless start-up never
// finished (m_bCreating).
class CMailWatcher {
public:
    // The profile section of the mailboxes' own new-mail sounds.
    static constexpr const char* kSoundsSection = "MailboxSounds";

    // How far StartUp got.
    enum class StartUpResult {
        Ready,         // everything loaded; ShutDown saves from now on
        FilesReported, // running, but a file could not be read (already shown)
        Stopped,       // the program must end (the reason has been shown)
    };
    // Runs between the settings and the files; false stops start-up.
    using AfterSettings = std::function<bool()>;

    CMailWatcher(CWatcherHost& host, CProfileStore& profile, CDialer& dialer, CClock& clock);
    ~CMailWatcher();
    // For a program about to end: the destructor leaves the accounts and
    // their records (and the index of them) to the operating system, which takes back a process's
    // memory at once, where freeing 200,000 records one by one takes a
    // noticeable while. Everything else is destroyed as usual.
    void LeaveRecordsAtExit() { m_bLeaveRecords = true; }
    CMailWatcher(const CMailWatcher&) = delete;
    CMailWatcher& operator=(const CMailWatcher&) = delete;

    // --- Start-up and shutdown -------------------------------------------
    // Reads the settings with their load rules and clears the suspension of
    // automatic checks.
    void LoadSettings();
    void SaveSettings();
    // Removes what interrupted saves of the data and filter files left in the
    // data folder (CSafeFile::RemoveStaleTemporaries); StartUp runs it.
    void RemoveStaleTemporaries();
    // Uses the given folder (ending with '/') instead of the per-user one.
    void UseDataFolder(const std::string& folder);
    // Sets m_bCreating; LoadSettings; afterSettings (when given); the data
    // folder; LoadMailData; LoadFilters; the dial-up library test (without it
    // UseDun is 0 for the run); then no check running and m_bCreating
    // cleared. Stopped leaves m_bCreating set, so nothing is saved. A file
    // that could not be read does not stop start-up.
    StartUpResult StartUp(const AfterSettings& afterSettings = {});
    // After a start-up that reported files: when every file reported was
    // damaged and none unreadable, saves the damaged ones now, as the next
    // save would: each is moved aside as NAME.damaged and what could be read
    // is written in its place; `movedAside` gets their paths. False, with
    // nothing written, when a file could not be read; false too when a save
    // failed (reported).
    bool SaveDamagedFiles(std::vector<std::string>& movedAside);
    // For a program that checks all mailboxes straight after StartUp
    // (tarnwick-cli check): StartUp then logs in to the first mailbox of the
    // data file before it reads the records, so that the server readies the
    // mailbox while they load, and the check takes that session when the
    // records read begin with the same mailbox (CCheckCycle::LogInAhead).
    void LogInAheadOfLoad() { m_bLogInAhead = true; }
    // Clears m_bChecking and m_bCreating: from now on ShutDown saves. The end
    // of StartUp, for callers that set up a data folder of their own.
    void FinishStartUp();
    // ApplySpamSettings, SaveSettings, SaveMailData, SaveFilters; nothing
    // while m_bCreating is set. False when a file could not be written.
    bool ShutDown();

    // --- The check ---------------------------------------------------------
    // Every account in list order. A request while a check runs only saves
    // the data and filter files and shows the pending report again.
    void CheckAll();
    // The check of the account at `index` alone; an index outside the list
    // does nothing.
    void CheckAccount(int index);
    // Writes one activity-log line about a message, when EnableLog is on.
    // Every value is written literally.
    void LogMessageEvent(const std::string& action, const std::string& mailbox,
                         const std::string& from, const std::string& subject,
                         const std::string& date, std::uint32_t size);

    // --- Account list --------------------------------------------------------
    // nullptr when no account could be made (the message has been shown).
    CPopAccounts* NewAccount();
    // nullptr for an index outside the list.
    CPopAccounts* AccountAt(int index);
    int AccountCount() const;
    // Removes the account with its records. Refused (false) while a check
    // runs, because the check holds the account it is working on; false too
    // for an index outside the list. The mailbox's own sound and authserv-id
    // go with it.
    bool RemoveAccount(int index);
    // The account at `index` was renamed from `from`: its own sound goes to
    // the new name, and its authserv-id (CMailboxValues) and sign-in method.
    void MailboxRenamed(const std::string& from, int index);
    // A copy of a mailbox gets the sign-in method of the one it copies.
    void AccountCopied(const std::string& from, const std::string& to);
    // Moves the secrets that mailboxes keep in the data file into the
    // desktop's keyring (CSecretStore::Current), when there is one; the
    // number of mailboxes moved.
    int MoveSecretsToStore();
    // After StartUp, in both programs: with a Secret Service the secrets
    // kept in the data file move into it, and the data file is saved when
    // `mayWrite` (a program that only reads leaves them for the next one
    // that writes). Without one the user is told once, in the activity log
    // (kKeyFileNotice; the profile remembers it was said). Nothing happens
    // when the program was given no store. True when the Secret Service
    // keeps the secrets.
    bool SettleSecretStore(bool mayWrite);
    static constexpr const char* kKeyFileNotice =
        "No Secret Service (GNOME Keyring, KWallet, KeePassXC) answers on this desktop: "
        "mailbox passwords and sign-in tokens are kept in Tarnwick's own encrypted file";
    // Reads m_strDataFile into the (empty) account list; each record read adds
    // one to m_nWaitingTotal. A missing file is not an error.
    bool LoadMailData();
    bool SaveMailData();

    // --- Filters -------------------------------------------------------------
    bool LoadFilters();
    bool SaveFilters();

    // --- The owned parts -----------------------------------------------------
    CSettings& Settings() { return m_settings; }
    const CSettings& Settings() const { return m_settings; }
    CWatcherState& State() { return m_state; }
    const CWatcherState& State() const { return m_state; }
    CAccountList& Accounts() { return *m_pAccounts; }
    const CAccountList& Accounts() const { return *m_pAccounts; }
    CFilterEngine& Engine() { return *m_pEngine; }
    CPop3Connection& Pop3() { return *m_Pop3; }
    // The most command text a check keeps on its way to a server that
    // pipelines (CPop3Pipeline::kMaxCommandBytes); 0 sends one command at a
    // time to every server. For tests and benchmarks that compare the two.
    void SetCommandWindow(std::size_t bytes) { m_nCommandWindow = bytes; }
    std::size_t CommandWindow() const { return m_nCommandWindow; }
    CStatusText& Status() { return m_status; }
    CNotifier& Notifier() { return m_notifier; }
    CDesktopNotices& DesktopNotices() { return m_desktopNotices; }
    CScheduler& Scheduler() { return m_scheduler; }
    CDialRules& DialRules() { return m_dialRules; }
    CActivityLog& ActivityLog() { return m_activityLog; }
    CCertificateTrust& CertificateTrust() { return *m_pTrust; }
    // The mailboxes' authserv-ids in the profile.
    CAuthservIds& AuthservIds() { return m_authservIds; }
    // The mailboxes' own new-mail sounds in the profile ("" for the global one).
    CMailboxValues& MailboxSounds() { return m_sounds; }
    // What each login sends (the mailbox's sign-in method and its secret).
    CLoginSecret& LoginSecret() { return *m_pLoginSecret; }
    CProfileStore& Profile() { return m_profile; }
    const CProfileStore& Profile() const { return m_profile; }
    CWatcherHost& Host() { return m_host; }
    CClock& Clock() { return m_clock; }

    // The data folder (ending with '/'), "" until opened; the data file path.
    const std::string& DataFolder() const { return m_strDataFolder; }
    const std::string& DataFile() const { return m_strDataFile; }
    // The activity log file: the data folder followed by "TarnwickLog.txt".
    std::string LogFilePath() const;

private:
    // Creates the per-user data folder when needed, points m_strDataFile and
    // the activity log into it. False (with the reason shown through the host)
    // when the folder cannot be made. Warns when other users can read it.
    bool OpenDataFolder();
    // The POP3 client's error sink: replaces m_strLastMailError.
    void SetLastMailError(const std::string& text);

    // Whether an account other than `except` has the name.
    bool NameUsedBy(const std::string& name, int except);

    CWatcherHost& m_host;
    CProfileStore& m_profile;
    CClock& m_clock;

    CSettings m_settings;
    CWatcherState m_state;
    std::unique_ptr<CAccountList> m_pAccounts;
    std::unique_ptr<CFilterEngine> m_pEngine;
    std::unique_ptr<CPop3Connection> m_Pop3;
    std::size_t m_nCommandWindow;
    bool m_bLeaveRecords = false;
    bool m_bLogInAhead = false;
    CStatusText m_status;
    CNotifier m_notifier;
    CScheduler m_scheduler;
    CDialRules m_dialRules;
    CActivityLog m_activityLog;
    CDesktopNotices m_desktopNotices{*this};

    std::string m_strDataFolder;
    std::string m_strDataFile;

    std::unique_ptr<CMessageProcessor> m_pProcessor;
    std::unique_ptr<CCheckCycle> m_pCycle;
    std::unique_ptr<CCertificateTrust> m_pTrust;
    CAuthservIds m_authservIds{m_profile};
    CMailboxValues m_sounds{m_profile, kSoundsSection};
    std::unique_ptr<CLoginSecret> m_pLoginSecret;
};
