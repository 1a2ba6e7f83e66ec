#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs the real tarnwick-cli binary as a child process in the test's
// temporary home (the environment is inherited), feeding `input` to its
// standard input and collecting both outputs.
struct CCliResult {
    int m_nExit = -1; // the exit status, or -1 when the child did not exit normally
    std::string m_strOut;
    std::string m_strErr;
};

class CCliRunner {
public:
    static CCliResult Run(const std::vector<std::string>& args, const std::string& input = "");
    // Run, with the child's address space limited to `megabytes` (set in the
    // child before it starts the binary), so that allocations beyond it fail.
    static CCliResult RunWithAddressSpace(std::size_t megabytes,
                                          const std::vector<std::string>& args,
                                          const std::string& input = "");
    // Run, with the files the child writes limited to `kilobytes` each (the
    // shell's ulimit -f), as a user's session limit would.
    static CCliResult RunWithFileSizeLimit(std::size_t kilobytes,
                                           const std::vector<std::string>& args,
                                           const std::string& input = "");
    // Run, with one SIGINT (Ctrl-C) sent to the child as soon as `when`
    // says so (asked about every 20 ms while the child runs).
    static CCliResult RunInterrupted(const std::vector<std::string>& args,
                                     const std::function<bool()>& when);
    // Runs the binary on a pseudo-terminal, `columns` wide (the system's
    // default size when 0); when `typed` is given, types it and a line end
    // once the binary asks a "[y/N] " question. m_strOut is everything the
    // binary wrote to the terminal, both outputs in one.
    static CCliResult RunOnTerminal(const std::vector<std::string>& args, int columns = 0,
                                    const std::optional<std::string>& typed = std::nullopt);
    // The lines of a text, without their line ends.
    static std::vector<std::string> Lines(const std::string& text);
    // The tab-separated fields of one line.
    static std::vector<std::string> Fields(const std::string& line);

private:
    // Runs the binary under the shell's `ulimit` with that option and value.
    static CCliResult RunLimited(const std::string& option, std::size_t value,
                                 const std::vector<std::string>& args, const std::string& input);
    // Starts argv[0] with the arguments after it.
    static CCliResult Spawn(std::vector<std::string> argv, const std::string& input,
                            const std::function<bool()>& interruptWhen = {});
};
