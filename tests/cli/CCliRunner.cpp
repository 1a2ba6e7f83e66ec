/*
 * Starts the command-line binary as a child process, collects what it writes and turns its wait
 * status into an exit code. The pipe-based runs build an argument list and hand it to Spawn, which
 * wires up three pipes, lets Exchange move the data until both outputs end, and only then waits
 * for the child. The terminal run goes its own way with a forked pseudo-terminal and a plain read
 * loop. Two small splitters turn collected text into lines and tab-separated fields.
 */
#include "CCliRunner.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Read at each spawn, so a variable a test sets beforehand, such as a changed PATH, reaches the
// child.
extern char** environ;

namespace {
// Owns both ends of a pipe; -1 marks an end that is closed or handed over, so closing twice does
// no harm. O_CLOEXEC keeps the spare ends out of the child: if it inherited the write end of its
// own input, it would never see end of file there.
struct CPipe {
    int m_fd[2] = {-1, -1};
    CPipe() {
        if (::pipe2(m_fd, O_CLOEXEC) != 0)
            m_fd[0] = m_fd[1] = -1;
    }
    ~CPipe() {
        Close(0);
        Close(1);
    }
    void Close(int end) {
        if (m_fd[end] >= 0)
            ::close(m_fd[end]);
        m_fd[end] = -1;
    }
};

// Writes the input and reads both outputs at once, so that no pipe fills up.
// `interrupt`: asked between polls; true sends the child SIGINT (once).
void Exchange(int in, int out, int err, const std::string& input, CCliResult& result,
              const std::function<bool()>& interrupt, pid_t child) {
    std::size_t written = 0;
    bool interrupted = false;
    ::fcntl(in, F_SETFL, O_NONBLOCK);
    // With nothing to send, closing at once gives the child end of file instead of a read that
    // waits forever. poll skips the negative descriptor.
    if (input.empty()) {
        ::close(in);
        in = -1;
    }
    // The end of both outputs ends the loop, not the end of the input: a child may stop reading
    // early and still write.
    while (out >= 0 || err >= 0) {
        if (interrupt && !interrupted && interrupt()) {
            ::kill(child, SIGINT);
            interrupted = true;
        }
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        // The 20 ms timeout only serves to ask `interrupt` again; once the signal is sent, or
        // without a callback, poll waits until a descriptor is ready.
        if (::poll(fds, 3, interrupt && !interrupted ? 20 : -1) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with no data left may report POLLHUP alone. The read must still
            // happen, as its 0 is what closes the descriptor and lets the loop finish.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.m_strOut : result.m_strErr).append(buffer, std::size_t(n));
            } else {
                ::close(fds[i].fd);
                (i == 0 ? out : err) = -1;
            }
        }
        if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The descriptor does not block, so a write may take only part: if 65536 of 100000
            // bytes fit, the next round sends the remaining 34464.
            const ssize_t n = ::write(in, input.data() + written, input.size() - written);
            if (n > 0)
                written += std::size_t(n);
            // A failed write, such as EPIPE after the child closed its input, drops the rest of
            // the input but leaves the outputs to be read.
            if (n < 0 || written == input.size()) {
                ::close(in);
                in = -1;
            }
        }
    }
    if (in >= 0)
        ::close(in);
}
} // namespace

CCliResult CCliRunner::Run(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = {TARNWICK_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(std::move(argv), input);
}

CCliResult CCliRunner::RunWithAddressSpace(std::size_t megabytes,
                                           const std::vector<std::string>& args,
                                           const std::string& input) {
    // The shell counts address space in units of 1024 bytes, so 512 megabytes become 524288.
    return RunLimited("-v", megabytes * 1024, args, input);
}

CCliResult CCliRunner::RunWithFileSizeLimit(std::size_t kilobytes,
                                            const std::vector<std::string>& args,
                                            const std::string& input) {
    // The shell counts the file size in blocks of 512 bytes.
    return RunLimited("-f", kilobytes * 2, args, input);
}

CCliResult CCliRunner::RunLimited(const std::string& option, std::size_t value,
                                  const std::vector<std::string>& args, const std::string& input) {
    // The shell sets the limit (setrlimit) on itself and then becomes the
    // binary, which keeps it.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "ulimit " + option + " " + std::to_string(value) +
                                         " && exec \"$0\" \"$@\"",
                                     TARNWICK_CLI_PATH};
    // `sh -c` takes the path before these as $0 and these as "$@", so spaces and quotes in them
    // are never parsed by the shell. If ulimit fails, && keeps the binary from starting and the
    // shell's own status is returned.
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(std::move(argv), input);
}

CCliResult CCliRunner::RunInterrupted(const std::vector<std::string>& args,
                                      const std::function<bool()>& when) {
    std::vector<std::string> argv = {TARNWICK_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(std::move(argv), "", when);
}

CCliResult CCliRunner::Spawn(std::vector<std::string> argv, const std::string& input,
                             const std::function<bool()>& interruptWhen) {
    CCliResult result;
    CPipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.m_fd[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.m_fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.m_fd[1], STDERR_FILENO);

    // These point into the strings of `argv`, which must not change until the spawn; the list has
    // to end with a null pointer.
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    // A child killed by a closed pipe must not take the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.m_strErr = "cannot start " + argv[0];
        return result;
    }
    // The parent gives up its copies of the child's ends. While it held a write end of an output,
    // that pipe would never reach end of file and Exchange would not return.
    in.Close(0);
    out.Close(1);
    err.Close(1);
    Exchange(in.m_fd[1], out.m_fd[0], err.m_fd[0], input, result, interruptWhen, pid);
    // Exchange closed these descriptors itself.
    in.m_fd[1] = out.m_fd[0] = err.m_fd[0] = -1;

    int status = 0;
    // Without the retry, an interrupted wait would leave status at 0, which reads as a successful
    // exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A final line end adds no empty line, but empty lines within the text are kept: "a\n\nb\n" gives
// "a", "", "b", and an empty text gives nothing.
std::vector<std::string> CCliRunner::Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Unlike Lines, this keeps a trailing empty field: "a\t\tb\t" gives "a", "", "b", "", and an empty
// line gives one empty field.
std::vector<std::string> CCliRunner::Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

CCliResult CCliRunner::RunOnTerminal(const std::vector<std::string>& args, int columns,
                                     const std::optional<std::string>& typed) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    int master = -1;
    // forkpty makes the terminal the child's input and both its outputs, which is why m_strErr
    // stays empty here.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, columns > 0 ? &size : nullptr);
    if (pid == 0) {
        // This is the forked copy of the test process; if execv fails, _exit ends it without
        // running the test's exit handlers.
        std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TARNWICK_CLI_PATH, argv.data());
        ::_exit(127);
    }
    CCliResult result;
    bool answered = !typed;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the child has closed the terminal
        result.m_strOut.append(buffer, static_cast<std::size_t>(got));
        // The search covers all the text so far, since the question may be split between two
        // reads; `answered` keeps the reply to one.
        if (!answered && result.m_strOut.find("[y/N] ") != std::string::npos) {
            answered = true;
            const std::string line = *typed + "\n";
            if (::write(master, line.data(), line.size()) < 0)
                break;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
