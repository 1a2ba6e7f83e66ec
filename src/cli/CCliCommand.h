#pragma once

#include <vector>

#include "CCommandLine.h"

class CCliSession;

// Exit statuses of tarnwick-cli.
enum CliExit : int {
    EXIT_OK = 0,
    EXIT_CHECK_FAILED = 1, // a check met a mailbox error or a dial error
    EXIT_BAD = 2,          // bad usage, bad input, a file error, Tarnwick running
};

// One command of the program: its words, its options, how many operands it
// takes, whether it changes files (and so needs the single-instance lock),
// its help and the function that runs it.
struct CCliCommand {
    const char* m_pszGroup; // "account", "check", ...
    const char* m_pszName;  // "add", or "" for a command of one word
    const char* m_pszUsage; // the synopsis after the program name
    const char* m_pszSummary;
    const char* m_pszHelp; // the paragraph --help prints after the synopsis
    std::vector<CCommandLine::COption> m_arrOptions;
    int m_nMinOperands;
    int m_nMaxOperands;
    bool m_bWrites;
    int (*m_pfnRun)(CCliSession& session, const CCommandLine& args);
};

// Each command group adds its commands to the table.
void AddAccountCommands(std::vector<CCliCommand>& table);
void AddCheckCommands(std::vector<CCliCommand>& table);
void AddMessageCommands(std::vector<CCliCommand>& table);
void AddFilterCommands(std::vector<CCliCommand>& table);
void AddSettingsCommands(std::vector<CCliCommand>& table);
