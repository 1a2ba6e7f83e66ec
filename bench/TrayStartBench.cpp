// The tray program started on a data file of 200,000 message records (their
// texts downloaded, as a first check with the default settings keeps them):
// the time from launch until its main window is on the screen, and its
// memory once it is idle, against the data file's size. The real program
// runs in a temporary home on an X display (under xvfb-run when there is
// none). Targets: the window within 0.3 s, idle memory at most 1.2x the data
// file. The time is the best of a few launches. A notification area
// (trayer) runs on the display, as on a desktop.
//
// Usage: tarnwick_bench_tray_start [RECORDS]
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CPrintingHost.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "records/CAccountList.h"
#include "records/CMessageSink.h"
#include "records/CPopAccounts.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr double kWindowTargetSeconds = 0.3;
constexpr double kMemoryTarget = 1.2;

pid_t Spawn(std::vector<std::string> words, bool quiet) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    }
    pid_t pid = 0;
    const int result = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Whether a visible window of that process is on the display.
bool HasWindow(pid_t pid) {
    const pid_t search = Spawn({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid),
                                "--name", "^Anti-Spam & Email Notification - Tarnwick$"},
                               true);
    int status = 0;
    ::waitpid(search, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

bool MakeDataFile(const std::string& path, int records, CMessageSink& sink) {
    CAccountList list;
    CPopAccounts* account = list.NewAccount(sink);
    account->SetAccountName("Big");
    // Nothing listens there: a check that starts meets a refused connection.
    account->SetServer("127.0.0.1");
    account->m_nPort = 9;
    account->SetUserName("big");
    CTestMailGenerator generator(5);
    account->ReserveMessages(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) {
        const CTestMail mail = generator.Next();
        CMessageInfo* record = account->AddMessage(sink);
        record->SetFrom(mail.m_strFrom);
        record->SetTo(mail.m_strTo);
        record->SetSubject(mail.m_strSubject);
        record->SetDate(mail.m_strDate);
        record->SetText(mail.m_strText);
        record->m_nSize = static_cast<std::int32_t>(mail.m_strText.size());
        record->m_dwFlags = MI_SEEN;
    }
    return list.SaveMailData(path, sink);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("TARNWICK_BENCH_XVFB")) {
        ::setenv("TARNWICK_BENCH_XVFB", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::fprintf(stderr, "this benchmark needs an X display or xvfb-run\n");
        return 1;
    }
    const int records = argc > 1 ? std::atoi(argv[1]) : 200000;
    CTestHome home;
    const std::string folder = home.DataHome() + "/Osterlund/Tarnwick/";
    ::mkdir((home.DataHome() + "/Osterlund").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    CPrintingHost sink;
    if (!MakeDataFile(folder + "TarnwickData", records, sink))
        return 1;
    struct stat info {};
    ::stat((folder + "TarnwickData").c_str(), &info);
    const double fileMb = static_cast<double>(info.st_size) / 1e6;

    const pid_t tray = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                              "request", "--height", "28", "--SetDockType", "true"},
                             true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double best = 1e30;
    long idleKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        const pid_t pid = Spawn({TARNWICK_PROGRAM}, true);
        if (pid < 0)
            return 1;
        bool shown = false;
        while (!shown && Clock::now() - start < std::chrono::seconds(30))
            shown = HasWindow(pid);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        idleKb = std::max(idleKb, RssKb(pid));
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!shown) {
            std::fprintf(stderr, "no window appeared\n");
            return 1;
        }
        best = std::min(best, seconds);
    }
    if (tray > 0) {
        ::kill(tray, SIGTERM);
        ::waitpid(tray, nullptr, 0);
    }
    const double idleMb = static_cast<double>(idleKb) / 1024.0 * 1.048576;
    const bool windowMet = best <= kWindowTargetSeconds;
    const bool memoryMet = idleMb <= kMemoryTarget * fileMb;
    std::printf("tray program, %d records, data file %.1f MB:\n"
                "  window after %6.0f ms (target <= %.0f ms) %s\n"
                "  idle memory %6.1f MB = %.2fx the data file (target <= %.1f) %s\n",
                records, fileMb, best * 1000, kWindowTargetSeconds * 1000,
                windowMet ? "met" : "MISSED", idleMb, idleMb / fileMb, kMemoryTarget,
                memoryMet ? "met" : "MISSED");
    return windowMet && memoryMet ? 0 : 1;
}
