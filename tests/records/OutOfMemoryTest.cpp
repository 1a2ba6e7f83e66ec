/*
 * Makes one chosen allocation fail and checks that the records code reports it, keeps what it had
 * and leaves files as they were. The global operator new is replaced by one that counts down a
 * shared counter and throws std::bad_alloc when it runs out. A CFailingAllocation arms the counter
 * for one block and disarms it at the block's end, so the code under test runs inside the block
 * and most checks, which allocate memory themselves, come after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "RecordsTestUtil.h"
#include "records/CAccountList.h"
#include "records/CMemoryGuard.h"

// Allocation in this test program goes through these, so that a test can make
// one chosen allocation fail as it would when memory runs out.
namespace {
// A constant initialises it, so allocations made while other globals are still being constructed
// already find it at -1.
std::atomic<long> g_nFailIn{-1}; // allocations to let through before one fails; -1 never

void* Allocate(std::size_t size) {
    // With 1 in the counter, the first allocation takes it to 0 and passes; the second finds 0,
    // takes it to -1 and throws. From then on allocations succeed again, so exactly one fails and
    // the error message can still be built.
    if (g_nFailIn.load() >= 0 && g_nFailIn.fetch_sub(1) == 0)
        throw std::bad_alloc();
    // malloc may return null for a size of 0, but operator new must return a usable pointer, so
    // one byte is asked for.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The counter is shared by the whole program, so only one of these may be alive at a time.
class CFailingAllocation {
public:
    explicit CFailingAllocation(long after) { g_nFailIn = after; }
    // Also disarms a countdown that never ran out; otherwise it would strike a later allocation of
    // the test itself.
    ~CFailingAllocation() { g_nFailIn = -1; }
    // Ask before the object is destroyed. After a start of 5 and three allocations the counter is
    // at 2, so nothing has failed yet.
    bool Happened() const { return g_nFailIn.load() < 0; }
};
} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Memory from Allocate comes from malloc, so each form of delete must hand it to free; the sized
// forms have no use for the size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(OutOfMemory, NewAccountShowsTheMessageAndAddsNothing) {
    // Allocation 0 is the account, allocation 1 the list's growth (it is full at one).
    for (long after : {0L, 1L}) {
        CRecordingHost host;
        CAccountList list;
        list.NewAccount(host);
        CPopAccounts* made = nullptr;
        {
            CFailingAllocation fail(after);
            made = list.NewAccount(host);
            EXPECT_TRUE(fail.Happened());
        }
        // With 1 the account already exists when the list fails to grow, yet the caller must get
        // null and the list must still hold only the first account.
        EXPECT_EQ(made, nullptr) << after;
        EXPECT_EQ(list.Count(), 1) << after;
        EXPECT_EQ(host.Calls(), std::vector<std::string>{"ShowMessage [Stop] Out of memory"})
            << after;
    }
}

TEST(OutOfMemory, AddMessageShowsTheMessageAndDestroysTheHalfMadeRecord) {
    for (long after : {0L, 1L}) {
        CRecordingHost host;
        CPopAccounts account;
        account.AddMessage(host); // the list is full at one record
        CMessageInfo* made = nullptr;
        {
            CFailingAllocation fail(after);
            made = account.AddMessage(host);
            EXPECT_TRUE(fail.Happened());
        }
        EXPECT_EQ(made, nullptr) << after;
        EXPECT_EQ(account.MessageCount(), 1) << after;
        EXPECT_EQ(host.Calls(),
                  std::vector<std::string>{
                      "ShowMessage [Stop] Out of memory - cannot store POP3 Mail info"})
            << after;
    }
}

TEST(OutOfMemory, LoadingKeepsWhatFitAndNeverMovesTheFileAside) {
    CRecordingHost host;
    CAccountList list;
    for (int a = 0; a < 3; ++a) {
        CPopAccounts* account = list.NewAccount(host);
        account->SetAccountName("mailbox number " + std::to_string(a));
        for (int i = 0; i < 4; ++i)
            account->AddMessage(host)->SetText(std::string(100, 't'));
    }
    const std::string path = TempDataPath();
    ASSERT_TRUE(list.SaveMailData(path, host));
    const std::string bytes = CTestFiles::Read(path);
    // Fails allocation 0, then 1, then 2 and so on, each time with a new list and host, until a
    // load completes without reaching the failing one. That last load must bring back all 3 * 4 =
    // 12 records and show no message.
    for (long after = 0;; ++after) {
        CRecordingHost loadHost;
        CAccountList back;
        int records = 0;
        bool happened = false;
        {
            CFailingAllocation fail(after);
            records = back.LoadMailData(path, loadHost);
            happened = fail.Happened();
        }
        if (!happened) {
            EXPECT_EQ(records, 12);
            EXPECT_TRUE(loadHost.Calls().empty());
            break;
        }
        EXPECT_LT(records, 12) << after;
        EXPECT_EQ(loadHost.Calls(), std::vector<std::string>{"ShowMessage [Stop] Out of memory"})
            << after;
        // Reading the same path again also shows that the file was not renamed.
        EXPECT_EQ(CTestFiles::Read(path), bytes) << after;
    }
}

TEST(OutOfMemory, SavingShowsTheMessageAndKeepsThePreviousFile) {
    CRecordingHost host;
    CAccountList list;
    list.NewAccount(host)->SetAccountName("old");
    const std::string path = TempDataPath();
    ASSERT_TRUE(list.SaveMailData(path, host));
    const std::string before = CTestFiles::Read(path);
    // The new name makes the bytes to be saved differ from those on disk, so a file that was
    // replaced after all would show.
    list.AccountAt(0)->SetAccountName("new");
    {
        CFailingAllocation fail(0);
        EXPECT_FALSE(list.SaveMailData(path, host));
    }
    EXPECT_EQ(host.Calls(), std::vector<std::string>{"ShowMessage [Stop] Out of memory"});
    EXPECT_EQ(CTestFiles::Read(path), before);
}

TEST(OutOfMemory, GuardShowsTheMessageAndLetsNothingEscape) {
    // The guard's own message needs memory too (the recording host stores
    // it): when that fails as well, the line goes to standard error.
    struct CCase {
        const char* name;
        bool bMessageFails;
        std::vector<std::string> shown;
        const char* stderrLine;
    };
    const CCase cases[] = {
        {"message shown", false, {"ShowMessage [Stop] Out of memory"}, ""},
        {"message cannot be made", true, {}, "tarnwick: out of memory\n"},
    };
    for (const CCase& c : cases) {
        CRecordingHost host;
        testing::internal::CaptureStderr();
        const bool ran = CMemoryGuard::Run(host, [&] {
            // Armed right before the throw, so nothing else can use up the countdown; the
            // exception object does not come from operator new.
            if (c.bMessageFails)
                g_nFailIn = 0; // the next allocation is the message's
            throw std::bad_alloc();
        });
        // No CFailingAllocation is used here, so the counter is reset by hand before the checks
        // allocate memory.
        g_nFailIn = -1;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrLine) << c.name;
        EXPECT_FALSE(ran) << c.name;
        EXPECT_EQ(host.Calls(), c.shown) << c.name;
    }

    CRecordingHost host;
    int runs = 0;
    EXPECT_TRUE(CMemoryGuard::Run(host, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(host.Calls().empty());
}

TEST(OutOfMemory, ReadingAFileClosesItWhenItsBytesDoNotFit) {
    // The tray program goes on after "Out of memory": a read that ran out
    // must not leave its file open.
    const std::string path = TempDataPath();
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'b');
    }
    // Counts the entries of Linux's folder of open descriptors. The iterator's own descriptor is
    // in both counts, so it cancels out when they are compared.
    auto openFiles = [] {
        int count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    const int before = openFiles();
    std::string bytes, error;
    bool thrown = false;
    {
        CFailingAllocation fail(0);
        try {
            CSafeFile::Read(path, bytes, error);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(openFiles(), before);
    // The same read without a failure shows that the file itself was readable and that the strings
    // can be used again.
    ASSERT_TRUE(CSafeFile::Read(path, bytes, error)) << error;
    EXPECT_EQ(bytes, std::string(4096, 'b'));
}
