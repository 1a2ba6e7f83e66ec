// A check of a large mailbox on a real Dovecot behind small socket buffers, in
// a network of the test's own: commands sent ahead of their replies must never
// block a server that is itself blocked sending those replies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "CCheckFixture.h"
#include "CTestMailGenerator.h"
#include "records/CPopAccounts.h"

namespace {

constexpr int kMessages = 3000;

// The child's exit status when it may not make a network namespace (only
// root may): the test is then skipped, not failed.
constexpr int kNoNamespace = 77;

bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A network namespace of this process's own with its loopback up and TCP
// buffers of 16 KB at most for both ends; "" or why it could not be made.
// When the process lacks the right to make one, `denied` is set.
std::string SmallBufferNetwork(bool& denied) {
    if (::unshare(CLONE_NEWNET) != 0) {
        denied = errno == EPERM || errno == EACCES;
        return std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0);
    if (fd >= 0)
        ::close(fd);
    if (!up)
        return "the loopback interface cannot be brought up";
    if (!WriteFile("/proc/sys/net/ipv4/tcp_rmem", "4096 16384 16384") ||
        !WriteFile("/proc/sys/net/ipv4/tcp_wmem", "4096 16384 16384"))
        return "the TCP buffer sizes cannot be set";
    return "";
}

// In the child: the whole check; "" when every message was read.
std::string CheckBehindSmallBuffers(bool& denied) {
    const std::string network = SmallBufferNetwork(denied);
    if (!network.empty())
        return network;
    CDovecotServer server;
    std::string error;
    if (!server.Start(error))
        return "Dovecot: " + error;
    if (!server.AddUser("u", "secret") ||
        !server.DeliverAll("u", CTestMailGenerator::Texts(CTestMailGenerator().Make(kMessages))))
        return "the mailbox cannot be filled";

    CRecordingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    CFakeClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
    watcher.LoadSettings();
    watcher.UseDataFolder(FreshDataFolder());
    watcher.FinishStartUp();
    watcher.Settings().Progress = 0;
    watcher.Settings().DownloadAlways = 0;
    CPopAccounts& account = *watcher.NewAccount();
    account.SetAccountName("Big");
    account.SetServer(server.Host());
    account.SetUserName("u");
    if (!account.SetPassword("secret"))
        return "the password cannot be stored";
    account.m_nPort = server.Port();
    account.m_dwTimeout = 15000;
    watcher.CheckAll();
    if (account.m_bError != 0)
        return "the mailbox failed: " + account.GetError();
    if (account.MessageCount() != kMessages)
        return "records: " + std::to_string(account.MessageCount());
    return "";
}

TEST(SmallBuffersTest, ALargeMailboxBehindSmallBuffersIsReadWhole) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        bool denied = false;
        const std::string failure = CheckBehindSmallBuffers(denied);
        if (!failure.empty())
            (void)!::write(report[1], failure.data(), failure.size());
        ::_exit(denied ? kNoNamespace : failure.empty() ? 0 : 1);
    }
    ::close(report[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the check's process ended by signal";
    if (WEXITSTATUS(status) == kNoNamespace)
        GTEST_SKIP() << "a network namespace of the test's own needs root (CAP_SYS_ADMIN): "
                     << failure;
    EXPECT_EQ(WEXITSTATUS(status), 0) << failure;
    EXPECT_EQ(failure, "");
}

} // namespace
