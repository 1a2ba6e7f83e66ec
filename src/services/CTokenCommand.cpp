/*
 * Splits a command line into words, runs the program they name and takes the first line of its
 * output as the token. Run forks and learns through the status pipe whether the exec worked; it
 * then polls both output pipes in short slices until they close or until the time limit, the size
 * limit or the wait hook ends the loop. After a fork that worked the child is reaped, and only
 * then does the outcome become either one error text or the token.
 */
#include "CTokenCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "records/CSecureWipe.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait in poll, so the wait hook gets its turn even while the program writes
// nothing.
constexpr int kSliceMs = 50;

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// A line the program wrote, fit for a one-line text: control characters
// become '?', at most 200 characters.
std::string Shown(const std::string& line) {
    std::string out;
    for (char c : line.substr(0, 200))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out;
}

// Owns both ends of a pipe; -1 marks an end that is closed or was never opened. Copying is deleted
// because two owners would close the same descriptor number, which may by then belong to another
// file.
class CPipe {
public:
    CPipe() {
        if (::pipe2(m_fd, O_CLOEXEC) != 0)
            m_fd[0] = m_fd[1] = -1;
    }
    ~CPipe() {
        CloseRead();
        CloseWrite();
    }
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;
    bool IsOpen() const { return m_fd[0] >= 0; }
    int Read() const { return m_fd[0]; }
    int Write() const { return m_fd[1]; }
    void CloseRead() { CloseOne(m_fd[0]); }
    void CloseWrite() { CloseOne(m_fd[1]); }

private:
    static void CloseOne(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int m_fd[2];
};

} // namespace

bool CTokenCommand::Split(const std::string& line, std::vector<std::string>& words,
                          std::string& error) {
    words.clear();
    std::string word;
    // Kept apart from word.empty() so that a quoted empty argument counts: prog "" gives two
    // words, the second one empty.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'' || c == '"') {
            inWord = true;
            // Copies the quoted text into word and gives the position of the closing quote, or
            // npos. Quotes need not surround a whole word: a"b c"d gives the single word ab cd.
            const std::size_t close = [&] {
                for (std::size_t j = i + 1; j < line.size(); ++j) {
                    if (c == '"' && line[j] == '\\' && j + 1 < line.size() &&
                        (line[j + 1] == '"' || line[j + 1] == '\\')) {
                        word += line[++j];
                        continue;
                    }
                    if (line[j] == c)
                        return j;
                    word += line[j];
                }
                return std::string::npos;
            }();
            if (close == std::string::npos) {
                error = "a quote is not closed";
                words.clear();
                return false;
            }
            i = close;
        } else if (c == '\\' && i + 1 < line.size()) {
            inWord = true;
            word += line[++i];
        } else {
            // A backslash that ends the line lands here too and is kept as it is.
            inWord = true;
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    if (words.empty() || words.front().empty()) {
        error = "no program is named";
        words.clear();
        return false;
    }
    return true;
}

bool CTokenCommand::Run(const std::string& commandLine, std::string& token,
                        std::string& error) const {
    token.clear();
    error.clear();
    std::vector<std::string> words;
    std::string reason;
    if (!Split(commandLine, words, reason)) {
        error = "The token command cannot be used: " + reason;
        return false;
    }
    // The pointers lead into words, which must stay unchanged until the exec; the null at the end
    // tells execvp where the list stops.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    CPipe out, err, status;
    if (!out.IsOpen() || !err.IsOpen() || !status.IsOpen()) {
        error = "The token command could not be started (" + words[0] + ": " +
                std::strerror(errno) + ")";
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = "The token command could not be started (" + words[0] + ": " +
                std::strerror(errno) + ")";
        return false;
    }
    if (pid == 0) {
        // The child: its own process group, so that a timeout ends its
        // helpers too; the exec's failure goes back through the status pipe
        // (closed on a successful exec).
        ::setpgid(0, 0);
        // Copies made by dup2 do not have close-on-exec set, so they outlive the exec while the
        // pipe's own descriptors close with it.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::dup2(out.Write(), STDOUT_FILENO);
        ::dup2(err.Write(), STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        const int code = errno;
        (void)!::write(status.Write(), &code, sizeof code);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // The parent's copies of the write ends have to go: while one is open, the reads below never
    // see the end of the stream.
    out.CloseWrite();
    err.CloseWrite();
    status.CloseWrite();

    int execError = 0;
    // Blocks until the exec has succeeded or failed. Success closes the write end, so read gives
    // 0; a failure delivers a whole errno value.
    const bool execFailed = ::read(status.Read(), &execError, sizeof execError) ==
                            static_cast<ssize_t>(sizeof execError);
    std::string output, diagnostics;
    bool tooLong = false, timedOut = false, cancelled = false;
    if (!execFailed) {
        const auto start = Clock::now();
        bool outOpen = true, errOpen = true;
        while ((outOpen || errOpen) && !tooLong && !timedOut && !cancelled) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (elapsed >= m_nTimeLimitMs) {
                timedOut = true;
                break;
            }
            pollfd fds[2] = {{outOpen ? out.Read() : -1, POLLIN, 0},
                             {errOpen ? err.Read() : -1, POLLIN, 0}};
            // The last slice is cut to the time left: with a limit of 10000 ms and 9980 ms gone,
            // poll waits 20 ms instead of 50.
            const int wait =
                static_cast<int>(std::min<long long>(kSliceMs, m_nTimeLimitMs - elapsed));
            const int ready = ::poll(fds, 2, wait);
            if (ready < 0 && errno != EINTR)
                break;
            for (int i = 0; i < 2 && ready > 0; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                std::string& into = i == 0 ? output : diagnostics;
                if (got <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                } else if (into.size() + static_cast<std::size_t>(got) > kOutputLimit) {
                    // Exactly kOutputLimit bytes still pass; the piece that would go beyond ends
                    // the run and is not stored.
                    tooLong = true;
                } else {
                    into.append(buffer, static_cast<std::size_t>(got));
                }
                CSecureWipe::Wipe(buffer, sizeof buffer);
            }
            if (m_waitHook && !m_waitHook())
                cancelled = true;
        }
    }
    if (tooLong || timedOut || cancelled)
        ::kill(-pid, SIGKILL);
    // Also reaches a child whose exec failed and which left with 127; a wait interrupted by a
    // signal is simply started again.
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    const std::string said = Shown(FirstLine(diagnostics));
    const std::string tail = said.empty() ? "" : ": " + said;
    // The order counts: the SIGKILL sent above can make WIFSIGNALED true as well, so the reasons
    // for sending it are tested before the signal.
    if (execFailed) {
        error = "The token command could not be started (" + words[0] + ": " +
                std::strerror(execError) + ")";
    } else if (cancelled) {
        error = "The token command was stopped because the check was cancelled";
    } else if (timedOut) {
        error = "The token command did not finish within " +
                (m_nTimeLimitMs % 1000 == 0 ? std::to_string(m_nTimeLimitMs / 1000) + " seconds"
                                            : std::to_string(m_nTimeLimitMs) + " ms") +
                tail;
    } else if (tooLong) {
        error = "The token command wrote more than " + std::to_string(kOutputLimit / 1024) + " KB";
    } else if (WIFSIGNALED(waitStatus)) {
        error =
            "The token command was ended by signal " + std::to_string(WTERMSIG(waitStatus)) + tail;
    } else if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) {
        error = "The token command failed with exit status " +
                std::to_string(WEXITSTATUS(waitStatus)) + tail;
    } else {
        token = FirstLine(output);
        // Blanks around the token are no part of it.
        const std::size_t first = token.find_first_not_of(" \t");
        const std::size_t last = token.find_last_not_of(" \t");
        // A line of blanks gives npos for first, which must not reach substr. For " abc " first is
        // 1 and last is 3, so three characters are kept.
        token = first == std::string::npos ? std::string() : token.substr(first, last - first + 1);
        if (token.empty())
            error = "The token command printed no access token";
    }
    CSecureWipe::Wipe(output);
    return error.empty() && !token.empty();
}
