/*
 * Turns the argument words into one command run and its exit status. The constructor fills a
 * command table through the Add...Commands functions, and both the dispatch and the help texts
 * read their rows from it. Run answers the program-wide requests first, then picks a row by its
 * group word and, where the group has subcommands, by the second word. RunCommand checks the
 * remaining words against that row before it creates a session and calls the row's function.
 */
#include "CCliApp.h"

#include <cstdio>
#include <new>

#include "CCliSession.h"
#include "records/CSecureWipe.h"

namespace {

// The paragraph broken at blanks into lines of at most `width` characters.
std::string Wrap(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the blank before the word: at width 78 a line of 70 takes a word of 7 but not
        // one of 8. A word longer than the width is not cut; it gets a line to itself.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // After the last word this is one past the size, which ends the loop.
        start = end + 1;
    }
    return out + line + "\n";
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}
} // namespace

// The order of these calls is the order in which the overview lists the commands.
CCliApp::CCliApp() {
    AddAccountCommands(m_arrCommands);
    AddCheckCommands(m_arrCommands);
    AddMessageCommands(m_arrCommands);
    AddFilterCommands(m_arrCommands);
    AddSettingsCommands(m_arrCommands);
}

// The pointers lead into m_arrCommands, so they hold only as long as the table is not changed.
std::vector<const CCliCommand*> CCliApp::Group(const std::string& group) const {
    std::vector<const CCliCommand*> found;
    for (const CCliCommand& command : m_arrCommands)
        if (group == command.m_pszGroup)
            found.push_back(&command);
    return found;
}

std::string CCliApp::Overview() const {
    std::string text = "Usage: tarnwick-cli COMMAND [OPTIONS]\n"
                       "The command-line companion of Tarnwick: the same mailboxes, rules, "
                       "settings and files as the tray program.\n\nCommands:\n";
    for (const CCliCommand& command : m_arrCommands) {
        std::string words = command.m_pszGroup;
        if (*command.m_pszName)
            words += std::string(" ") + command.m_pszName;
        // Summaries start in one column: "check" has 5 characters and gets 13 blanks. Words of 18
        // or more get a single blank, as the unsigned subtraction would otherwise wrap round.
        text += "  " + words + std::string(words.size() < 18 ? 18 - words.size() : 1, ' ') +
                command.m_pszSummary + "\n";
    }
    text += "\n'tarnwick-cli COMMAND --help' describes a command; man tarnwick-cli has it all.\n"
            "Exit status: 0 success, 1 a check met a mailbox or dial error, 2 bad usage, "
            "bad input, a file error or Tarnwick running.\n";
    return text;
}

std::string CCliApp::CommandHelp(const CCliCommand& command) {
    return std::string("Usage: tarnwick-cli ") + command.m_pszUsage + "\n\n" +
           Wrap(command.m_pszHelp, 78);
}

std::string CCliApp::GroupHelp(const std::string& group) const {
    std::string text;
    // The seven blanks match the length of "Usage: ", so the later lines align under the first.
    for (const CCliCommand* command : Group(group))
        text += std::string(text.empty() ? "Usage: " : "       ") + "tarnwick-cli " +
                command->m_pszUsage + "\n";
    return text;
}

int CCliApp::Run(const std::vector<std::string>& args) {
    // Before any password is typed or read.
    CSecureWipe::KeepOutOfCoreDumps();
    if (args.empty())
        return CCliSession::Fail("no command given (see tarnwick-cli --help)");
    if (IsHelp(args[0]) || args[0] == "help") {
        std::fputs(Overview().c_str(), stdout);
        return EXIT_OK;
    }
    if (args[0] == "--version") {
        std::printf("tarnwick-cli %s\n", TARNWICK_VERSION);
        return EXIT_OK;
    }
    const std::vector<const CCliCommand*> group = Group(args[0]);
    if (group.empty())
        return CCliSession::Fail("unknown command '" + args[0] + "' (see tarnwick-cli --help)");
    // An empty name in the group's first row means that the group word is the whole command, so
    // everything after it is passed on: "check --quiet" hands over just "--quiet".
    if (!*group.front()->m_pszName)
        return RunCommand(*group.front(), {args.begin() + 1, args.end()});
    if (args.size() < 2)
        return CCliSession::Fail("'" + args[0] + "' needs a subcommand (see tarnwick-cli " +
                                 args[0] + " --help)");
    if (IsHelp(args[1])) {
        std::fputs(GroupHelp(args[0]).c_str(), stdout);
        return EXIT_OK;
    }
    for (const CCliCommand* command : group)
        if (args[1] == command->m_pszName)
            return RunCommand(*command, {args.begin() + 2, args.end()});
    return CCliSession::Fail("unknown command '" + args[0] + " " + args[1] +
                             "' (see tarnwick-cli " + args[0] + " --help)");
}

int CCliApp::RunCommand(const CCliCommand& command, const std::vector<std::string>& args) const {
    // Help is looked for before parsing, so it is shown even when other options are wrong or
    // operands are missing. Words after "--" are left to the parser.
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (IsHelp(arg)) {
            std::fputs(CommandHelp(command).c_str(), stdout);
            return EXIT_OK;
        }
    }
    CCommandLine parsed;
    std::string error;
    const std::string usage = std::string("; usage: tarnwick-cli ") + command.m_pszUsage;
    if (!parsed.Parse(args, command.m_arrOptions, error))
        return CCliSession::Fail(error + usage);
    const int operands = static_cast<int>(parsed.Operands().size());
    if (operands < command.m_nMinOperands)
        return CCliSession::Fail("missing operand" + usage);
    // The index of the first operand too many equals the maximum: with a maximum of 0, operand 0
    // is named.
    if (operands > command.m_nMaxOperands)
        return CCliSession::Fail("unexpected operand '" +
                                 parsed.Operands()[command.m_nMaxOperands] + "'" + usage);
    try {
        // Created only once the arguments have passed, and inside the try so that running out of
        // memory here is reported too.
        CCliSession session;
        // Only EXIT_OK is replaced below; a failure status such as EXIT_CHECK_FAILED is returned
        // as it is.
        const int status = command.m_pfnRun(session, parsed);
        // What could be read has been shown; the file error still counts, as
        // does a change to the profile that did not reach its file.
        if (status == EXIT_OK && (session.FilesReported() || session.ProfileWriteFailed()))
            return EXIT_BAD;
        return status;
    } catch (const std::bad_alloc&) {
        // Every save is whole or not at all: a file holds what it held
        // before, or what a save finished before memory ran out.
        return CCliSession::Fail("out of memory; the command was not finished");
    }
}
