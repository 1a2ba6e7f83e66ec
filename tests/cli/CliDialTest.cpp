// The dial rules around a check, with a stand-in nmcli on PATH that the
// child process inherits.
#include "CCliFixture.h"
#include "DialFakeNmcli.h"

namespace {
using CliDialTest = CCliFixture;

TEST_F(CliDialTest, TheDialRulesDecideWhetherAndHowTheCheckRuns) {
    StartServer();
    ASSERT_TRUE(m_server.Deliver("alice", Mail("Alice <alice@example.com>", "Lunch")));
    AddMailbox("Home");
    CFakeNmcli nmcli;
    nmcli.SetEntries("Home DSL\n");
    Ok({"settings", "set", "Dun", "UseDun", "1"});
    Ok({"settings", "set", "Dun", "DialUpService", "Home DSL"});

    // Dial-up only and never dial, with no connection up: no mailbox is
    // contacted and the data file is not saved.
    Ok({"settings", "set", "Dun", "NoDial", "1"});
    const std::string data = DataFolder() + "TarnwickData";
    const std::string before = Snapshot()[data];
    CCliResult result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 1);
    EXPECT_NE(result.m_strErr.find("the check did not run"), std::string::npos) << result.m_strErr;
    EXPECT_EQ(result.m_strOut, "");
    EXPECT_EQ(Snapshot()[data], before);
    EXPECT_EQ(nmcli.CountOf("[connection][up]"), 0);

    // Dialling that fails ends the check before any mailbox, as one error.
    Ok({"settings", "set", "Dun", "NoDial", "0"});
    nmcli.SetUpResult(4, "Error: Connection activation failed: no carrier");

    result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 1);
    EXPECT_NE(result.m_strErr.find("dialling failed: Error: Connection activation failed"),
              std::string::npos)
        << result.m_strErr;
    EXPECT_NE(result.m_strOut.find(", 1 Server error(s)"), std::string::npos) << result.m_strOut;
    EXPECT_EQ(Snapshot()[data], before);
    EXPECT_EQ(nmcli.CountOf("[connection][up][id][Home DSL]"), 1);

    // A dial that works: the mail is read, and the line the check brought up
    // is taken down again (DropLine).
    nmcli.SetUpResult(0, "");
    nmcli.SetUpLeaves("Home DSL:ppp:activated\n");
    result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_NE(result.m_strOut.find("Home 1 new message(s)"), std::string::npos);
    EXPECT_EQ(nmcli.CountOf("[connection][up][id][Home DSL]"), 2);
    EXPECT_EQ(nmcli.CountOf("[connection][down][id][Home DSL]"), 1);
}
} // namespace
