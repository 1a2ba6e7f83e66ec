// The mailbox list: fields stored as the mailbox dialogs store them, and the
// password taken from standard input only.
#include "CCliFixture.h"

namespace {
using CliAccountTest = CCliFixture;

std::vector<std::vector<std::string>> Accounts() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line :
         CCliRunner::Lines(CCliRunner::Run({"account", "list", "--tsv"}).m_strOut))
        rows.push_back(CCliRunner::Fields(line));
    return rows;
}

TEST_F(CliAccountTest, FieldsAreStoredAsTheMailboxDialogsStoreThem) {
    Ok({"account", "add", "--name", "  Home  ", "--server", " pop.example.com ", "--user",
        " alice "},
       "pw\n");
    Ok({"account", "add", "--name", "home", "--server", "10.0.0.1", "--port", "995", "--timeout",
        "600", "--no-filter"},
       "\n");
    const std::vector<std::vector<std::string>> expected = {
        {"0", "Home", "pop.example.com", "110", "alice", "30", "on", "ok", ""},
        {"1", "home", "10.0.0.1", "995", "", "600", "off", "ok", ""},
    };
    EXPECT_EQ(Accounts(), expected);

    // A mailbox may keep its own name; another's is refused.
    Ok({"account", "set", "Home", "--name", "Home", "--timeout", "1", "--filter", "off"});
    EXPECT_EQ(Cli({"account", "set", "Home", "--name", "home"}).m_nExit, 2);
    // #INDEX names a mailbox when no mailbox has that name.
    Ok({"account", "set", "#1", "--name", " Work ", "--filter", "on", "--user", "bob"});
    const std::vector<std::vector<std::string>> changed = {
        {"0", "Home", "pop.example.com", "110", "alice", "1", "off", "ok", ""},
        {"1", "Work", "10.0.0.1", "995", "bob", "600", "on", "ok", ""},
    };
    EXPECT_EQ(Accounts(), changed);

    Ok({"account", "remove", "Home"});
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0][1], "Work");
    // The data file never holds the password as plain text.
    std::string bytes;
    for (const auto& [path, content] : Snapshot())
        bytes += content;
    EXPECT_EQ(bytes.find("pw"), std::string::npos);
}

TEST_F(CliAccountTest, TheReadablePasswordReachesTheServer) {
    StartServer();
    // A CR LF line end is not part of the password.
    Ok({"account", "add", "--name", "Home", "--server", m_server.Host(), "--port",
        std::to_string(m_server.Port()), "--user", "alice"},
       "wrong\r\n");
    EXPECT_EQ(Cli({"check"}).m_nExit, 1);
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0][7], "failed");
    EXPECT_EQ(Accounts()[0][8], "User name or Password not recognized by the POP3 server");

    Ok({"account", "set", "Home", "--password-stdin"}, "secret\r\n");
    const CCliResult result = Cli({"check"});
    EXPECT_EQ(result.m_nExit, 0) << result.m_strErr;
    EXPECT_EQ(Accounts()[0][7], "ok");
    // The last error text stays until another failure replaces it.
    EXPECT_EQ(Accounts()[0][8], "User name or Password not recognized by the POP3 server");
}

} // namespace
