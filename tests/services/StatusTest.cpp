/*
 * Tests the two kinds of status text: the current activity and the summary after a check.
 * SetStatusText sends its text to the tray tip behind the program name, and also to the progress
 * line while that is shown; a recording host captures both. SummaryText adds up messages, sizes
 * and errors over an account list that Summary builds from plain mailbox data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CRecordingHost.h"
#include "records/CAccountList.h"
#include "records/CMessageInfo.h"
#include "services/CStatusText.h"
#include "services/CWatcherState.h"

namespace {

TEST(Status, TextGoesToTheTrayTipAndToTheProgressLineWhileItIsShown) {
    struct Case {
        bool progressShown;
        const char* text;
        const char* tip;
    };
    const Case cases[] = {
        {false, "Connecting to pop.example.com", "Tarnwick: Connecting to pop.example.com"},
        {true, "Reading headers from Home", "Tarnwick: Reading headers from Home"},
        {true, "", "Tarnwick: "},
    };
    for (const Case& c : cases) {
        CWatcherState state;
        CRecordingHost host;
        CStatusText status(state, host);
        state.m_bProgressShown = c.progressShown;
        status.SetStatusText(c.text);
        EXPECT_EQ(host.m_strTrayTip, c.tip);
        // The call itself is counted too, because an empty text would look the same in the
        // recorded string as no call at all.
        EXPECT_EQ(host.CountOf("ShowStatusLine"), c.progressShown ? 1 : 0);
        EXPECT_EQ(host.m_strProgressStatus, c.progressShown ? c.text : "");
    }
}

struct Mailbox {
    std::vector<std::int32_t> sizes;
    bool error;
};

std::string Summary(const std::vector<Mailbox>& mailboxes, bool generalError) {
    CWatcherState state;
    CRecordingHost host;
    CStatusText status(state, host);
    CAccountList accounts;
    for (const Mailbox& mailbox : mailboxes) {
        CPopAccounts* account = accounts.NewAccount(host);
        account->m_bError = mailbox.error ? 1 : 0;
        for (std::int32_t size : mailbox.sizes)
            account->AddMessage(host)->m_nSize = size;
    }
    // This error belongs to no account, so it counts even when the list is empty.
    state.m_bGeneralError = generalError;
    return status.SummaryText(accounts);
}

TEST(Status, SummaryCountsRecordsKilobytesAndServerErrors) {
    struct Case {
        std::vector<Mailbox> mailboxes;
        bool generalError;
        const char* summary;
    };
    // Bytes are added over all mailboxes first and then divided by 1024, rounding down: 1000 +
    // 1500 + 2047 = 4547 gives 4 KB, where rounding each mailbox would give 2 + 1 = 3. Likewise
    // 1023 + 1 makes 1 KB. The 6000000000 bytes of the last row need a sum wider than 32 bits and
    // give 5859375 KB.
    const Case cases[] = {
        {{}, false, "0 Message(s),Total size: 0 KB, 0 Server error(s)"},
        {{{{1000, 1500}, false}, {{2047}, false}},
         false,
         "3 Message(s),Total size: 4 KB, 0 Server error(s)"},
        {{{{1023}, true}, {{}, true}, {{1}, false}},
         false,
         "2 Message(s),Total size: 1 KB, 2 Server error(s)"},
        // A failed dial counts as one more server error.
        {{{{}, true}}, true, "0 Message(s),Total size: 0 KB, 2 Server error(s)"},
        {{}, true, "0 Message(s),Total size: 0 KB, 1 Server error(s)"},
        // Totals beyond 2 GB do not wrap.
        {{{{2000000000, 2000000000, 2000000000}, false}},
         false,
         "3 Message(s),Total size: 5859375 KB, 0 Server error(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Summary(c.mailboxes, c.generalError), c.summary);
}

} // namespace
