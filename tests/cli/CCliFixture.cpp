/*
 * Gives the command-line tests their shared steps: reading the files in the test's XDG folders,
 * running the binary through CCliRunner and preparing a mailbox on the private mail server.
 * StartServer belongs before AddMailbox, because the mailbox logs in as the user alice whom
 * StartServer creates. AddMailbox and Records go through Ok, so a command that fails inside them
 * is reported as a test failure with its error text.
 */
#include "CCliFixture.h"

#include <cstdlib>
#include <filesystem>

#include "records/CSafeFile.h"

std::string CCliFixture::DataFolder() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Osterlund/Tarnwick/";
}

std::string CCliFixture::ConfigFile() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Osterlund/Tarnwick.conf";
}

std::map<std::string, std::string> CCliFixture::Snapshot() {
    std::map<std::string, std::string> files;
    // With an error code a missing data folder gives an empty listing instead of an exception, so
    // a snapshot can be taken before the first command creates it.
    std::error_code ignored;
    std::vector<std::string> paths = {ConfigFile()};
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder(), ignored))
        paths.push_back(entry.path().string());
    for (const std::string& path : paths) {
        std::string bytes, error;
        // An unreadable or absent file gets no entry, so a file that appears or vanishes between
        // two snapshots makes them unequal.
        if (CSafeFile::Read(path, bytes, error))
            files[path] = bytes;
    }
    return files;
}

CCliResult CCliFixture::Cli(const std::vector<std::string>& args, const std::string& input) {
    return CCliRunner::Run(args, input);
}

std::string CCliFixture::Ok(const std::vector<std::string>& args, const std::string& input) {
    const CCliResult result = CCliRunner::Run(args, input);
    std::string words;
    for (const std::string& arg : args)
        words += arg + " ";
    // EXPECT lets the output still be returned after a failure; ASSERT would not compile in a
    // function that returns a value.
    EXPECT_EQ(result.m_nExit, 0) << words << "\n" << result.m_strErr;
    return result.m_strOut;
}

void CCliFixture::StartServer() {
    std::string error;
    ASSERT_TRUE(m_server.Start(error)) << error;
    ASSERT_TRUE(m_server.AddUser("alice", "secret"));
}

void CCliFixture::AddMailbox(const std::string& name, const std::string& password) {
    Ok({"account", "add", "--name", name, "--server", m_server.Host(), "--security", "none",
        "--port", std::to_string(m_server.Port()), "--user", "alice"},
       password + "\n");
}

std::vector<std::vector<std::string>> CCliFixture::Records() {
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : CCliRunner::Lines(Ok({"messages", "--tsv"})))
        records.push_back(CCliRunner::Fields(line));
    return records;
}

std::string CCliFixture::Mail(const std::string& from, const std::string& subject,
                              const std::string& body) {
    return "From: " + from + "\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject +
           "\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\nMessage-Id: <" + subject +
           "@example.com>\r\n\r\n" + body + "\r\n";
}
