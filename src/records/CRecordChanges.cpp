/*
 * Applies the user's changes to message flags, the record list and the filter switch, in memory
 * only. Calls that take an account find records by index through CPopAccounts and pass them to the
 * single-record forms.
 */
#include "CRecordChanges.h"

#include <cstdint>

#include "CMessageInfo.h"
#include "CPopAccounts.h"

bool CRecordChanges::ChangeDeletion(CMessageInfo& record, Deletion how) {
    // Kept for comparison: marking a record that is already marked reports false.
    const std::uint32_t before = record.m_dwFlags;
    switch (how) {
    case Deletion::Mark:
        record.m_dwFlags |= MI_DELETE;
        break;
    case Deletion::Unmark:
        record.m_dwFlags &= ~MI_DELETE;
        break;
    case Deletion::Toggle:
        record.m_dwFlags ^= MI_DELETE;
        break;
    }
    return record.m_dwFlags != before;
}

std::vector<int> CRecordChanges::ChangeDeletion(CPopAccounts& account,
                                                const std::vector<int>& messages, Deletion how) {
    std::vector<int> changed;
    // An index listed twice is handled twice: Toggle then restores the flag and returns the index
    // two times, while Mark returns it at most once.
    for (int message : messages) {
        CMessageInfo* record = account.MessageAt(message);
        if (record && ChangeDeletion(*record, how))
            changed.push_back(message);
    }
    return changed;
}

bool CRecordChanges::RequestText(CPopAccounts& account, int message) {
    CMessageInfo* record = account.MessageAt(message);
    if (!record)
        return false;
    RequestText(*record);
    return true;
}

void CRecordChanges::RequestText(CMessageInfo& record) {
    record.m_dwFlags |= MI_DISPLAY_REQUESTED;
}

void CRecordChanges::MarkSeen(CMessageInfo& record) {
    record.m_dwFlags |= MI_SEEN;
}

std::vector<int> CRecordChanges::MarkAllSeen(CPopAccounts& account) {
    std::vector<int> marked;
    for (int i = 0; i < account.MessageCount(); ++i) {
        CMessageInfo& record = *account.MessageAt(i);
        if (record.HasFlag(MI_SEEN))
            continue;
        MarkSeen(record);
        marked.push_back(i);
    }
    return marked;
}

bool CRecordChanges::ToggleAlwaysFilter(CPopAccounts& account) {
    // Whatever is not 1 counts as off, so 0 and a 2 read from a file both become 1.
    account.m_bAlwaysFilter = account.m_bAlwaysFilter == 1 ? 0 : 1;
    return account.m_bAlwaysFilter == 1;
}

int CRecordChanges::ClearRecords(CPopAccounts& account) {
    // Counted first, since the list is empty afterwards.
    const int count = account.MessageCount();
    account.RemoveAllMessages();
    return count;
}
