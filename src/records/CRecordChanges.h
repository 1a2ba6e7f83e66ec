#pragma once

#include <vector>

class CMessageInfo;
class CPopAccounts;

// The changes the user makes to a mailbox and its records, the same for
// every front end: the e-mail list's commands and the seen marking of the
// tray program, and tarnwick-cli's `message mark`. Nothing here saves; the
// caller saves, or the next check acts on the flags and saves.
class CRecordChanges {
public:
    enum class Deletion {
        Mark,   // set MI_DELETE: the next check deletes the message on the server
        Unmark, // clear it
        Toggle, // invert it (the e-mail list's Delete command)
    };

    // Changes MI_DELETE on one record as asked; true when its flags changed.
    static bool ChangeDeletion(CMessageInfo& record, Deletion how);
    // The same on the listed records of the account, in the given order;
    // indexes outside the record list are skipped. Returns the indexes whose
    // flags changed.
    static std::vector<int> ChangeDeletion(CPopAccounts& account, const std::vector<int>& messages,
                                           Deletion how);
    // Sets MI_DISPLAY_REQUESTED: the next check of the mailbox downloads the
    // text. False (and nothing changes) for an index outside the list.
    static bool RequestText(CPopAccounts& account, int message);
    static void RequestText(CMessageInfo& record);
    // Sets MI_SEEN on one record, or on every record of the account; the
    // account form answers with the indexes that were not seen before.
    static void MarkSeen(CMessageInfo& record);
    static std::vector<int> MarkAllSeen(CPopAccounts& account);
    // Turns the spam checks of the mailbox's new messages on or off
    // (m_bAlwaysFilter); returns whether they are on now.
    static bool ToggleAlwaysFilter(CPopAccounts& account);
    // Removes every record of the mailbox, so that its next check lists
    // every waiting message as new. Returns how many were removed.
    static int ClearRecords(CPopAccounts& account);
};
