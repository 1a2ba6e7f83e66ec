// The CAPA listing and the CAPA command, against the scripted server and
// against Dovecot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDovecotServer.h"
#include "CFakePop3Server.h"
#include "pop3/CPop3Capabilities.h"
#include "pop3/CPop3Connection.h"

namespace {

using Words = std::vector<std::string>;

TEST(Pop3CapabilitiesTest, ListingLines) {
    // One listing, one name to ask for and the answer. Arguments are empty both for a name that
    // has none and for a name that is absent, so the has field is needed to tell the two apart.
    // Names are matched whole and without regard to case, and arguments keep their case: "SASL
    // PLAIN Login" gives PLAIN and Login.
    struct SCase {
        const char* label;
        std::string listing;
        const char* name;
        bool has;
        Words arguments;
    } cases[] = {
        {"plain name", "TOP\r\nUSER\r\n", "USER", true, {}},
        {"name folded", "stls\r\n", "STLS", true, {}},
        {"asked in lower case", "PIPELINING\r\n", "pipelining", true, {}},
        {"arguments kept as sent", "SASL PLAIN Login\r\n", "SASL", true, {"PLAIN", "Login"}},
        {"blanks and tabs between words", "SASL \t PLAIN  X\r\n", "sasl", true, {"PLAIN", "X"}},
        {"last line without CR LF",
         "TOP\r\nIMPLEMENTATION Dovecot",
         "IMPLEMENTATION",
         true,
         {"Dovecot"}},
        {"LF only", "UIDL\nTOP\n", "TOP", true, {}},
        {"first of a repeated name wins", "EXPIRE 30\r\nexpire NEVER\r\n", "EXPIRE", true, {"30"}},
        {"dot-stuffed line", "..X-DOTTED\r\n", ".X-DOTTED", true, {}},
        {"empty and blank lines skipped", "\r\n  \r\nTOP\r\n", "TOP", true, {}},
        {"a prefix is not the name", "STLSX\r\n", "STLS", false, {}},
        {"an argument is not a name", "SASL STLS\r\n", "STLS", false, {}},
        {"empty listing", "", "TOP", false, {}},
    };
    for (const SCase& c : cases) {
        CPop3Capabilities capabilities;
        capabilities.Parse(c.listing);
        EXPECT_EQ(capabilities.Has(c.name), c.has) << c.label;
        EXPECT_EQ(capabilities.Arguments(c.name), c.arguments) << c.label;
    }
}

TEST(Pop3CapabilitiesTest, ListingIsBounded) {
    std::string listing;
    // Offers 50 names more than are kept. Numbering from 0 makes the last one kept X-(kMaxEntries
    // - 1), so X-kMaxEntries, asked for below, is the first to be dropped.
    for (std::size_t i = 0; i < CPop3Capabilities::kMaxEntries + 50; ++i)
        listing += "X-" + std::to_string(i) + "\r\n";
    CPop3Capabilities capabilities;
    capabilities.Parse(listing);
    EXPECT_EQ(capabilities.Entries().size(), CPop3Capabilities::kMaxEntries);
    EXPECT_TRUE(capabilities.Has("X-0"));
    EXPECT_FALSE(capabilities.Has("X-" + std::to_string(CPop3Capabilities::kMaxEntries)));
    // Parsing again replaces the full list, so one entry is left. If it added to the old one, TOP
    // would find no room.
    capabilities.Parse("TOP\r\n");
    EXPECT_EQ(capabilities.Entries().size(), 1u);
}

struct SScriptCase {
    const char* label;
    // The raw bytes sent in answer to CAPA, including the line with a single dot that ends a
    // listing. A refusal has no such line.
    std::string reply;
    bool result;
    Words names;
};

TEST(Pop3CapabilitiesTest, CapaCommandOnTheWire) {
    const SScriptCase cases[] = {
        {"listing",
         "+OK Capability list follows\r\nTOP\r\nUSER\r\nUIDL\r\n.\r\n",
         true,
         {"TOP", "USER", "UIDL"}},
        {"empty listing", "+OK\r\n.\r\n", true, {}},
        // A refusal is one line and ends the read at once.
        {"refused", "-ERR unknown command\r\n", false, {}},
    };
    for (const SScriptCase& c : cases) {
        CFakePop3Server server;
        // The script pairs each command with its reply, in the order the client has to send them.
        server.Send("+OK ready\r\n")
            .Reply("USER u\r\n", "+OK\r\n")
            .Reply("PASS p\r\n", "+OK\r\n")
            .Reply("CAPA\r\n", c.reply)
            .Reply("QUIT\r\n", "+OK\r\n");
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        CPop3Connection pop3;
        // A limit on the wait lets the test fail instead of hanging if the client expects a line
        // that the script never sends, such as a closing dot after a refusal.
        pop3.SetReplyTimeout(5000);
        ASSERT_TRUE(pop3.Login("127.0.0.1", "u", "p", server.Port())) << c.label;
        EXPECT_EQ(pop3.QueryCapabilities(), c.result) << c.label;
        Words names;
        for (const auto& entry : pop3.Capabilities().Entries())
            names.push_back(entry.m_strName);
        // An empty listing and a refusal both leave no names; only the result of QueryCapabilities
        // tells them apart.
        EXPECT_EQ(names, c.names) << c.label;
        // Quit must succeed after a refused CAPA too, which shows that the session is still usable
        // and in step with the server.
        EXPECT_TRUE(pop3.Quit()) << c.label;
        EXPECT_TRUE(server.Finish()) << c.label << ": " << server.Failure();
        // The exact bytes show that Login does not ask for capabilities itself: CAPA goes out
        // once, when QueryCapabilities is called.
        EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nCAPA\r\nQUIT\r\n") << c.label;
    }
}

TEST(Pop3CapabilitiesTest, DovecotListsWhatItCanDo) {
    CDovecotServer server;
    ASSERT_TRUE(server.AddUser("alice", "secret"));
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    ASSERT_TRUE(pop3.Login(server.Host(), "alice", "secret", server.Port()));
    ASSERT_TRUE(pop3.QueryCapabilities()) << pop3.LastReply();
    // After the login; USER and SASL are listed only before it.
    for (const char* name : {"TOP", "UIDL", "PIPELINING", "RESP-CODES"})
        EXPECT_TRUE(pop3.Capabilities().Has(name)) << name;
    // A new login starts without the old list.
    EXPECT_TRUE(pop3.Quit());
    ASSERT_TRUE(pop3.Login(server.Host(), "alice", "secret", server.Port()));
    // The same connection object logs in again, and its list is empty until the next query. Code
    // that relies on a capability has to call QueryCapabilities after each login.
    EXPECT_TRUE(pop3.Capabilities().IsEmpty());
    EXPECT_TRUE(pop3.Quit());
}

} // namespace
