/*
 * Checks the changes a user can make to mail records: marking for deletion, asking for a text,
 * marking all as seen, switching the filter and clearing the list. CRecordChanges alters the flag
 * bits of records held by a CPopAccounts and answers with what really changed, as a bool, a list
 * of indexes or a count. Fill sets up a mailbox from a list of flags and FlagsOf reads them all
 * back, so each comparison also shows that the other records and bits were left alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CRecordingHost.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "records/CRecordChanges.h"

namespace {

using Deletion = CRecordChanges::Deletion;

// A mailbox whose records carry these flags, in order.
void Fill(CPopAccounts& account, CRecordingHost& host, const std::vector<std::uint32_t>& flags) {
    // Records are appended, so the position in the list of flags is the record's index only if the
    // account was empty before.
    for (std::uint32_t f : flags)
        account.AddMessage(host)->m_dwFlags = f;
}

std::vector<std::uint32_t> FlagsOf(const CPopAccounts& account) {
    std::vector<std::uint32_t> flags;
    for (int i = 0; i < account.MessageCount(); ++i)
        flags.push_back(account.MessageAt(i)->m_dwFlags);
    return flags;
}

TEST(RecordChanges, DeletionChangesOnlyTheDeleteBit) {
    // The last member is the expected answer: true only if the flags differ afterwards, so marking
    // a marked record gives false.
    struct Case {
        const char* name;
        std::uint32_t before;
        Deletion how;
        std::uint32_t after;
        bool changed;
    };
    // Four flags besides the delete bit, to show that no change of the mark touches them.
    const std::uint32_t others = MI_SEEN | MI_QUERY | MI_ATTACHMENT | MI_TOO_BIG;
    const Case cases[] = {
        {"mark a new record", 0, Deletion::Mark, MI_DELETE, true},
        {"mark a marked record", MI_DELETE, Deletion::Mark, MI_DELETE, false},
        {"mark keeps the other flags", others, Deletion::Mark, others | MI_DELETE, true},
        {"unmark a marked record", others | MI_DELETE, Deletion::Unmark, others, true},
        {"unmark an unmarked record", others, Deletion::Unmark, others, false},
        {"toggle on", MI_SEEN, Deletion::Toggle, MI_SEEN | MI_DELETE, true},
        {"toggle off", MI_SEEN | MI_DELETE, Deletion::Toggle, MI_SEEN, true},
        {"every bit, unmark", 0xFFFFFFFFu, Deletion::Unmark, ~MI_DELETE, true},
    };
    for (const Case& c : cases) {
        CMessageInfo record;
        record.m_dwFlags = c.before;
        EXPECT_EQ(CRecordChanges::ChangeDeletion(record, c.how), c.changed) << c.name;
        EXPECT_EQ(record.m_dwFlags, c.after) << c.name;
    }
}

TEST(RecordChanges, DeletionOnAnAccountSkipsIndexesOutsideTheList) {
    CRecordingHost host;
    CPopAccounts account;
    // The valid indexes are 0 to 3, so of the indexes passed next -1, 4 and 99 are skipped, 4
    // being just past the end.
    Fill(account, host, {0, MI_DELETE, MI_SEEN, 0});
    // The e-mail list's Delete inverts the mark of each selected message.
    EXPECT_EQ(CRecordChanges::ChangeDeletion(account, {-1, 1, 2, 4, 99}, Deletion::Toggle),
              (std::vector<int>{1, 2}));
    // Record 1 had the mark and loses it, while record 2 gains it beside MI_SEEN; both count as
    // changed.
    EXPECT_EQ(FlagsOf(account), (std::vector<std::uint32_t>{0, 0, MI_SEEN | MI_DELETE, 0}));
    // A record already marked is not reported as changed by Mark.
    EXPECT_EQ(CRecordChanges::ChangeDeletion(account, {0, 2, 3}, Deletion::Mark),
              (std::vector<int>{0, 3}));
    EXPECT_EQ(FlagsOf(account),
              (std::vector<std::uint32_t>{MI_DELETE, 0, MI_SEEN | MI_DELETE, MI_DELETE}));
    EXPECT_TRUE(host.Calls().empty());
}

TEST(RecordChanges, RequestTextSetsTheFlagOnAListedRecordOnly) {
    CRecordingHost host;
    CPopAccounts account;
    Fill(account, host, {MI_SEEN | MI_NO_AUTO_DOWNLOAD, MI_QUERY});
    EXPECT_TRUE(CRecordChanges::RequestText(account, 1));
    // With two records, index 2 is the first one outside the list. It is refused with false, as is
    // -1, and no flag changes.
    EXPECT_FALSE(CRecordChanges::RequestText(account, 2));
    EXPECT_FALSE(CRecordChanges::RequestText(account, -1));
    EXPECT_EQ(FlagsOf(account), (std::vector<std::uint32_t>{MI_SEEN | MI_NO_AUTO_DOWNLOAD,
                                                            MI_QUERY | MI_DISPLAY_REQUESTED}));
}

TEST(RecordChanges, MarkAllSeenAnswersWithTheRecordsThatWereUnseen) {
    CRecordingHost host;
    CPopAccounts account;
    Fill(account, host, {0, MI_SEEN, MI_QUERY, MI_DELETE | MI_ATTACHMENT, MI_SEEN | MI_QUERY});
    // Only the lack of MI_SEEN makes a record unseen, whatever other flags it has: here records 0,
    // 2 and 3.
    EXPECT_EQ(account.UnseenCount(), 3);
    EXPECT_EQ(CRecordChanges::MarkAllSeen(account), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(account.UnseenCount(), 0);
    EXPECT_EQ(FlagsOf(account), (std::vector<std::uint32_t>{MI_SEEN, MI_SEEN, MI_SEEN | MI_QUERY,
                                                            MI_SEEN | MI_DELETE | MI_ATTACHMENT,
                                                            MI_SEEN | MI_QUERY}));
    // A second marking finds nothing left to mark.
    EXPECT_TRUE(CRecordChanges::MarkAllSeen(account).empty());
}

TEST(RecordChanges, AlwaysFilterTogglesAndClearRemovesEveryRecord) {
    CRecordingHost host;
    CPopAccounts account;
    ASSERT_EQ(account.m_bAlwaysFilter, 1);
    // The answer is the new state, not the former one: from 1 the toggle goes to 0 and returns
    // false.
    EXPECT_FALSE(CRecordChanges::ToggleAlwaysFilter(account));
    EXPECT_EQ(account.m_bAlwaysFilter, 0);
    EXPECT_TRUE(CRecordChanges::ToggleAlwaysFilter(account));
    EXPECT_EQ(account.m_bAlwaysFilter, 1);
    // Any value but 1 counts as off, and the toggle turns it on.
    account.m_bAlwaysFilter = 7;
    // The value is compared with 1, not with 0: a plain logical inversion would turn 7 into 0 and
    // switch the filter off.
    EXPECT_TRUE(CRecordChanges::ToggleAlwaysFilter(account));
    EXPECT_EQ(account.m_bAlwaysFilter, 1);

    Fill(account, host, {0, MI_SEEN, MI_DELETE});
    // Taken after Fill, so that only the clearing can account for a different version later.
    const auto version = account.RecordsVersion();
    EXPECT_EQ(CRecordChanges::ClearRecords(account), 3);
    EXPECT_EQ(account.MessageCount(), 0);
    // What was worked out from the old records no longer holds.
    EXPECT_NE(account.RecordsVersion(), version);
    // The answer is the number of records removed, so clearing an empty list gives 0.
    EXPECT_EQ(CRecordChanges::ClearRecords(account), 0);
}

} // namespace
