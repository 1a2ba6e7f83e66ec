#pragma once

#include <string>

// The flags and counters of the running program that the check cycle, the
// scheduler, the dial rules and the notification rules all read and write.
// Plain data, owned by CMailWatcher; everything runs on one thread.
struct CWatcherState {
    bool m_bCreating = true;       // start-up has not finished
    bool m_bChecking = false;      // a check (all mailboxes or one) is running
    bool m_bSuspended = false;     // automatic checks suspended; never stored
    bool m_bModalSettings = false; // the Options sheet or the wizard is open
    bool m_bStartupCheck = false;  // the running check is the start-up check
    bool m_bProgressShown = false; // the check has shown the progress window
    bool m_bOutOfMemory = false;   // the last check ran out of memory and saved nothing
    bool m_bCancelled = false;     // the user cancelled the last check before its end

    // Dial-up.
    bool m_bDialing = false;
    bool m_bConnected = false;
    bool m_bGeneralError = false; // the last dial failed
    std::string m_strGeneralError;

    // The check's counters.
    int m_nWaitingTotal = 0;
    int m_nErrorTotal = 0;
    bool m_bNewMailArrived = false;
    std::string m_strCheckReport;
    // The sound of the first mailbox, in check order, that had new mail in
    // this check and has a sound of its own; "" for the global sound.
    std::string m_strCheckSound;
    std::string m_strLastMailError;
    // The message count of the mailbox being checked, as the host shows it.
    int m_nMailboxCount = 0;
    // The number of the message whose header the check is reading (from 1),
    // 0 while it does something else.
    int m_nMessageNumber = 0;

    // New mail since the user last looked at the main window.
    int m_nNewMail = 0;
    bool m_bNewMailShown = false;
};
