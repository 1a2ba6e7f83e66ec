#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The user's own program that prints a mailbox's OAuth2 access token, run
// without a shell: the program and its arguments go to execvp as they are,
// so nothing in them is expanded, substituted or redirected.
//
// The first line the program writes to its standard output is the token. Its
// standard input is /dev/null; it inherits the environment as it is (which
// holds no secret of ours). The run is bounded: kTimeLimitMs from the start
// (then the program and its process group are killed) and kOutputLimit bytes
// on each of standard output and standard error.
class CTokenCommand {
public:
    static constexpr int kTimeLimitMs = 10000;
    static constexpr std::size_t kOutputLimit = 64 * 1024;
    // Called between short slices of the wait; false ends it (the program is
    // killed and the run fails).
    using WaitHook = std::function<bool()>;

    // The words of a command line: separated by blanks; '...' keeps its text
    // as it is, "..." too except that \" and \\ stand for " and \, and a
    // backslash outside quotes keeps the next character. False with a reason
    // for an unclosed quote or a line without a program.
    static bool Split(const std::string& line, std::vector<std::string>& words, std::string& error);

    explicit CTokenCommand(int timeLimitMs = kTimeLimitMs) : m_nTimeLimitMs(timeLimitMs) {}
    void SetWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }

    // Runs the command line and gives the token. False with a one-line text:
    // "The token command cannot be used: REASON", "The token command could
    // not be started (PROGRAM: REASON)", "The token command did not finish
    // within 10 seconds", "The token command wrote more than 64 KB", "The
    // token command failed with exit status N" or "... was ended by signal
    // N", each followed by ": " and the first line it wrote to standard error
    // when there is one, "The token command printed no access token", "The
    // token command was stopped because the check was cancelled".
    bool Run(const std::string& commandLine, std::string& token, std::string& error) const;

private:
    int m_nTimeLimitMs;
    WaitHook m_waitHook;
};
