// What tarnwick-cli does with a damaged data file, with host names that
// hold a port, when memory runs out and when a file-size limit is reached.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CCliFixture.h"
#include "CFakePop3Server.h"
#include "CTestFiles.h"
#include "CUnwritableFolder.h"

namespace {
using CliFileSafetyTest = CCliFixture;

// The address sanitizer reserves terabytes of address space for its shadow
// memory at start, so a program built with it cannot start at all under an
// address-space limit; the out-of-memory tests run in the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// Cuts the last 10 bytes off the file (inside its last account) and returns
// what it holds now.
std::string Damage(const std::string& path) {
    std::string damaged = CTestFiles::Read(path);
    damaged.resize(damaged.size() - 10);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    return damaged;
}

TEST_F(CliFileSafetyTest, ReadersShowWhatADamagedDataFileHoldsAndChangeNoFile) {
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    Ok({"account", "add", "--name", "Work", "--server", "pop.example.org"}, "pw\n");
    const std::string path = DataFolder() + "TarnwickData";
    // Cut inside the second account: the first stays readable.
    const std::string damaged = Damage(path);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"account", "list"}, {"messages"}, {"account", "list"}}) {
        const CCliResult result = Cli(args);
        EXPECT_EQ(result.m_nExit, 2) << args[0];
        EXPECT_NE(result.m_strErr.find(path + ": the file is damaged"), std::string::npos)
            << result.m_strErr;
        if (args[0] == "account") {
            EXPECT_NE(result.m_strOut.find("Home"), std::string::npos) << result.m_strOut;
        }
        // Nothing is moved aside or rewritten by a command that saves nothing.
        EXPECT_EQ(CTestFiles::Read(path), damaged);
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
    }
}

TEST_F(CliFileSafetyTest, AWritingCommandMovesADamagedDataFileAsideAndGoesOn) {
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    Ok({"account", "add", "--name", "Work", "--server", "pop.example.org"}, "pw\n");
    const std::string path = DataFolder() + "TarnwickData";
    const std::string damaged = Damage(path);

    // As the tray program's next save: the damaged file goes aside, what was
    // read is written in its place, and the command does its work.
    const CCliResult added =
        Cli({"account", "add", "--name", "Spare", "--server", "pop.example.net"}, "pw\n");
    EXPECT_EQ(added.m_nExit, 0) << added.m_strErr;
    EXPECT_NE(added.m_strErr.find(path + ": the file is damaged"), std::string::npos)
        << added.m_strErr;
    EXPECT_NE(added.m_strErr.find("moved aside as " + path + ".damaged"), std::string::npos)
        << added.m_strErr;
    EXPECT_EQ(CTestFiles::Read(path + ".damaged"), damaged);

    // The file is whole again: readers see no damage, the mailboxes read and the new one.
    const CCliResult list = Cli({"account", "list"});
    EXPECT_EQ(list.m_nExit, 0) << list.m_strErr;
    EXPECT_EQ(list.m_strErr, "");
    EXPECT_NE(list.m_strOut.find("Home"), std::string::npos) << list.m_strOut;
    EXPECT_NE(list.m_strOut.find("Spare"), std::string::npos) << list.m_strOut;
}

TEST_F(CliFileSafetyTest, AWritingCommandNeverWritesOverADataFileItCannotRead) {
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    const std::string path = DataFolder() + "TarnwickData";
    // Not a regular file: it cannot be read, even by root.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    const CCliResult refused =
        Cli({"account", "add", "--name", "Spare", "--server", "pop.example.net"}, "pw\n");
    EXPECT_EQ(refused.m_nExit, 2);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

// A change to the profile that cannot reach its file is said once, with the
// file and the cause, and the command ends with status 2; the file stays as
// it was. A command that only reads is not failed for it.
TEST_F(CliFileSafetyTest, ACommandWhoseProfileCannotBeWrittenSaysWhyAndFails) {
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    const std::string file = ConfigFile();
    const std::string before = CTestFiles::Read(file);
    ASSERT_FALSE(before.empty());
    CUnwritableFolder locked(file.substr(0, file.rfind('/')));
    std::string why;
    if (!locked.Lock(why))
        GTEST_SKIP() << why;
    const std::string told = "tarnwick-cli: cannot write the settings to " + file + ": " +
                             CUnwritableFolder::Cause() + "\n";
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"settings", "set", "Schedule", "CheckInterval", "45"},
             {"account", "set", "Home", "--client-id", "my-client.apps.example.com"},
             {"account", "set", "Home", "--trust-fingerprint", "none"},
         }) {
        const CCliResult result = Cli(args);
        EXPECT_EQ(result.m_nExit, 2) << args[0] << " " << args[3];
        EXPECT_EQ(result.m_strErr, told) << args[0] << " " << args[3];
        EXPECT_EQ(CTestFiles::Read(file), before);
    }
    const CCliResult read = Cli({"settings", "get", "Schedule", "CheckInterval"});
    EXPECT_EQ(read.m_nExit, 0) << read.m_strErr;
    EXPECT_EQ(read.m_strOut, "20\n");
    EXPECT_EQ(Cli({"account", "list"}).m_nExit, 0);
}

TEST_F(CliFileSafetyTest, AServerWithAPortIsToldToUseThePortOption) {
    const CCliResult refused =
        Cli({"account", "add", "--name", "Home", "--server", "pop.example.com:995"}, "pw\n");
    EXPECT_EQ(refused.m_nExit, 2);
    EXPECT_NE(refused.m_strErr.find("--port"), std::string::npos) << refused.m_strErr;
    // An IPv6 literal holds colons and is a host all the same.
    Ok({"account", "add", "--name", "Local", "--server", "::1", "--port", "995"}, "pw\n");
    EXPECT_NE(Ok({"account", "list"}).find("::1"), std::string::npos);
}
TEST_F(CliFileSafetyTest, AFileSizeLimitFailsTheSaveLikeAFullDisk) {
    // Files of a few kilobytes, written while no limit holds.
    for (int i = 0; i < 40; ++i)
        Ok({"account", "add", "--name", "Box " + std::to_string(i), "--server",
            "pop" + std::to_string(i) + ".example.com"},
           "pw\n");
    for (int i = 0; i < 120; ++i)
        Ok({"blacklist", "add", "sender" + std::to_string(i) + "@bulk.example"});
    const std::string data = DataFolder() + "TarnwickData";
    const std::string blacklist = DataFolder() + "BList.lst";
    ASSERT_GT(std::filesystem::file_size(data), 2048u);
    ASSERT_GT(std::filesystem::file_size(blacklist), 2048u);
    const std::string tooLarge =
        "File too large: it would pass the file-size limit of this session (ulimit -f)";

    struct CCase {
        std::vector<std::string> args;
        std::string input;
        std::string file; // the file whose save fails
    };
    const std::vector<CCase> cases = {
        {{"account", "add", "--name", "Another", "--server", "pop.example.net"}, "pw\n", data},
        {{"blacklist", "add", "one.more@bulk.example"}, "", blacklist},
    };
    for (const CCase& c : cases) {
        const auto before = Snapshot();
        // Reading works under the limit; a save beyond it fails with a
        // message and status 2 instead of a kill, and the old file stays.
        EXPECT_EQ(CCliRunner::RunWithFileSizeLimit(2, {"account", "list"}).m_nExit, 0);
        const CCliResult result = CCliRunner::RunWithFileSizeLimit(2, c.args, c.input);
        EXPECT_EQ(result.m_nExit, 2) << c.args[0] << ": " << result.m_strErr;
        EXPECT_NE(result.m_strErr.find("tarnwick-cli: " + c.file + ": " + tooLarge),
                  std::string::npos)
            << result.m_strErr;
        EXPECT_EQ(Snapshot(), before) << c.args[0];
    }
}

TEST_F(CliFileSafetyTest, RunningOutOfMemoryEndsWithStatusTwoAndChangesNoFile) {
    if (!kAddressSpaceCanBeLimited)
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    // The binary runs in well under 100 MB; under a limit of 256 MB a
    // blacklist of 1 GB cannot be held (it is read whole), and the
    // allocation fails as it does when the machine runs out. The file is
    // sparse, so it takes no disk.
    constexpr std::size_t kLimitMb = 256;
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    Ok({"blacklist", "add", "spam@bad.example"});
    const std::string list = DataFolder() + "BList.lst";
    const auto before = Snapshot();

    // The limit alone leaves the program working.
    const CCliResult fits = CCliRunner::RunWithAddressSpace(kLimitMb, {"blacklist", "show"});
    EXPECT_EQ(fits.m_nExit, 0) << fits.m_strErr;
    EXPECT_EQ(fits.m_strErr, "");

    std::filesystem::resize_file(list, std::uintmax_t{1} << 30);
    const auto written = std::filesystem::last_write_time(list);
    const CCliResult result = CCliRunner::RunWithAddressSpace(kLimitMb, {"blacklist", "show"});
    EXPECT_EQ(result.m_nExit, 2) << result.m_strErr;
    EXPECT_EQ(result.m_strErr, "tarnwick-cli: out of memory; the command was not finished\n");
    EXPECT_EQ(result.m_strOut, "");
    // The huge list is as it was made; cut back, every file is as before.
    EXPECT_EQ(std::filesystem::file_size(list), std::uintmax_t{1} << 30);
    EXPECT_EQ(std::filesystem::last_write_time(list), written);
    std::filesystem::resize_file(list, before.at(list).size());
    EXPECT_EQ(Snapshot(), before);
}

// test-message reads a message file only as far as the screen looks: its
// header, bounded as a header from a server is, and the size. A file larger
// than the largest message the screen can size is refused before it is
// read; the size is never cut to 32 bits. The files are sparse, so they take
// no disk; under an address-space limit a whole read of any of them fails.
TEST_F(CliFileSafetyTest, TestMessageRefusesAFileLargerThanAMessageCanBe) {
    const std::string home = std::getenv("HOME");
    const std::string crlf = "From: a@example.com\r\nSubject: hello\r\n\r\n";
    const std::string lf = "From: a@example.com\nSubject: hello\n\n";
    const std::string largest = "4294967295 bytes of the largest message Tarnwick screens\n";
    struct CCase {
        const char* m_pszLabel;
        std::string m_strStart;  // the file's first bytes, followed by zeros
        std::uintmax_t m_nBytes; // up to this size
        std::string m_strError;  // after "tarnwick-cli: FILE: "; "" when it is screened
    };
    const std::vector<CCase> cases = {
        {"5 GB", crlf, std::uintmax_t{5} << 30,
         "the file is 5368709120 bytes, larger than the " + largest},
        {"4 GB", crlf, std::uintmax_t{4} << 30,
         "the file is 4294967296 bytes, larger than the " + largest},
        {"4 GB less a byte, LF line ends", lf, (std::uintmax_t{4} << 30) - 1,
         "with CR LF line ends the message is larger than the " + largest},
        {"4 GB less a byte", crlf, (std::uintmax_t{4} << 30) - 1, ""},
        {"a header of over 4 MB", "From: a@example.com\r\nX-Pad: ", 5u << 20,
         "the header is larger than the 4194304 bytes Tarnwick reads of a message's header\n"},
    };
    const std::string small = home + "/small-header.txt";
    std::ofstream(small, std::ios::binary) << crlf;
    const auto run = [](const std::vector<std::string>& args) {
        return kAddressSpaceCanBeLimited ? CCliRunner::RunWithAddressSpace(256, args)
                                         : CCliRunner::Run(args);
    };
    const CCliResult expected = run({"test-message", small, "--size", "4294967295"});
    ASSERT_EQ(expected.m_nExit, 0) << expected.m_strErr;
    for (const CCase& c : cases) {
        const std::string file = home + "/message.eml";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.m_strStart;
        std::filesystem::resize_file(file, c.m_nBytes);
        const CCliResult result = run({"test-message", file});
        if (c.m_strError.empty()) {
            EXPECT_EQ(result.m_nExit, 0) << c.m_pszLabel << ": " << result.m_strErr;
            EXPECT_EQ(result.m_strOut, expected.m_strOut) << c.m_pszLabel;
        } else {
            EXPECT_EQ(result.m_nExit, 2) << c.m_pszLabel;
            EXPECT_EQ(result.m_strErr, "tarnwick-cli: " + file + ": " + c.m_strError)
                << c.m_pszLabel;
            EXPECT_EQ(result.m_strOut, "") << c.m_pszLabel;
        }
        std::filesystem::remove(file);
    }
}

TEST_F(CliFileSafetyTest, ACheckThatRunsOutOfMemoryEndsWithStatusTwoAndSavesNothing) {
    if (!kAddressSpaceCanBeLimited)
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    // A new message listed at 1 GB is downloaded whole (the size test and
    // the download limit are off), and its body keeps coming: under 256 MB the buffer for it cannot
    // grow that far.
    const std::string header = "From: Ann <ann@example.org>\r\nTo: u@example.org\r\n"
                               "Subject: big\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\n";
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", "-ERR unknown command\r\n")
        .Reply("STAT\r\n", "+OK 1 1073741824\r\n")
        .Reply("UIDL\r\n", "-ERR unknown command\r\n")
        .Reply("STAT\r\n", "+OK 1 1073741824\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 1073741824\r\n.\r\n")
        .Reply("TOP 1 0\r\n", "+OK\r\n" + header + "\r\n.\r\n")
        .Reply("RETR 1\r\n", "+OK\r\n" + header + "\r\n")
        .Flood("X-Filler: " + std::string(1000, 'x') + "\r\n", 0);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    Ok({"account", "add", "--name", "Big", "--server", "127.0.0.1", "--security", "none", "--port",
        std::to_string(server.Port()), "--user", "u"},
       "p\n");
    Ok({"settings", "set", "Filters", "LargeMsgCheck", "0"});
    Ok({"settings", "set", "View", "AbortOnSize", "0"});
    const std::string data = DataFolder() + "TarnwickData";
    const std::string before = CTestFiles::Read(data);

    const CCliResult result = CCliRunner::RunWithAddressSpace(256, {"check", "--quiet"});
    EXPECT_EQ(result.m_nExit, 2) << result.m_strErr;
    EXPECT_NE(result.m_strErr.find("tarnwick-cli: Out of memory\n"), std::string::npos)
        << result.m_strErr;
    EXPECT_TRUE(server.Finish()) << server.Failure() << "\n" << server.Written();
    // The check saved nothing: no record of the message that did not fit.
    EXPECT_EQ(CTestFiles::Read(data), before);
}

} // namespace
