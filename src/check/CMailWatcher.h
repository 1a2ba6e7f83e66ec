#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/CActivityLog.h"
#include "services/CDialRules.h"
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
class CPopAccounts;
class CProfileStore;
class CRawMessage;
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
// Start-up, in the order the program needs it:
//   LoadSettings()            settings from the profile
//   OpenDataFolder()          the per-user data folder and m_strDataFile
//   LoadMailData()            the accounts and their records
//   LoadFilters()             the rule lists and the blacklist
//   FinishStartUp()           no check running, m_bCreating cleared
// StartUp() runs the first four in that order for programs without windows
// between the steps. Shutdown: ShutDown() saves the settings, the data file
// and the filter files, unless start-up never finished (m_bCreating).
class CMailWatcher {
public:
    // Command ids: Check All, and the range of the one-mailbox check, whose
    // id minus kFirstAccountCommand is the account index.
    static constexpr int kCheckAllCommand = 32776;
    static constexpr int kFirstAccountCommand = 32868;
    static constexpr int kLastAccountCommand = 32968;

    CMailWatcher(CWatcherHost& host, CProfileStore& profile, CDialer& dialer, CClock& clock);
    ~CMailWatcher();
    CMailWatcher(const CMailWatcher&) = delete;
    CMailWatcher& operator=(const CMailWatcher&) = delete;

    // --- Start-up and shutdown -------------------------------------------
    // Reads the settings with their load rules and clears the suspension of
    // automatic checks.
    void LoadSettings();
    void SaveSettings();
    // Creates the per-user data folder when needed, points m_strDataFile and
    // the activity log into it. False (with the reason shown through the host)
    // when the folder cannot be made.
    bool OpenDataFolder();
    // Uses the given folder (ending with '/') instead of the per-user one.
    void UseDataFolder(const std::string& folder);
    // LoadSettings, OpenDataFolder, LoadMailData, LoadFilters. False when the
    // folder could not be made or a file could not be read (already shown).
    bool StartUp();
    // Clears m_bChecking and m_bCreating: from now on ShutDown saves.
    void FinishStartUp();
    // ApplySpamSettings, SaveSettings, SaveMailData, SaveFilters; nothing
    // while m_bCreating is set. False when a file could not be written.
    bool ShutDown();

    // --- The check ---------------------------------------------------------
    // Every account in list order. A request while a check runs only saves
    // the data and filter files and shows the pending report again.
    void CheckAllMailboxes();
    // Checks account (id - kFirstAccountCommand); an id outside the list does nothing.
    void CheckAccountCommand(int commandId);
    // One mailbox from login to QUIT; results in the per-mailbox counters of State().
    void CheckMailbox(CPopAccounts& account);
    // The POP3 client's error sink: replaces m_strLastMailError.
    void SetLastMailError(const std::string& text);
    // m_bError = 1 and m_strError = m_strLastMailError on the account.
    void MarkMailboxFailed(CPopAccounts& account);
    // One message header met by the check (number n of the running login).
    // 1 when a new record was added, else 0. Only valid inside CheckMailbox,
    // which keeps the index of known messages for the account.
    int ProcessMessage(CPopAccounts& account, const CRawMessage& header, std::uint32_t size,
                       int number);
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
    // for an index outside the list.
    bool RemoveAccount(int index);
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
    // Whether checks ask the server what it can do (CAPA) and, where it
    // allows, pipeline their commands and know messages by their unique ids
    // (on by default). Off: every command waits for the reply before it, and
    // no CAPA is sent.
    void SetFastChecks(bool on) { m_bFastChecks = on; }
    bool FastChecks() const { return m_bFastChecks; }
    CStatusText& Status() { return m_status; }
    CNotifier& Notifier() { return m_notifier; }
    CScheduler& Scheduler() { return m_scheduler; }
    CDialRules& DialRules() { return m_dialRules; }
    CActivityLog& ActivityLog() { return m_activityLog; }
    CWatcherHost& Host() { return m_host; }
    CClock& Clock() { return m_clock; }

    // The data folder (ending with '/'), "" until opened; the data file path.
    const std::string& DataFolder() const { return m_strDataFolder; }
    const std::string& DataFile() const { return m_strDataFile; }
    // The activity log file: the data folder followed by "TarnwickLog.txt".
    std::string LogFilePath() const;

private:
    CWatcherHost& m_host;
    CProfileStore& m_profile;
    CClock& m_clock;

    CSettings m_settings;
    CWatcherState m_state;
    std::unique_ptr<CAccountList> m_pAccounts;
    std::unique_ptr<CFilterEngine> m_pEngine;
    std::unique_ptr<CPop3Connection> m_Pop3;
    bool m_bFastChecks = true;
    CStatusText m_status;
    CNotifier m_notifier;
    CScheduler m_scheduler;
    CDialRules m_dialRules;
    CActivityLog m_activityLog;

    std::string m_strDataFolder;
    std::string m_strDataFile;

    std::unique_ptr<CMessageProcessor> m_pProcessor;
    std::unique_ptr<CCheckCycle> m_pCycle;
};
