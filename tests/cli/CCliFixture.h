#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CCliRunner.h"
#include "CDovecotServer.h"

// The files tarnwick-cli works on, in the test's temporary home, and the
// steps most tests share.
class CCliFixture : public testing::Test {
protected:
    static std::string DataFolder(); // ends with '/'
    static std::string ConfigFile();

    // Every file of the profile and the data folder with its bytes, to show
    // that a refused command changed nothing.
    static std::map<std::string, std::string> Snapshot();

    // Runs the binary; `input` goes to its standard input.
    static CCliResult Cli(const std::vector<std::string>& args, const std::string& input = "");
    // Runs a command that must succeed; its standard output.
    static std::string Ok(const std::vector<std::string>& args, const std::string& input = "");

    // Starts the private Dovecot with user alice (password "secret").
    void StartServer();
    // Adds mailbox `name` on the private server for alice.
    void AddMailbox(const std::string& name, const std::string& password = "secret");
    // The records of `messages --tsv`, as fields.
    static std::vector<std::vector<std::string>> Records();

    // A plain message that passes the built-in spam tests.
    static std::string Mail(const std::string& from, const std::string& subject,
                            const std::string& body = "See you at noon in the usual place.");

    CDovecotServer m_server;
};
