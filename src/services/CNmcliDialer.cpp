/*
 * Runs nmcli as a child process for each operation and turns its output into names, states or an
 * error text. RunNmcli finds the program, opens two pipes, has SpawnChild start it and
 * DrainUntilClosed collect the output, then reaps the child. The outcome travels in a CRunResult,
 * which Succeeded and FailureText judge. The class methods supply the arguments, the time limit
 * and, for dialling and hanging up, the wait hook.
 */
#include "CNmcliDialer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Captured output beyond this is dropped; nmcli's answers are far smaller.
constexpr std::size_t kMaxCapture = 1 << 20;

// Slice of a wait while a wait hook is set.
constexpr int kHookSliceMs = 50;

// What one nmcli run produced. When bStarted is false only strFailure has meaning; nExitStatus
// stays -1 for a child ended by a signal, so a killed run cannot pass for a success.
struct CRunResult {
    bool bStarted = false;
    bool bTimedOut = false;
    bool bCancelled = false; // the wait hook said stop
    int nExitStatus = -1;    // the exit status when the program ended normally
    std::string strOut;
    std::string strErr;
    std::string strFailure; // why it did not start
};

// The full path of an executable found on PATH now, or "".
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // The test is <= so that a trailing colon still yields its empty element: for "/usr/bin:" the
    // second round starts at 9, equal to the size, and looks in the current folder.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty element means the current folder, as for the shell.
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat info {};
        // The regular-file test is needed because a folder named nmcli can pass the X_OK check
        // too.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The caller's environment with a fixed locale, so that nmcli's terse values
// and messages do not depend on the user's language; UTF-8 keeps names intact.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        // An inherited LC_ALL is left out so that the child sees just the one added below. LANG
        // and the other LC_ variables may stay, since LC_ALL overrides them.
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0)
            env.emplace_back(*entry);
    }
    env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

// Builds the null-terminated pointer array that posix_spawn expects. The pointers lead into the
// given strings, which must outlive the array and stay unchanged while it is in use.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Resetting to -1 makes a second call on the same variable harmless and lets cleanup code pass
// descriptors that were never opened.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reaps the child, so no zombie is left behind. An interrupted wait is repeated; a child ended by
// a signal gives -1, as does a failed wait.
int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SpawnChild(const std::string& program, std::vector<std::string> argv, int outFd, int errFd,
                pid_t& pid, std::string& failure) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // With /dev/null as input, nmcli reads end of file at once instead of waiting for someone to
    // type.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 stay open in the new program, while the original pipe ends are
    // close-on-exec and vanish there.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    // Its own process group, so that a timeout can end everything it started;
    // default signal handling, whatever this process ignores.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);
    // Group 0 means a new group whose id is the child's own pid, which is why RunNmcli can signal
    // the whole group through -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A signal mask survives the start of a new program, so signals blocked in the calling thread
    // would otherwise stay blocked in nmcli.
    posix_spawnattr_setsigmask(&attr, &none);

    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> argp = PointerArray(argv);
    std::vector<char*> envp = PointerArray(env);
    // posix_spawn returns its error number rather than setting errno, so the failure text is made
    // from rc.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        failure = "nmcli could not be started: " + std::string(std::strerror(rc));
    return rc == 0;
}

// Reads both pipes until they close, the time is up or the hook says stop
// (which sets bCancelled).
bool DrainUntilClosed(int outFd, int errFd, int timeoutMs, const CDialer::WaitHook& hook,
                      CRunResult& result) {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the limit right when the system time is changed during the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.strOut, &result.strErr};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // Without a hook one poll may use all the time left. With a hook the wait is sliced: with
        // 120 ms left and no output, it polls for about 50, 50 and 20 ms and calls the hook after
        // each.
        const int wait =
            hook ? std::min<int>(kHookSliceMs, static_cast<int>(left)) : static_cast<int>(left);
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && hook && !hook()) {
            result.bCancelled = true;
            return false;
        }
        // After an interrupted poll ready is negative, and the revents fields must not be trusted,
        // so the loop is skipped and the wait starts again.
        for (int i = 0; i < 2 && ready > 0; ++i) {
            // Any event leads to a read, including a hang-up without data, because the read is
            // what tells remaining output from the end of the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                // Output past the limit is still read, only not stored; otherwise the child would
                // block on a full pipe. The size is checked before appending, so a sink can exceed
                // the limit by up to 4095 bytes.
                if (sinks[i]->size() < kMaxCapture)
                    sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // This only takes the descriptor out of the polling; RunNmcli still owns it and
                // closes it.
                fds[i].fd = -1; // poll skips negative descriptors
                --open;
            }
        }
    }
    return true;
}

CRunResult RunNmcli(const std::vector<std::string>& args, int timeoutMs,
                    const CDialer::WaitHook& hook = {}) {
    CRunResult result;
    const std::string program = FindOnPath("nmcli");
    if (program.empty()) {
        result.strFailure = "nmcli was not found";
        return result;
    }
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of other programs this process starts; a copy of a
    // write end held elsewhere would keep the stream from ending.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.strFailure = "nmcli could not be started: " + std::string(std::strerror(errno));
        for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]})
            CloseFd(*fd);
        return result;
    }
    std::vector<std::string> argv{"nmcli"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = 0;
    result.bStarted = SpawnChild(program, argv, outPipe[1], errPipe[1], pid, result.strFailure);
    // The parent must drop its write ends before reading. While it held them the pipes would never
    // report their end, and each call would run to its time limit.
    CloseFd(outPipe[1]);
    CloseFd(errPipe[1]);
    if (result.bStarted) {
        if (!DrainUntilClosed(outPipe[0], errPipe[0], timeoutMs, hook, result)) {
            // A drain that stops early is either cancelled or timed out, never both, so
            // FailureText can name the right cause. The kill comes before the child is reaped,
            // while its pid cannot yet have been reused.
            result.bTimedOut = !result.bCancelled;
            ::kill(-pid, SIGKILL);
        }
        result.nExitStatus = WaitForExit(pid);
    }
    CloseFd(outPipe[0]);
    CloseFd(errPipe[0]);
    return result;
}

bool Succeeded(const CRunResult& result) {
    return result.bStarted && !result.bTimedOut && !result.bCancelled && result.nExitStatus == 0;
}

// Splits at line feeds, drops a carriage return before them and leaves out empty lines: "a\r\n\nb"
// gives "a" and "b". A last line without a line feed counts too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutText(std::string text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    // text[cut] is the first byte to be dropped. If it is a continuation byte, the cut moves back
    // to the start of that character: with limit 256 and a two-byte character at 255 and 256, 255
    // bytes remain.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// nmcli's message for a failed call: its first line, from stderr or else stdout.
std::string FailureText(const CRunResult& result) {
    if (!result.bStarted)
        return result.strFailure;
    // Timeout and cancellation are tested before the output, since a killed nmcli may have left
    // partial text that does not explain the failure.
    if (result.bTimedOut)
        return "nmcli did not finish in time";
    if (result.bCancelled)
        return "The dial was cancelled";
    for (const std::string* stream : {&result.strErr, &result.strOut}) {
        for (const std::string& line : Lines(*stream)) {
            std::string text = Trimmed(line);
            if (!text.empty())
                return text;
        }
    }
    return "nmcli ended with status " + std::to_string(result.nExitStatus);
}

} // namespace

bool CNmcliDialer::Available() const {
    return !FindOnPath("nmcli").empty();
}

// The new limits apply from the next call on. A limit of 0 or less leaves no time to read, so the
// started child is killed at once and the call counts as timed out.
void CNmcliDialer::SetTimeouts(int dialMs, int hangUpMs, int queryMs) {
    m_nDialTimeoutMs = dialMs;
    m_nHangUpTimeoutMs = hangUpMs;
    m_nQueryTimeoutMs = queryMs;
}

std::vector<std::string> CNmcliDialer::Entries() {
    std::vector<std::string> names;
    const CRunResult result =
        RunNmcli({"-t", "-f", "NAME", "connection", "show"}, m_nQueryTimeoutMs);
    // An empty result can mean a failed call as well as no connections; the caller cannot tell the
    // two apart.
    if (!Succeeded(result))
        return names;
    // One field was asked for, so the line needs no splitting, only its escapes removed.
    for (const std::string& line : Lines(result.strOut))
        names.push_back(UnescapeTerse(line));
    return names;
}

bool CNmcliDialer::Dial(const std::string& entry, std::string& error) {
    error.clear();
    if (entry.empty()) {
        error = "No connection is chosen to dial";
        return false;
    }
    // The wait hook can cancel a dial: when it returns false, nmcli is killed and the error says
    // the dial was cancelled.
    const CRunResult result =
        RunNmcli({"connection", "up", "id", entry}, m_nDialTimeoutMs, GetWaitHook());
    if (Succeeded(result))
        return true;
    error = CutText(FailureText(result), kMaxErrorText);
    return false;
}

void CNmcliDialer::HangUp(const std::string& entry) {
    if (entry.empty())
        return;
    // The hook keeps the window alive, but a hang-up is never cut short.
    const WaitHook& hook = GetWaitHook();
    // Stays empty when no hook is set, so that the drain waits in one piece instead of waking for
    // every slice.
    WaitHook pumpOnly;
    if (hook)
        pumpOnly = [&hook] {
            hook();
            return true;
        };
    RunNmcli({"connection", "down", "id", entry}, m_nHangUpTimeoutMs, pumpOnly);
}

std::vector<std::string> CNmcliDialer::ActiveConnections() {
    std::vector<std::string> names;
    // Names are listed whatever their bConnected says, so a connection still coming up is
    // included.
    for (CActiveConnection& active : ActiveConnectionStates())
        names.push_back(std::move(active.strName));
    return names;
}

std::vector<CActiveConnection> CNmcliDialer::ActiveConnectionStates() {
    std::vector<CActiveConnection> states;
    const CRunResult result = RunNmcli(
        {"-t", "-f", "NAME,TYPE,STATE", "connection", "show", "--active"}, m_nQueryTimeoutMs);
    if (!Succeeded(result))
        return states;
    for (const std::string& line : Lines(result.strOut)) {
        // The fields come in the order given to -f. "Home\:net:vpn:activating" becomes "Home:net",
        // "vpn" and "activating", which is listed but not connected.
        const std::vector<std::string> fields = SplitTerseLine(line);
        if (fields.size() >= 2 && fields[1] == "loopback")
            continue;
        CActiveConnection active;
        active.strName = fields.empty() ? std::string() : fields[0];
        // A line without a state field counts as connected.
        active.bConnected = fields.size() < 3 || fields[2] == "activated";
        states.push_back(std::move(active));
    }
    return states;
}

std::vector<std::string> CNmcliDialer::SplitTerseLine(const std::string& line) {
    // Starting with one field means an empty line gives one empty field, and "a::b" gives three
    // with the middle one empty.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash takes the next character with it, so an escaped colon never reaches the
        // split below. A lone backslash at the end of the line is kept.
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

std::string CNmcliDialer::UnescapeTerse(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping to the escaped character also keeps the second of two backslashes from starting
        // another escape.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}
