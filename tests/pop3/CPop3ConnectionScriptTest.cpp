// CPop3Connection against a scripted server: what a real server will not do,
// and the exact bytes the client writes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CFakePop3Server.h"
#include "CTestNames.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"

namespace {

// One text stands for several greeting failures: silence, a close before the line ends, a refusal
// such as "-ERR busy" and a line too short to hold "+OK". It speaks of a timeout even when the
// server answered at once.
const char* const kGreetingText =
    "Tarnwick timed out while waiting for a command response from the POP3 server";
const char* const kStatText = "Error retrieving the STAT response from the POP3 server";
// Reported when the reply starts with "+ok" or "+Ok" instead of "+OK"; a plain -ERR gives
// kStatText instead.
const char* const kStatCaseText = "POP3 server did not respond correctly to the STAT response";
const char* const kListText = "Error retrieving the LIST command from the POP3 server";

// A connection whose error texts are collected in order.
struct CClient {
    // The sink captures this, so a client has to stay where it was constructed: a copied or moved
    // one would still report into the first object's list.
    CClient() {
        m_pop3.SetErrorSink([this](const std::string& text) { m_arrErrors.push_back(text); });
    }
    CPop3Connection m_pop3;
    std::vector<std::string> m_arrErrors;
};

// The usual start of a script: greeting, USER u, PASS p accepted.
CFakePop3Server& LoggedIn(CFakePop3Server& server) {
    // Send speaks without waiting, as a greeting must, while Reply first waits for the exact
    // command. The server is returned so that a test can append the rest of its script to the same
    // chain.
    return server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK in\r\n");
}

void Start(CFakePop3Server& server) {
    // ASSERT_TRUE can only be used in a function returning void. A failure ends this helper, not
    // the test that called it; FetchedText returns a string and so starts its server itself with
    // EXPECT_TRUE.
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
}

bool LogIn(CClient& client, const CFakePop3Server& server, const std::string& user = "u",
           const std::string& password = "p") {
    // The port is known once the server has started, so Start must come before this call. The
    // default user and password are the ones LoggedIn scripts.
    return client.m_pop3.Login("127.0.0.1", user, password, server.Port());
}

// The text FetchMessage gives for a mailbox of one message (listed at 10
// bytes) whose RETR reply is `reply`; the whole session must go as scripted.
std::string FetchedText(const std::string& reply) {
    CFakePop3Server server;
    // FetchMessage needs the listed size before it can ask for the message, so a single call
    // produces STAT, LIST and RETR in this order. A script without the first two would not match
    // what the client sends.
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 1 10\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 10\r\n.\r\n")
        .Reply("RETR 1\r\n", reply)
        .Reply("QUIT\r\n", "+OK\r\n");
    std::string error;
    EXPECT_TRUE(server.Start(error)) << error;
    CClient client;
    EXPECT_TRUE(LogIn(client, server));
    CRawMessage message;
    EXPECT_TRUE(client.m_pop3.FetchMessage(1, message));
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_TRUE(server.Finish()) << server.Failure();
    return message.Text();
}

// A port on 127.0.0.1 that refuses connections.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one, which getsockname then reports. The
    // socket never listens and is closed before the port is returned, so a connect to that port
    // finds nobody and is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Finish confirms that the script ran to its end, and Written compares the bytes themselves, so an
// extra command or a different line ending would show. The session counts as open from the
// accepted PASS until Quit.
TEST(Pop3ScriptTest, LoginSendsUserThenPass) {
    CFakePop3Server server;
    LoggedIn(server).Reply("QUIT\r\n", "+OK bye\r\n");
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    EXPECT_TRUE(client.m_pop3.IsSessionOpen());
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_FALSE(client.m_pop3.IsSessionOpen());
    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nQUIT\r\n");
    EXPECT_TRUE(client.m_arrErrors.empty());
}

// One failed login: what the server says at each step, the credentials used, the one text expected
// and the complete bytes the client may write.
struct LoginFailure {
    const char* label;
    std::string greeting;  // sent at once
    std::string userReply; // "" when USER is never expected
    std::string passReply; // "" when PASS is never expected
    std::string user;
    std::string password;
    std::string error;
    std::string written;
};

// Each row ends with QUIT, even after a refused greeting. In the line break rows the command
// itself is missing from the written bytes: "u\r\nDELE 1" sent as it stands would reach the server
// as USER u followed by a separate DELE 1, so the client must refuse before writing. A lone \n or
// \r is refused in the same way.
const LoginFailure kLoginFailures[] = {
    {.label = "greeting not +OK",
     .greeting = "-ERR busy\r\n",
     .userReply = "",
     .passReply = "",
     .user = "u",
     .password = "p",
     .error = kGreetingText,
     .written = "QUIT\r\n"},
    {.label = "greeting too short",
     .greeting = "+O\r\n",
     .userReply = "",
     .passReply = "",
     .user = "u",
     .password = "p",
     .error = kGreetingText,
     .written = "QUIT\r\n"},
    {.label = "user refused",
     .greeting = "+OK\r\n",
     .userReply = "-ERR who\r\n",
     .passReply = "",
     .user = "u",
     .password = "p",
     .error = "User Name not recognized by the POP3 server",
     .written = "USER u\r\nQUIT\r\n"},
    {.label = "password refused",
     .greeting = "+OK\r\n",
     .userReply = "+OK\r\n",
     .passReply = "-ERR [AUTH] Authentication failed.\r\n",
     .user = "u",
     .password = "p",
     .error = "User name or Password not recognized by the POP3 server",
     .written = "USER u\r\nPASS p\r\nQUIT\r\n"},
    {.label = "line break in the user name",
     .greeting = "+OK\r\n",
     .userReply = "",
     .passReply = "",
     .user = "u\r\nDELE 1",
     .password = "p",
     .error = "Failed to send the USER command to the POP3 server",
     .written = "QUIT\r\n"},
    {.label = "line feed in the user name",
     .greeting = "+OK\r\n",
     .userReply = "",
     .passReply = "",
     .user = "u\nSTAT",
     .password = "p",
     .error = "Failed to send the USER command to the POP3 server",
     .written = "QUIT\r\n"},
    {.label = "carriage return in the password",
     .greeting = "+OK\r\n",
     .userReply = "+OK\r\n",
     .passReply = "",
     .user = "u",
     .password = "p\rDELE 1",
     .error = "Failed to send the PASS command to the POP3 server",
     .written = "USER u\r\nQUIT\r\n"},
};

// Empty on purpose: the base class already supplies GetParam, and the rows carry all the data.
class LoginFailureTest : public testing::TestWithParam<LoginFailure> {};

TEST_P(LoginFailureTest, ReportsQuitsAndCloses) {
    const LoginFailure& c = GetParam();
    CFakePop3Server server;
    server.Send(c.greeting);
    // An empty reply leaves the command out of the script, so a client that sent it anyway would
    // meet a server waiting for QUIT.
    if (!c.userReply.empty())
        server.Reply("USER " + c.user + "\r\n", c.userReply);
    if (!c.passReply.empty())
        server.Reply("PASS " + c.password + "\r\n", c.passReply);
    server.Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    EXPECT_FALSE(LogIn(client, server, c.user, c.password)) << c.label;
    EXPECT_FALSE(client.m_pop3.IsSessionOpen());
    // The list must hold exactly one text: the QUIT that follows the failure may not add a second
    // one.
    EXPECT_EQ(client.m_arrErrors, std::vector<std::string>{c.error}) << c.label;
    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(server.Written(), c.written) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Login, LoginFailureTest, testing::ValuesIn(kLoginFailures),
                         CTestNames::ByLabel());

TEST(Pop3ScriptTest, GreetingSilenceOrCloseIsTheGreetingFailure) {
    for (bool close : {false, true}) {
        CFakePop3Server server;
        // The partial greeting starts with "+OK" but has no line end, so it must not pass as a
        // greeting once the connection closes. The other round says nothing for 3000 ms, ten times
        // the client's timeout of 300 ms, so the timeout is what ends the wait.
        if (close)
            server.Send("+OK rea").Close();
        else
            server.Stall(3000);
        Start(server);
        CClient client;
        client.m_pop3.SetReplyTimeout(300);
        EXPECT_FALSE(LogIn(client, server));
        EXPECT_EQ(client.m_arrErrors, std::vector<std::string>{kGreetingText});
        EXPECT_FALSE(client.m_pop3.IsSessionOpen());
    }
}

TEST(Pop3ScriptTest, UnreachableServersCannotBeConnected) {
    // Three causes with one fixed text. The .invalid domain is reserved and does not resolve, the
    // closed port refuses, and 70000 lies above the highest port, 65535. Cut to 16 bits it would
    // become 4464, so the number must be rejected rather than wrapped.
    const std::pair<std::string, int> targets[] = {
        {"no-such-host.invalid", 110}, {"127.0.0.1", ClosedPort()}, {"127.0.0.1", 70000}};
    for (const auto& [host, port] : targets) {
        CClient client;
        EXPECT_FALSE(client.m_pop3.Login(host, "u", "p", port)) << host;
        EXPECT_EQ(client.m_arrErrors,
                  std::vector<std::string>{"Could not connect to the POP3 mailbox"});
        EXPECT_FALSE(client.m_pop3.IsSessionOpen());
        // With no session open there is nobody to send QUIT to, and Quit says so by returning
        // false.
        EXPECT_FALSE(client.m_pop3.Quit());
    }
}

// The fixed text goes to the error sink; LastError adds what the user needs
// to know: the server's own words after a refusal, the server and the cause
// after a failed connect, a silence or a close.
TEST(Pop3ScriptTest, LastErrorAddsTheServersWordsOrTheCause) {
    const struct {
        const char* name;
        // Builds the row's server script and has to run before Start. Rows the server refuses end
        // with a QUIT exchange; the silent and closing ones have none to offer.
        std::function<void(CFakePop3Server&)> script;
        std::string text;
        std::string detail; // PORT: the server's port
    } cases[] = {
        {"locked mailbox",
         [](CFakePop3Server& s) {
             s.Send("+OK ready\r\n")
                 .Reply("USER u\r\n", "+OK\r\n")
                 .Reply("PASS p\r\n", "-ERR [IN-USE] mailbox locked\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         "User name or Password not recognized by the POP3 server",
         " (the server said: -ERR [IN-USE] mailbox locked)"},
        {"web login required",
         [](CFakePop3Server& s) {
             s.Send("+OK ready\r\n")
                 .Reply("USER u\r\n", "-ERR [AUTH] Web login required\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         "User Name not recognized by the POP3 server",
         " (the server said: -ERR [AUTH] Web login required)"},
        {"control characters and length",
         [&](CFakePop3Server& s) {
             // The literal is split after \x01 because a hex escape swallows the hex digits that
             // follow: \x01b would be the single byte 0x1b. Control bytes become "?", and the
             // server's words are cut to 200 characters: "-ERR a?b?[31m?" is 14, which leaves room
             // for 186 of the 300 letters.
             s.Send("-ERR a\x01"
                    "b\x1b[31m\x7f" +
                    std::string(300, 'w') + "\r\n");
         },
         kGreetingText, " (the server said: -ERR a?b?[31m?" + std::string(186, 'w') + ")"},
        {"silence", [](CFakePop3Server& s) { s.Stall(3000); }, kGreetingText,
         " (127.0.0.1:PORT: no reply within 0.3 seconds)"},
        {"close after USER",
         [](CFakePop3Server& s) { s.Send("+OK ready\r\n").Expect("USER u\r\n").Close(); },
         "User Name not recognized by the POP3 server",
         " (127.0.0.1:PORT: the server closed the connection)"},
    };
    for (const auto& c : cases) {
        CFakePop3Server server;
        c.script(server);
        Start(server);
        CClient client;
        // These 300 ms are also what the silence row expects to read as "0.3 seconds".
        client.m_pop3.SetReplyTimeout(300);
        EXPECT_FALSE(LogIn(client, server)) << c.name;
        std::string detail = c.detail;
        // The port is chosen when the server starts, so the table can only hold a placeholder.
        // Rows quoting the server's own words contain no PORT and stay as they are.
        if (const std::size_t at = detail.find("PORT"); at != std::string::npos)
            detail.replace(at, 4, std::to_string(server.Port()));
        EXPECT_EQ(client.m_arrErrors, std::vector<std::string>{c.text}) << c.name;
        EXPECT_EQ(client.m_pop3.LastError(), c.text + detail) << c.name;
    }
}

TEST(Pop3ScriptTest, AFailedConnectNamesTheServerAndTheCause) {
    const int closed = ClosedPort();
    // The detail names the server as host:port. An IPv6 literal is put in brackets, since the
    // colons of ::1 would otherwise run into the one before the port. The name that does not
    // resolve is quoted as it was given.
    const struct {
        std::string host;
        int port;
        std::string detail;
    } cases[] = {
        {"127.0.0.1", closed, " (127.0.0.1:" + std::to_string(closed) + ": connection refused)"},
        {"::1", closed, " ([::1]:" + std::to_string(closed) + ": connection refused)"},
        {"no-such-host.invalid", 110, " (no-such-host.invalid:110: name not found)"},
    };
    for (const auto& c : cases) {
        CClient client;
        EXPECT_FALSE(client.m_pop3.Login(c.host, "u", "p", c.port)) << c.host;
        EXPECT_EQ(client.m_arrErrors,
                  std::vector<std::string>{"Could not connect to the POP3 mailbox"});
        EXPECT_EQ(client.m_pop3.LastError(), "Could not connect to the POP3 mailbox" + c.detail);
    }
}

TEST(Pop3ScriptTest, ConnectWaitsAtMostTheReplyTimeout) {
    // A listener whose one-place queue is taken drops further connection
    // attempts, as a host behind a silent firewall does: without its own
    // bound the connect would wait for the system's timeout of minutes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 again lets the system choose, so getsockname must fill in the real port before
    // anything can connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // On Linux a backlog of 0 still leaves room for one completed connection. Nothing calls
    // accept, so the one made below keeps that place until the test closes it.
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // This socket must stay open until Login has returned; closing it sooner could let the
    // client's own attempt through.
    const int queued = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    CClient client;
    client.m_pop3.SetReplyTimeout(300);
    EXPECT_FALSE(client.m_pop3.Login("127.0.0.1", "u", "p", ntohs(address.sin_port)));
    EXPECT_EQ(client.m_arrErrors,
              std::vector<std::string>{"Could not connect to the POP3 mailbox"});
    EXPECT_FALSE(client.m_pop3.IsSessionOpen());
    ::close(queued);
    ::close(listener);
}

static bool ResolvesToLoopback(const char* name) {
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return false;
    // Only the first address found is looked at, and it is compared before freeaddrinfo because it
    // lives in the list being freed.
    const bool loopback =
        reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    ::freeaddrinfo(found);
    return loopback;
}

TEST(Pop3ScriptTest, HostsByNameAndAsIpv6Literal) {
    const std::pair<std::string, std::string> hosts[] = {{"127.0.0.1", "localhost"},
                                                         {"::1", "::1"}};
    // A bare chroot may have no /etc/hosts at all; the name case needs one.
    const bool nameResolves = ResolvesToLoopback("localhost");
    for (const auto& [listen, connect] : hosts) {
        // Leaves out the name case alone; the IPv6 literal needs no lookup and is still tried.
        if (connect == "localhost" && !nameResolves)
            continue;
        CFakePop3Server server;
        LoggedIn(server).Reply("QUIT\r\n", "+OK\r\n");
        std::string error;
        ASSERT_TRUE(server.Start(error, listen)) << error;
        CClient client;
        EXPECT_TRUE(client.m_pop3.Login(connect, "u", "p", server.Port())) << connect;
        EXPECT_TRUE(client.m_pop3.Quit());
        EXPECT_TRUE(server.Finish()) << server.Failure();
    }
    // GTEST_SKIP returns from the test, so it stands after the loop: placed earlier it would also
    // drop the ::1 case. The test is then shown as skipped although that case has run.
    if (!nameResolves)
        GTEST_SKIP() << "this machine does not resolve localhost to 127.0.0.1";
}

struct StatCase {
    std::string reply;
    bool ok;
    std::int32_t count;
    std::int32_t size;
    std::vector<std::string> errors;
};

// Text that is no number reads as 0, and a count too large for 32 bits is held at 2147483647, both
// with success. A missing field fails without an error text and leaves its output alone: "+OK 3"
// sets the count to 3 and keeps the size at -1. With two blanks after "+OK", the size repeats the
// count (5 and 5) instead of giving 12.
const StatCase kStats[] = {
    {"+OK 3 452\r\n", true, 3, 452, {}},
    {"+OK 0 0\r\n", true, 0, 0, {}},
    {"+OK\t7\t99\r\n", true, 7, 99, {}},
    {"+OK  5 12\r\n", true, 5, 5, {}},
    {"+OK 12 -4\r\n", true, 12, -4, {}},
    {"+OK 99999999999 1\r\n", true, 2147483647, 1, {}},
    {"+OK x y\r\n", true, 0, 0, {}},
    {"+OK\r\n", false, -1, -1, {}},
    {"+OK 3\r\n", false, 3, -1, {}},
    {"+ok 3 452\r\n", false, -1, -1, {kStatCaseText}},
    {"+Ok 3 452\r\n", false, -1, -1, {kStatCaseText}},
    {"-ERR no\r\n", false, -1, -1, {kStatText}},
};

class StatTest : public testing::TestWithParam<StatCase> {};

TEST_P(StatTest, ReadsCountAndSize) {
    const StatCase& c = GetParam();
    CFakePop3Server server;
    LoggedIn(server).Reply("STAT\r\n", c.reply).Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    // Both start at -1 so that an output the call did not touch can be told from a parsed 0.
    std::int32_t count = -1, size = -1;
    EXPECT_EQ(client.m_pop3.QueryStat(count, size), c.ok);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(size, c.size);
    // A count of -1 marks a reply from which none was read, so there is nothing to compare. The
    // "+OK 3" row does pass through here: MessageCount takes the 3 even though QueryStat returns
    // false.
    if (c.count >= 0) {
        EXPECT_EQ(client.m_pop3.MessageCount(), c.count);
    }
    EXPECT_EQ(client.m_arrErrors, c.errors);
    // A failed STAT does not end the session, so QUIT must still reach the server for Finish to
    // succeed.
    client.m_pop3.Quit();
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

INSTANTIATE_TEST_SUITE_P(Stat, StatTest, testing::ValuesIn(kStats));

TEST(Pop3ScriptTest, StatSilencePastTheTimeoutFails) {
    CFakePop3Server server;
    // The command is accepted but not answered for 3000 ms, so the client's 300 ms run out while
    // the connection is still open. The login before it is answered promptly and stays within the
    // same timeout.
    LoggedIn(server).Expect("STAT\r\n").Stall(3000);
    Start(server);
    CClient client;
    client.m_pop3.SetReplyTimeout(300);
    ASSERT_TRUE(LogIn(client, server));
    std::int32_t count = 0, size = 0;
    EXPECT_FALSE(client.m_pop3.QueryStat(count, size));
    EXPECT_EQ(client.m_arrErrors, std::vector<std::string>{kStatText});
}

TEST(Pop3ScriptTest, TricklingServerKeepsTheReadAlive) {
    // Each byte comes well inside the timeout, the whole line (1.75 s) well
    // after it.
    CFakePop3Server server;
    // Eight bytes with seven gaps of 250 ms make the 1.75 s. The login can only succeed if the
    // timeout starts anew with the data that arrives instead of covering the line as a whole.
    server.Trickle("+OK hi\r\n", 250)
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    client.m_pop3.SetReplyTimeout(1000);
    EXPECT_TRUE(LogIn(client, server));
    EXPECT_TRUE(client.m_arrErrors.empty());
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

// The sizes differ by 7 from one message to the next (1007, 1014 and so on), so an entry that is
// lost or shifted gives a wrong size, not just a wrong count. A count of 0 yields the status line
// and the terminator.
std::string Listing(int count) {
    std::string reply = "+OK " + std::to_string(count) + " messages\r\n";
    for (int i = 1; i <= count; ++i)
        reply += std::to_string(i) + " " + std::to_string(1000 + i * 7) + "\r\n";
    return reply + ".\r\n";
}

TEST(Pop3ScriptTest, SizeListComesFromStatAndList) {
    // 3000 listings outgrow the buffer sized for the 2 messages STAT counts.
    for (int count : {0, 2, 3000}) {
        CFakePop3Server server;
        LoggedIn(server)
            .Reply("STAT\r\n", "+OK 2 460\r\n")
            .Reply("LIST\r\n", Listing(count))
            .Reply("QUIT\r\n", "+OK\r\n");
        Start(server);
        CClient client;
        ASSERT_TRUE(LogIn(client, server));
        EXPECT_TRUE(client.m_pop3.FetchSizes());
        // The listing decides how many sizes there are, not STAT: the same STAT reply of 2
        // messages must give 0, 2 and 3000 entries.
        ASSERT_EQ(client.m_pop3.Sizes().size(), static_cast<std::size_t>(count));
        for (int i = 1; i <= count; ++i) {
            std::uint32_t size = 0;
            ASSERT_TRUE(client.m_pop3.SizeOf(i, size));
            EXPECT_EQ(size, static_cast<std::uint32_t>(1000 + i * 7));
        }
        std::uint32_t size = 0;
        // Message numbers start at 1, so 0 and the number just past the last one have no size.
        EXPECT_FALSE(client.m_pop3.SizeOf(0, size));
        EXPECT_FALSE(client.m_pop3.SizeOf(count + 1, size));
        client.m_pop3.Quit();
        EXPECT_TRUE(server.Finish()) << server.Failure();
        // One STAT and one LIST serve FetchSizes and the lookups after it: SizeOf answers from the
        // stored list without asking the server again.
        EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nSTAT\r\nLIST\r\nQUIT\r\n");
    }
}

// One size per listing line, whatever else a line holds: a run of blanks, a
// second number or a line that is no entry adds nothing, so the sizes stay
// those of messages 1, 2, 3 (and a long run costs no more than its length).
TEST(Pop3ScriptTest, EachListingLineGivesOneSize) {
    CFakePop3Server server;
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 3 600\r\n")
        .Reply("LIST\r\n", "+OK 3 messages\r\n1 100" + std::string(200000, ' ') +
                               "\r\n2\t \t200 extra 9\r\nnot an entry\r\n3 300\r\n.\r\n")
        .Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    EXPECT_TRUE(client.m_pop3.FetchSizes());
    // Message 1 keeps its 100 despite the 200000 blanks behind it, message 2 gives 200 and not the
    // later 9, and the line without numbers leaves no gap, so 300 lands in third place.
    EXPECT_EQ(client.m_pop3.Sizes(), (std::vector<std::uint32_t>{100, 200, 300}));
    client.m_pop3.Quit();
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

TEST(Pop3ScriptTest, ListRefusalFailsAtOnce) {
    // The client waits 20 s for a reply, the server 5 s for the next command:
    // the DELE only arrives in time if the refusal ended the read.
    CFakePop3Server server;
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 2 460\r\n")
        .Reply("LIST\r\n", "-ERR not now\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 5\r\n.\r\n")
        .Reply("DELE 1\r\n", "+OK\r\n")
        .Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    client.m_pop3.SetReplyTimeout(20000);
    ASSERT_TRUE(LogIn(client, server));
    std::uint32_t size = 0;
    // SizeOf fetches the list by itself when there is none, which takes STAT and then the LIST
    // that is refused here. Nothing is stored after the refusal, so the delete below has to ask
    // for the list once more before it can send DELE.
    EXPECT_FALSE(client.m_pop3.SizeOf(1, size));
    EXPECT_EQ(client.m_arrErrors, std::vector<std::string>{kListText});
    // The STAT of the size list is done; only the LIST is asked again.
    EXPECT_TRUE(client.m_pop3.DeleteMessage(1));
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

TEST(Pop3ScriptTest, TopRefusalFailsAtOnceWithoutText) {
    CFakePop3Server server;
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 2 460\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 120\r\n2 340\r\n.\r\n")
        .Reply("TOP 1 0\r\n", "-ERR no such message\r\n")
        .Reply("TOP 2 0\r\n", "+OK\r\nSubject: two\r\n\r\n.\r\n")
        .Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    // A client that waited for the terminating dot after the -ERR would sit here for 20 s before
    // the next command.
    client.m_pop3.SetReplyTimeout(20000);
    ASSERT_TRUE(LogIn(client, server));
    CRawMessage message;
    // Old text is put in first so that the refused TOP can be seen to leave the message as it was.
    message.SetText("Subject: old\r\n");
    EXPECT_FALSE(client.m_pop3.FetchHeader(1, message));
    EXPECT_EQ(message.SubjectValue(), "old");
    EXPECT_TRUE(client.m_pop3.FetchHeader(2, message));
    // The blank line that closes the header on the wire is not part of the stored text.
    EXPECT_EQ(message.Text(), "Subject: two\r\n");
    EXPECT_TRUE(client.m_arrErrors.empty());
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

TEST(Pop3ScriptTest, CloseMidReplyFailsAndKeepsTheOldText) {
    CFakePop3Server server;
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 1 120\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 120\r\n.\r\n")
        .Reply("RETR 1\r\n", "+OK\r\nFrom: a@b\r\nSubj")
        .Close();
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    CRawMessage message;
    EXPECT_FALSE(client.m_pop3.FetchMessage(1, message));
    // The reply broke off before its terminating dot, so even the complete From line must not be
    // handed over as a message.
    EXPECT_FALSE(message.HasText());
    EXPECT_TRUE(client.m_arrErrors.empty());
    // QUIT can no longer be exchanged, so Quit returns false, but it still has to leave the
    // session closed.
    EXPECT_FALSE(client.m_pop3.Quit());
    EXPECT_FALSE(client.m_pop3.IsSessionOpen());
}

TEST(Pop3ScriptTest, MessageLargerThanItsListedSizeIsReadWhole) {
    std::string body;
    // The numbered lines make a dropped or repeated block visible in the comparison. The body
    // passes 100000 bytes while the LIST reply in FetchedText promises 10, so the listed size
    // cannot be taken as the length to read.
    for (int i = 0; body.size() < 100000; ++i)
        body += "line " + std::to_string(i) + " of a message far larger than its listing\r\n";
    const std::string text = "Subject: big\r\n\r\n" + body;
    EXPECT_EQ(FetchedText("+OK 10 octets\r\n" + text + ".\r\n"), text);
}

TEST(Pop3ScriptTest, DotStuffedLinesKeepOneDot) {
    // Left is the reply as sent, right the text expected. A line that starts with two dots loses
    // one, so "...x" becomes "..x". Dots inside a line stay, and so does the single dot of ".c",
    // which was not doubled. The last row checks the very first line of the message.
    const std::pair<std::string, std::string> cases[] = {
        {"A: b\r\n\r\n..\r\n", "A: b\r\n\r\n.\r\n"},
        {"A: b\r\n\r\n...x\r\n..y\r\n", "A: b\r\n\r\n..x\r\n.y\r\n"},
        {"A: b\r\n\r\na..b\r\n.c\r\n", "A: b\r\n\r\na..b\r\n.c\r\n"},
        {"..A: b\r\n", ".A: b\r\n"},
    };
    for (const auto& [wire, text] : cases)
        EXPECT_EQ(FetchedText("+OK\r\n" + wire + ".\r\n"), text);
}

TEST(Pop3ScriptTest, WireOrderOfATwoMessageCheck) {
    CFakePop3Server server;
    // The two STATs have different origins: the first is the QueryStat call, the second belongs to
    // the size list that the first FetchHeader loads. That list then serves the second TOP, the
    // RETR and the DELE, so no further STAT or LIST may appear.
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 2 460\r\n")
        .Reply("STAT\r\n", "+OK 2 460\r\n")
        .Reply("LIST\r\n", "+OK 2 messages\r\n1 120\r\n2 340\r\n.\r\n")
        .Reply("TOP 1 0\r\n", "+OK\r\nSubject: one\r\n\r\n.\r\n")
        .Reply("TOP 2 0\r\n", "+OK\r\nSubject: two\r\n\r\n.\r\n")
        .Reply("RETR 2\r\n", "+OK\r\nSubject: two\r\n\r\nbody\r\n.\r\n")
        .Reply("DELE 1\r\n", "+OK deleted\r\n")
        .Reply("QUIT\r\n", "+OK bye\r\n");
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    std::int32_t count = 0, total = 0;
    ASSERT_TRUE(client.m_pop3.QueryStat(count, total));
    // One message object is reused for both headers and the full text, so each successful fetch
    // must replace what the last one left.
    CRawMessage message;
    for (int number = 1; number <= count; ++number)
        EXPECT_TRUE(client.m_pop3.FetchHeader(number, message));
    EXPECT_EQ(message.SubjectValue(), "two");
    EXPECT_TRUE(client.m_pop3.FetchMessage(2, message));
    EXPECT_EQ(message.BodyText(), "body\r\n");
    EXPECT_TRUE(client.m_pop3.DeleteMessage(1));
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nSTAT\r\nSTAT\r\nLIST\r\nTOP 1 0\r\n"
                                "TOP 2 0\r\nRETR 2\r\nDELE 1\r\nQUIT\r\n");
    EXPECT_TRUE(client.m_arrErrors.empty());
}

TEST(Pop3ScriptTest, RefusedDeleteAndQuitReportNoText) {
    CFakePop3Server server;
    LoggedIn(server)
        .Reply("STAT\r\n", "+OK 1 5\r\n")
        .Reply("LIST\r\n", "+OK\r\n1 5\r\n.\r\n")
        .Reply("DELE 1\r\n", "-ERR locked\r\n")
        .Reply("QUIT\r\n", "-ERR cannot\r\n");
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    EXPECT_FALSE(client.m_pop3.DeleteMessage(1));
    // A refused QUIT makes the call return false, yet the session is closed all the same. Neither
    // refusal goes to the error sink, so a caller has only the return value to go by.
    EXPECT_FALSE(client.m_pop3.Quit());
    EXPECT_FALSE(client.m_pop3.IsSessionOpen());
    EXPECT_TRUE(client.m_arrErrors.empty());
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

TEST(Pop3ScriptTest, DestroyingAnOpenSessionQuits) {
    CFakePop3Server server;
    LoggedIn(server).Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    {
        // The inner block destroys the client before Finish is called, which makes the destructor
        // the one that sends QUIT.
        CClient client;
        ASSERT_TRUE(LogIn(client, server));
    }
    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nQUIT\r\n");
}

TEST(Pop3ScriptTest, MessageSplitAnywhereGivesTheSameAnswers) {
    // One RETR per split point: the reply arrives in two reads, cut there.
    const std::string text = "Received: from a\r\n\tby b\r\nFrom: Ann <a@b>\r\n"
                             "Subject: split\r\n test\r\nContent-Type: image/png\r\n\r\n"
                             "..dot\r\n.\r\n";
    // The reply that carries the text above: status line in front, the two lines starting with a
    // dot doubled, terminator at the end. Cuts therefore also fall inside a CRLF, between the dots
    // and within the final ".\r\n".
    const std::string wire = "+OK\r\nReceived: from a\r\n\tby b\r\nFrom: Ann <a@b>\r\n"
                             "Subject: split\r\n test\r\nContent-Type: image/png\r\n\r\n"
                             "...dot\r\n..\r\n.\r\n";
    CFakePop3Server server;
    LoggedIn(server).Reply("STAT\r\n", "+OK 1 10\r\n").Reply("LIST\r\n", "+OK\r\n1 10\r\n.\r\n");
    // The cut runs from 1 to one less than the length, so both pieces hold at least one byte. The
    // pause of 2 ms keeps them from arriving as one read. The fetch loop below must run over the
    // same range, or script and client would disagree on the number of RETRs.
    for (std::size_t cut = 1; cut < wire.size(); ++cut)
        server.Expect("RETR 1\r\n").Send(wire.substr(0, cut)).Stall(2).Send(wire.substr(cut));
    server.Reply("QUIT\r\n", "+OK\r\n");
    Start(server);
    CClient client;
    ASSERT_TRUE(LogIn(client, server));
    for (std::size_t cut = 1; cut < wire.size(); ++cut) {
        // A new message for each cut, so a correct text cannot be left over from the fetch before.
        CRawMessage message;
        ASSERT_TRUE(client.m_pop3.FetchMessage(1, message)) << cut;
        ASSERT_EQ(message.Text(), text) << cut;
        EXPECT_EQ(message.FromValue(), "Ann <a@b>");
        // Folded header lines are joined with a single blank: "split\r\n test" reads "split test",
        // and the tab in Received turns into a blank as well.
        EXPECT_EQ(message.SubjectValue(), "split test");
        EXPECT_EQ(message.HeaderValue("Received", 0), "from a by b");
        EXPECT_TRUE(message.HasAttachment());
        EXPECT_EQ(message.BodyText(), "..dot\r\n.\r\n");
    }
    EXPECT_TRUE(client.m_pop3.Quit());
    EXPECT_TRUE(server.Finish()) << server.Failure();
}

} // namespace

// A reply past its bound ends the session with one text; a reply just within
// it is read. Each server sends one reply and then closes its side.
struct SBoundCase {
    const char* name;
    std::string command; // the client call that reads the reply
    std::string reply;
    bool tooLong;
};

// Repeats whole pieces until at least the given bytes are reached, so the result can run over by
// less than one piece: six-byte pieces up to 10 bytes give 12. The piece must not be empty, or the
// loop would not end.
std::string Repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

const char* const kTooLongText =
    "The POP3 server sent a reply longer than Tarnwick accepts; the session was ended";

TEST(Pop3ScriptTest, RepliesPastTheirBoundEndTheSession) {
    const std::string line = "X-Filler: " + std::string(60, 'x') + "\r\n";
    // The bound depends on the command. Three megabytes pass as a TOP reply, but the same bytes
    // fail as a RETR of a message listed at 10 bytes. A greeting or STAT line without a line end
    // is cut off within 9 KB, while a greeting of about 4000 bytes is still read.
    const SBoundCase cases[] = {
        {"endless greeting", "greeting", "+OK " + std::string(9 * 1024, 'g'), true},
        {"long greeting within bound", "greeting", "+OK " + std::string(4000, 'g') + "\r\n", false},
        {"endless STAT line", "STAT", "+OK 1 10" + std::string(9 * 1024, ' '), true},
        {"TOP without its terminator", "TOP", "+OK\r\n" + Repeated(line, 5 * 1024 * 1024), true},
        {"TOP of three megabytes", "TOP", "+OK\r\n" + Repeated(line, 3 * 1024 * 1024) + ".\r\n",
         false},
        {"RETR far beyond its listed size", "RETR",
         "+OK\r\n" + Repeated(line, 3 * 1024 * 1024) + ".\r\n", true},
        {"endless LIST", "LIST", "+OK\r\n" + Repeated("1 10\r\n", 65 * 1024 * 1024), true},
    };
    for (const SBoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakePop3Server server;
        // An endless greeting ends the login before USER, so the login replies are scripted only
        // for the greeting that fits.
        if (c.command == "greeting") {
            server.Send(c.reply);
            if (!c.tooLong)
                server.Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
        } else {
            LoggedIn(server);
            if (c.command == "STAT") {
                server.Reply("STAT\r\n", c.reply);
            } else if (c.command == "LIST") {
                server.Reply("STAT\r\n", "+OK 1 10\r\n").Reply("LIST\r\n", c.reply);
            } else {
                server.Reply("STAT\r\n", "+OK 1 10\r\n")
                    .Reply("LIST\r\n", "+OK\r\n1 10\r\n.\r\n")
                    .Reply(c.command == "TOP" ? "TOP 1 0\r\n" : "RETR 1\r\n", c.reply);
            }
        }
        // The connection stays up for a second after the reply, longer than the client's 400 ms.
        // The close therefore cannot be what ends an oversized reply.
        server.Stall(1000).Close();
        Start(server);
        CClient client;
        client.m_pop3.SetReplyTimeout(400);
        // This result stands for the greeting rows; in the others it is replaced by that of the
        // command under test.
        bool ok = LogIn(client, server);
        if (c.command == "STAT") {
            std::int32_t count = 0, size = 0;
            ok = client.m_pop3.QueryStat(count, size);
        } else if (c.command == "LIST") {
            ok = client.m_pop3.FetchSizes();
        } else if (c.command != "greeting") {
            CRawMessage message;
            ok = c.command == "TOP" ? client.m_pop3.FetchHeader(1, message)
                                    : client.m_pop3.FetchMessage(1, message);
        }
        EXPECT_EQ(ok, !c.tooLong);
        // Tells a reply stopped at its bound from one that failed through a timeout or a close,
        // which would also make the call return false.
        EXPECT_EQ(client.m_pop3.ReplyWasTooLong(), c.tooLong);
        // The text is searched for rather than compared with the whole list, so other texts
        // reported for the same failure do not disturb the check.
        const bool reported = std::find(client.m_arrErrors.begin(), client.m_arrErrors.end(),
                                        kTooLongText) != client.m_arrErrors.end();
        EXPECT_EQ(reported, c.tooLong);
        if (c.tooLong) {
            EXPECT_FALSE(client.m_pop3.IsSessionOpen());
            // Nothing of the cut-off reply is kept.
            EXPECT_TRUE(client.m_pop3.LastReply().empty());
        }
    }
}

TEST(Pop3ScriptTest, MessageTextLimitCapsARetrListedSmall) {
    // Lines of 80 bytes fill the 1500000 exactly (18750 lines). With the 16 bytes of header in
    // front the text is slightly longer than its listed size, which has to be accepted when there
    // is no limit.
    const std::string text =
        "Subject: big\r\n\r\n" + Repeated(std::string(78, 'b') + "\r\n", 1500000);
    // A limit of 0 means no limit, not an empty message.
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1000}}) {
        CFakePop3Server server;
        LoggedIn(server)
            .Reply("STAT\r\n", "+OK 1 10\r\n")
            .Reply("LIST\r\n", "+OK\r\n1 1500000\r\n.\r\n")
            .Reply("RETR 1\r\n", "+OK\r\n" + text + ".\r\n")
            .Stall(500)
            .Close();
        Start(server);
        CClient client;
        client.m_pop3.SetReplyTimeout(2000);
        ASSERT_TRUE(LogIn(client, server));
        // Set after the login and before the fetch, because the limit has to be in place when the
        // RETR reply is read.
        client.m_pop3.SetMessageTextLimit(limit);
        CRawMessage message;
        // 1.5 MB in a message listed at 1.5 MB: fine without a limit; with a
        // limit of 1000 bytes the reply may not pass 1 MB and 1000 bytes.
        const bool fetched = client.m_pop3.FetchMessage(1, message);
        if (limit == 0) {
            EXPECT_TRUE(fetched);
            EXPECT_EQ(message.Text(), text);
        } else {
            EXPECT_FALSE(fetched);
            EXPECT_TRUE(client.m_pop3.ReplyWasTooLong());
        }
    }
}
