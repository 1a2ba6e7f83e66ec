#pragma once

#include <cstdint>
#include <string>

// What the check of one mailbox came to: the message loop and the cycle fill
// it in, and the cycle folds it into the account and the check's totals once,
// at the mailbox's end.
struct CMailboxResult {
    std::int32_t nCount = 0; // messages waiting: the STAT count, cut to the size list
    std::int32_t nBytes = 0; // their total size, by STAT
    int nNew = 0;            // records added
    int nErrors = 0;         // failures met
    bool bFailed = false;    // the mailbox is to be marked failed with strError
    bool bComplete = false;  // every message was met, so records of others go
    std::string strError;    // the failure text the user sees, with its detail

    // The mailbox fails with `text` (a later failure's text replaces it).
    void Mark(const std::string& text) {
        bFailed = true;
        strError = text;
    }
    // One more failure, told with `text`.
    void Fail(const std::string& text) {
        ++nErrors;
        Mark(text);
    }
};
