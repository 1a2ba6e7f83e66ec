// The Dovecot fixture's own contract: what it refuses to store, and that its
// message count follows deliveries.
#include <gtest/gtest.h>

#include <string>

#include "CDovecotServer.h"

namespace {

TEST(DovecotServerTest, RefusesFieldsThePasswdFileCannotHold) {
    // A colon separates the fields of a passwd line and a line break ends it, so neither can be
    // part of a field. The last name needs its explicit length of 3, or the text would stop at the
    // zero byte and become a plain "a".
    const std::pair<std::string, std::string> refused[] = {
        {"", "pw"},     {"a:b", "pw"},  {"a", "p:w"},
        {"a/b", "pw"},  {"..", "pw"},   {".hidden", "pw"},
        {"a\nb", "pw"}, {"a", "p\r\n"}, {std::string("a\0b", 3), "pw"},
    };
    CDovecotServer server;
    for (const auto& [user, password] : refused)
        EXPECT_FALSE(server.AddUser(user, password)) << testing::PrintToString(user);
    EXPECT_TRUE(server.AddUser("ok.user-1", "any thing!"));
}

TEST(DovecotServerTest, CountsDeliveredMessages) {
    CDovecotServer server;
    // An unknown user gives -1, which keeps it apart from a known user without mail, who gives 0.
    EXPECT_EQ(server.MessageCount("bob"), -1);
    EXPECT_FALSE(server.Deliver("bob", "Subject: x\r\n\r\nbody\r\n"));
    ASSERT_TRUE(server.AddUser("bob", "pw"));
    EXPECT_EQ(server.MessageCount("bob"), 0);
    ASSERT_TRUE(server.DeliverAll("bob", {"Subject: 1\r\n\r\n", "Subject: 2\n\nLF only\n"}));
    EXPECT_EQ(server.MessageCount("bob"), 2);
}

} // namespace
