// What tarnwick-cli does with a damaged data file, with host names that
// hold a port, and when memory runs out.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CCliFixture.h"

namespace {
using CliFileSafetyTest = CCliFixture;

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CliFileSafetyTest, ReadersShowWhatADamagedDataFileHoldsAndChangeNoFile) {
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    Ok({"account", "add", "--name", "Work", "--server", "pop.example.org"}, "pw\n");
    const std::string path = DataFolder() + "TarnwickData";
    // Cut inside the second account: the first stays readable.
    std::string damaged = Bytes(path);
    damaged.resize(damaged.size() - 10);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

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
        EXPECT_EQ(Bytes(path), damaged);
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
    }
    // A command that writes stops before it changes anything.
    EXPECT_EQ(Cli({"account", "remove", "Home"}).m_nExit, 2);
    EXPECT_EQ(Bytes(path), damaged);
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
TEST_F(CliFileSafetyTest, RunningOutOfMemoryEndsWithStatusTwoAndChangesNoFile) {
    // The binary runs in well under 100 MB; under a limit of 256 MB a header
    // file of 1 GB cannot be held, and the allocation fails as it does when
    // the machine runs out. The file is sparse, so it takes no disk.
    constexpr std::size_t kLimitMb = 256;
    Ok({"account", "add", "--name", "Home", "--server", "pop.example.com"}, "pw\n");
    const std::string small = std::string(std::getenv("HOME")) + "/small-header.txt";
    const std::string huge = std::string(std::getenv("HOME")) + "/huge-header.txt";
    std::ofstream(small, std::ios::binary) << "From: a@example.com\r\nSubject: hello\r\n\r\n";
    std::ofstream(huge, std::ios::binary) << "From: a@example.com\r\nSubject: hello\r\n";
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 30);
    const auto before = Snapshot();

    // The limit alone leaves the program working.
    const CCliResult fits = CCliRunner::RunWithAddressSpace(kLimitMb, {"test-message", small});
    EXPECT_EQ(fits.m_nExit, 0) << fits.m_strErr;
    EXPECT_EQ(fits.m_strErr, "");

    const CCliResult result = CCliRunner::RunWithAddressSpace(kLimitMb, {"test-message", huge});
    EXPECT_EQ(result.m_nExit, 2) << result.m_strErr;
    EXPECT_EQ(result.m_strErr, "tarnwick-cli: out of memory; the command was not finished\n");
    EXPECT_EQ(result.m_strOut, "");
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
