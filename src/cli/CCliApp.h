#pragma once

#include <string>
#include <vector>

#include "CCliCommand.h"

// The program: finds the command the arguments name, parses its options,
// prints help, and runs it.
//
//   tarnwick-cli [--help | --version]
//   tarnwick-cli GROUP [SUBCOMMAND] [OPTIONS] [OPERANDS]
class CCliApp {
public:
    CCliApp();
    // The exit status (CliExit).
    int Run(const std::vector<std::string>& args);

private:
    std::vector<const CCliCommand*> Group(const std::string& group) const;
    int RunCommand(const CCliCommand& command, const std::vector<std::string>& args) const;
    std::string Overview() const;
    static std::string CommandHelp(const CCliCommand& command);
    std::string GroupHelp(const std::string& group) const;

    std::vector<CCliCommand> m_arrCommands;
};
