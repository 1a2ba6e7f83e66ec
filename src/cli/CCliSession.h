#pragma once

#include <memory>
#include <string>

#include "CCliHost.h"
#include "CInstanceLock.h"
#include "services/CClock.h"

class CDialer;
class CCommandLine;
class CMailWatcher;
class CMessageInfo;
class CPopAccounts;
class CProfileStore;
class CQtAccessTokens;

// Everything one command works on: the profile, the data folder with its
// files, loaded through the core exactly as the tray program loads them, and
// for commands that change files the single-instance lock.
class CCliSession {
public:
    CCliSession();
    ~CCliSession();
    CCliSession(const CCliSession&) = delete;
    CCliSession& operator=(const CCliSession&) = delete;

    // Takes the lock when `writes`, then loads the settings, the data file,
    // the rule lists and the blacklist. False after one error line on
    // standard error (Tarnwick running, a file that could not be read). A
    // command that does not write goes on after a file error with what could
    // be read; FilesReported then tells that it must end with EXIT_BAD. One
    // that writes goes on after a damaged file once that file has been moved
    // aside and what could be read written in its place (said on standard
    // error), as the tray program's next save does.
    bool Open(bool writes);
    bool FilesReported() const { return m_bFilesReported; }

    CMailWatcher& Watcher() { return *m_pWatcher; }
    CCliHost& Host() { return m_host; }
    CDialer& Dialer() { return *m_pDialer; }

    // Saves through the core; false (after the error line) on a file error.
    bool SaveMailData();
    bool SaveFilters();
    // Writes every setting. A profile that cannot be written is said on
    // standard error, once, whichever write found it.
    void SaveSettings();
    // Whether a command that writes found, at its last write of the profile,
    // that the file cannot take it: its changes there are lost, and it must
    // end with EXIT_BAD. A command that only reads (and at most notes that a
    // notice was given) is only warned.
    bool ProfileWriteFailed() const;

    // The account a --mailbox or account argument names: the one account of
    // exactly that name, or "#N" for index N when no account has that name.
    // -1 after the error line when there is none or the name is ambiguous.
    int FindAccount(const std::string& name);
    // The message record that --mailbox and --index name, with the account's
    // and the record's index when asked for; nullptr after the error line.
    CMessageInfo* FindRecord(const CCommandLine& args, int* account = nullptr,
                             int* index = nullptr);

    // When the last login to mailbox `index` refused a certificate (it may be
    // the user's own server's), the command that trusts it, on standard error.
    void SuggestTrust(int index);
    // How a command line names mailbox `index`, quoted for the shell: by its
    // name, or as '#N' when the name would not find it again.
    std::string MailboxArgument(int index);

    // Prints "tarnwick-cli: " and the text on standard error; returns EXIT_BAD.
    static int Fail(const std::string& text);
    // Writes text that may hold what a mail's sender wrote to standard
    // output: byte for byte into a pipe or file, through
    // CCliText::ForTerminal when standard output is a terminal.
    static void PrintMailText(const std::string& text);

private:
    CCliHost m_host;
    CInstanceLock m_lock;
    CSystemClock m_clock;
    std::unique_ptr<CProfileStore> m_pProfile;
    std::unique_ptr<CDialer> m_pDialer;
    std::unique_ptr<CMailWatcher> m_pWatcher;
    std::unique_ptr<CQtAccessTokens> m_pTokens;
    bool m_bFilesReported = false;
    bool m_bWrites = false;
};
