// Servers that lie, flood, stall or break off, against the whole check: each
// ends within a stated time and memory, with the expected error, and the data
// file loads back with the records it held before.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "CCheckFixture.h"
#include "CFakePop3Server.h"
#include "CPeakMemory.h"
#include "CTestFiles.h"
#include "pop3/CPop3Connection.h"
#include "records/CAccountList.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "records/CUserKey.h"

namespace {

// Puts whole checks up against servers that misbehave and holds them to limits. A table gives a
// script, the expected error, the number of new records, and bounds on time and memory; one loop
// builds a fresh server, watcher and data folder per case, saves an old record, runs CheckAll
// under a memory sampler, and loads the saved file into a second list. Two further tests cover an
// allocation failure in the middle of a check and a stored password whose key file is refused.
const char* const kTooLong =
    "The POP3 server sent a reply longer than Tarnwick accepts; the session was ended";

// Adds whole pieces until at least `bytes` are reached, so the result can run over by less than
// one piece, which the reserve allows for. A piece of 4 bytes and a target of 10 give 12. The
// piece must not be empty, or the loop would not end.
std::string Repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Ends with the CRLF of its last line and has no blank line; the scripts add "\r\n.\r\n" for the
// blank line and the closing dot. `extra` has to consist of complete lines with their own CRLF.
std::string Header(const std::string& subject, const std::string& extra = "") {
    return "From: Ann <ann@example.org>\r\nTo: user@home.example\r\nSubject: " + subject +
           "\r\nDate: Wed, 27 Nov 2002 13:58:10 +0000\r\n" + extra;
}

// What the server says it can do: the window and the ids follow from it.
struct SMode {
    const char* name;
    const char* capa; // the reply to CAPA
    bool uidl;
};

const SMode kModes[] = {
    {"window 1", "-ERR unknown command\r\n", false},
    {"window 1 with UIDL", "+OK\r\nUIDL\r\n.\r\n", true},
    {"window N", "+OK\r\nPIPELINING\r\n.\r\n", false},
    {"window N with UIDL", "+OK\r\nPIPELINING\r\nUIDL\r\n.\r\n", true},
};

// After the login: CAPA, the check's STAT, and with ids their listing (one
// per message for a small count, an empty and so unused one otherwise).
CFakePop3Server& AfterLogin(CFakePop3Server& server, const SMode& mode, const std::string& stat) {
    server.Reply("CAPA\r\n", mode.capa).Reply("STAT\r\n", stat);
    const long count = std::strtol(stat.c_str() + 3, nullptr, 10);
    // A server that refuses CAPA is asked for ids once; this one has none.
    if (!mode.uidl && mode.capa[0] == '-' && count > 0)
        return server.Reply("UIDL\r\n", "-ERR unknown command\r\n");
    if (!mode.uidl)
        return server;
    std::string listing = "+OK\r\n";
    for (long n = 1; count <= 100 && n <= count; ++n)
        listing += std::to_string(n) + " id-" + std::to_string(n) + "\r\n";
    return server.Reply("UIDL\r\n", listing + ".\r\n");
}

// Greeting, USER u and PASS p accepted, then AfterLogin.
CFakePop3Server& LoggedIn(CFakePop3Server& server, const SMode& mode, const std::string& stat) {
    server.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
    return AfterLogin(server, mode, stat);
}

struct SHostileCase {
    const char* name;
    std::function<void(CFakePop3Server&, const SMode&)> script;
    // The mailbox's error afterwards ("" for none or no text; PORT stands
    // for the server's port) and whether it failed at all.
    bool failed;
    std::string error;
    // Records added to the one that was there.
    int newRecords;
    double maxSeconds;
    long maxMegabytes;
    // New messages are downloaded whole (DownloadAlways).
    bool download = false;
    // Only for servers that give ids.
    bool needsUidl = false;
    // The error with a window of more than one command, when it differs.
    std::string errorWindowN = "";
};

TEST(HostileServerTest, EveryCaseEndsBoundedAndKeepsTheData) {
    const std::string filler = Repeated("X-Filler: " + std::string(60, 'x') + "\r\n", 65536);
    const std::vector<SHostileCase> cases = {
        {"endless greeting line",
         [&](CFakePop3Server& s, const SMode&) {
             s.Send("+OK ").Flood(std::string(65536, 'g'), 0);
         },
         true, kTooLong, 0, 5, 32},
        {"endless TOP reply",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 1 100\r\n")
                 .Reply("STAT\r\n", "+OK 1 100\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 100\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\n")
                 .Flood(filler, 0);
         },
         true, kTooLong, 0, 5, 48},
        {"STAT claims 2^31 messages",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 2147483648 1000\r\n")
                 .Reply("STAT\r\n", "+OK 2147483648 1000\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 100\r\n2 100\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\n" + Header("one") + "\r\n.\r\n")
                 .Reply("TOP 2 0\r\n", "+OK\r\n" + Header("two") + "\r\n.\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         // With a window the headers of up to a few thousand claimed
         // messages are on their way.
         true, "The POP3 server listed fewer messages than its STAT reply counted", 2, 5, 32},
        {"LIST refused forever",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 2147483647 1000\r\n").Reply("STAT\r\n", "+OK 2147483647 1000\r\n");
             // With a window the headers are on their way before the refusal;
             // they are refused too.
             if (std::string(m.capa).find("PIPELINING") != std::string::npos) {
                 s.Reply("LIST\r\n", "-ERR not today\r\n").Flood(Repeated("-ERR no\r\n", 4096), 0);
                 return;
             }
             for (int i = 0; i < 5; ++i)
                 s.Reply("LIST\r\n", "-ERR not today\r\n");
             s.Reply("QUIT\r\n", "+OK\r\n");
         },
         true,
         "Error retrieving the LIST command from the POP3 server (the server said: -ERR not today)",
         0, 5, 16},
        {"body far beyond its listed size",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 1 4106\r\n")
                 .Reply("STAT\r\n", "+OK 1 4106\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 4106\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\n" + Header("big") + "\r\n.\r\n")
                 .Reply("RETR 1\r\n", "+OK\r\n" + Header("big") + "\r\n")
                 .Flood(filler, 100u << 20);
         },
         true, kTooLong, 1, 10, 48, true},
        {"40,000 Content-Type lines",
         [&](CFakePop3Server& s, const SMode& m) {
             const std::string types = Repeated("Content-Type: text/plain\r\n", 40000 * 26);
             LoggedIn(s, m, "+OK 1 2000000\r\n")
                 .Reply("STAT\r\n", "+OK 1 2000000\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 2000000\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\n" + Header("types", types) + "\r\n.\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         false, "", 1, 5, 48},
        {"NUL bytes in the header",
         [&](CFakePop3Server& s, const SMode& m) {
             const std::string nul(1, '\0');
             LoggedIn(s, m, "+OK 1 100\r\n")
                 .Reply("STAT\r\n", "+OK 1 100\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 100\r\n.\r\n")
                 .Reply("TOP 1 0\r\n",
                        "+OK\r\n" + Header("a" + nul + "b", "X-" + nul + ": " + nul + "\r\n") +
                            "\r\n.\r\n")
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         false, "", 1, 5, 16},
        {"close in the middle of a reply",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 3 300\r\n")
                 .Reply("STAT\r\n", "+OK 3 300\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\nFrom: a@b\r\nSubj")
                 .Close();
         },
         true,
         "Failed to send the TOP command to the POP3 server (127.0.0.1:PORT: the server closed the "
         "connection)",
         0, 5, 16},
        {"trickling server",
         [&](CFakePop3Server& s, const SMode& m) {
             s.Trickle("+OK slow\r\n", 60)
                 .Reply("USER u\r\n", "+OK\r\n")
                 .Reply("PASS p\r\n", "+OK\r\n");
             AfterLogin(s, m, "+OK 1 100\r\n")
                 .Reply("STAT\r\n", "+OK 1 100\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 100\r\n.\r\n")
                 .Expect("TOP 1 0\r\n")
                 .Trickle("+OK\r\n" + Header("slow") + "\r\n.\r\n", 5)
                 .Reply("QUIT\r\n", "+OK\r\n");
         },
         false, "", 1, 10, 16},
        // A reply past its bound fails the mailbox whichever reply it is.
        {"endless UIDL listing",
         [&](CFakePop3Server& s, const SMode& m) {
             s.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
             s.Reply("CAPA\r\n", m.capa)
                 .Reply("STAT\r\n", "+OK 1 100\r\n")
                 .Expect("UIDL\r\n")
                 .Send("+OK\r\n")
                 .Flood(Repeated("1 " + std::string(60, 'u') + "\r\n", 65536), 0);
         },
         true, kTooLong, 0, 5, 32, false, true},
        {"UIDL listing of 2^31 lines",
         [&](CFakePop3Server& s, const SMode& m) {
             s.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n").Reply("PASS p\r\n", "+OK\r\n");
             s.Reply("CAPA\r\n", m.capa)
                 .Reply("STAT\r\n", "+OK 2147483648 1000\r\n")
                 .Expect("UIDL\r\n")
                 .Send("+OK\r\n")
                 .Flood(Repeated("1 id\r\n", 65536), 0);
         },
         true, kTooLong, 0, 20, 200, false, true},
        {"endless LIST",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 1 100\r\n")
                 .Reply("STAT\r\n", "+OK 1 100\r\n")
                 .Expect("LIST\r\n")
                 .Send("+OK\r\n")
                 .Flood(Repeated("1 100\r\n", 65536), 0);
         },
         true, kTooLong, 0, 20, 200},
        {"second STAT past its bound",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 1 100\r\n")
                 .Expect("STAT\r\n")
                 .Send("+OK 1 100 ")
                 .Flood(std::string(65536, 's'), 0);
         },
         true, kTooLong, 0, 5, 32},
        {"download of the last message past its bound",
         [&](CFakePop3Server& s, const SMode& m) {
             LoggedIn(s, m, "+OK 1 4106\r\n")
                 .Reply("STAT\r\n", "+OK 1 4106\r\n")
                 .Reply("LIST\r\n", "+OK\r\n1 4106\r\n.\r\n")
                 .Reply("TOP 1 0\r\n", "+OK\r\n" + Header("big") + "\r\n.\r\n")
                 .Expect("RETR 1\r\n")
                 .Send("+OK\r\n" + Header("big") + "\r\n")
                 .Flood(filler, 100u << 20);
         },
         true, kTooLong, 1, 10, 48, true},
    };
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    for (const SMode& mode : kModes)
        for (const SHostileCase& c : cases) {
            if (c.needsUidl && !mode.uidl)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
            const bool windowN = std::string(mode.capa).find("PIPELINING") != std::string::npos;
            CFakePop3Server server;
            c.script(server, mode);
            std::string error;
            ASSERT_TRUE(server.Start(error)) << error;

            CRecordingHost host;
            CMemoryProfileStore profile;
            CScriptedDialer dialer;
            CFakeClock clock;
            CMailWatcher watcher{host, profile, dialer, clock};
            watcher.LoadSettings();
            watcher.Settings().DownloadAlways = c.download ? 1 : 0;
            watcher.Settings().AbortOnSize = 1;
            watcher.Settings().AbortLimit = 25;
            watcher.UseDataFolder(FreshDataFolder());
            watcher.FinishStartUp();
            CPopAccounts& account = *watcher.NewAccount();
            account.SetAccountName("Home");
            account.SetServer("127.0.0.1");
            account.SetUserName("u");
            ASSERT_TRUE(account.SetPassword("p"));
            account.m_nPort = server.Port();
            account.m_dwTimeout = 1000;
            CMessageInfo& old = *account.AddMessage(host);
            old.SetFrom("Old <old@example.org>");
            old.SetSubject("kept");
            old.SetText("the text of a message read before");
            old.m_dwFlags = MI_SEEN;
            ASSERT_TRUE(watcher.SaveMailData());

            const auto started = std::chrono::steady_clock::now();
            long growth = 0;
            {
                CPeakMemory memory;
                watcher.CheckAll();
                growth = memory.GrowthBytes();
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            server.Finish();

            EXPECT_LT(seconds, c.maxSeconds);
            // The address sanitizer keeps freed blocks aside (its quarantine):
            // a full window of refused replies, each with its own short-lived
            // texts, shows there as growth that a normal build reuses.
#if defined(__SANITIZE_ADDRESS__)
            constexpr long kQuarantine = 2;
#else
            constexpr long kQuarantine = 1;
#endif
            EXPECT_LT(growth, kQuarantine * (c.maxMegabytes << 20));
            EXPECT_EQ(account.m_bError, c.failed ? 1 : 0);
            if (c.failed) {
                std::string expected =
                    windowN && !c.errorWindowN.empty() ? c.errorWindowN : c.error;
                if (const std::size_t at = expected.find("PORT"); at != std::string::npos)
                    expected.replace(at, 4, std::to_string(server.Port()));
                EXPECT_EQ(account.GetError(), expected);
                EXPECT_GE(watcher.State().m_nErrorTotal, 1);
            }
            EXPECT_FALSE(watcher.Pop3().IsSessionOpen());

            // What the check saved loads back: after a failed pass the old
            // record whole (a complete pass prunes it, as it is not on the
            // server), then the new ones, none with more text than the settings
            // allow.
            const int kept = c.failed ? 1 : 0;
            CAccountList loaded;
            EXPECT_EQ(loaded.LoadMailData(watcher.DataFile(), host), kept + c.newRecords);
            EXPECT_EQ(loaded.Count(), 1);
            const CPopAccounts* back = loaded.AccountAt(0);
            if (!back || back->MessageCount() != kept + c.newRecords) {
                ADD_FAILURE() << "records in the saved file: "
                              << (back ? back->MessageCount() : -1);
                continue;
            }
            if (kept) {
                const CMessageInfo& first = *back->MessageAt(0);
                EXPECT_EQ(first.GetSubject(), "kept");
                EXPECT_EQ(first.GetText(), "the text of a message read before");
                EXPECT_EQ(first.m_dwFlags & ~MI_UNCONFIRMED, MI_SEEN);
            }
            for (int i = kept; i < back->MessageCount(); ++i)
                EXPECT_LE(back->MessageAt(i)->GetText().size(), 25u * 1024 + (1u << 20));
            EXPECT_EQ(host.CountOf("ShowFileError"), 0);
        }
}

// A host whose status line runs out of memory while the headers are read.
class CStarvedHost : public CRecordingHost {
public:
    // The base call comes first, so the tip is still recorded. The exception then rises from
    // within CheckAll while the session is open.
    void ShowStatusTip(const std::string& text) override {
        CRecordingHost::ShowStatusTip(text);
        if (text.find("Reading headers") != std::string::npos)
            throw std::bad_alloc();
    }
};

TEST(HostileServerTest, LackOfMemoryEndsTheCheckWithoutSaving) {
    CFakePop3Server server;
    LoggedIn(server, kModes[0], "+OK 1 100\r\n").Reply("QUIT\r\n", "+OK\r\n");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CStarvedHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    CFakeClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
    watcher.LoadSettings();
    watcher.UseDataFolder(FreshDataFolder());
    watcher.FinishStartUp();
    CPopAccounts& account = *watcher.NewAccount();
    account.SetServer("127.0.0.1");
    account.SetUserName("u");
    ASSERT_TRUE(account.SetPassword("p"));
    account.m_nPort = server.Port();
    account.AddMessage(host)->SetSubject("kept");
    ASSERT_TRUE(watcher.SaveMailData());
    const std::string bytes = CTestFiles::Read(watcher.DataFile());

    watcher.CheckAll();

    EXPECT_TRUE(server.Finish()) << server.Failure();
    EXPECT_EQ(host.CountOf("ShowMessage [Stop] Out of memory"), 1);
    EXPECT_TRUE(watcher.State().m_bOutOfMemory);
    EXPECT_FALSE(watcher.State().m_bChecking);
    EXPECT_FALSE(watcher.Pop3().IsSessionOpen());
    EXPECT_EQ(account.MessageCount(), 1);
    EXPECT_FALSE(account.MessageAt(0)->HasFlag(MI_UNCONFIRMED));
    EXPECT_EQ(CTestFiles::Read(watcher.DataFile()), bytes);
}
// A sound UIDL listing inside its bound takes little more memory than its
// own size: the ids live in the reply's buffer, not in a string and a hash
// set node each.
TEST(HostileServerTest, AUidlListingTakesLittleMoreThanItsSize) {
    constexpr int kIds = 680000;
    std::string listing = "+OK\r\n";
    listing.reserve(std::size_t{kIds} * 80);
    for (int n = 1; n <= kIds; ++n) {
        const std::string number = std::to_string(n);
        listing += number + " " + number + std::string(70 - number.size(), 'x') + "\r\n";
    }
    listing += ".\r\n";
    const long listingBytes = static_cast<long>(listing.size());
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("CAPA\r\n", kModes[1].capa)
        .Reply("STAT\r\n", "+OK 680000 1000\r\n")
        .Reply("UIDL\r\n", std::move(listing))
        // One command at a time: the next comes only once the listing has
        // been read whole (a close with commands unread would reset the
        // connection and drop the listing's last bytes).
        .Expect("STAT\r\n")
        .Close();
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CRecordingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    CFakeClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
    watcher.LoadSettings();
    watcher.UseDataFolder(FreshDataFolder());
    watcher.FinishStartUp();
    CPopAccounts& account = *watcher.NewAccount();
    account.SetServer("127.0.0.1");
    account.SetUserName("u");
    ASSERT_TRUE(account.SetPassword("p"));
    account.m_nPort = server.Port();
    account.m_dwTimeout = 5000;
    long growth = 0;
    {
        CPeakMemory memory;
        watcher.CheckAll();
        growth = memory.GrowthBytes();
    }
    server.Finish();
    // The server went away after the listing: the mailbox failed there, but
    // only after the ids were read (a message known by its id would need
    // no header).
    EXPECT_EQ(account.m_bError, 1);
    EXPECT_NE(server.Written().find("UIDL\r\nSTAT\r\n"), std::string::npos) << server.Written();
    // The address sanitizer keeps freed blocks aside (its quarantine) and
    // adds its shadow memory, so the buffer's growth shows more there.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kTimesTheListing = 4;
#else
    constexpr long kTimesTheListing = 3;
#endif
    EXPECT_LT(growth, kTimesTheListing * listingBytes) << "listing of " << listingBytes << " bytes";
}

TEST(HostileServerTest, AStoredPasswordThatCannotBeReadIsNeverSent) {
    // A server that takes connections and would answer a login.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    CRecordingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    CFakeClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
    watcher.LoadSettings();
    watcher.UseDataFolder(FreshDataFolder());
    watcher.FinishStartUp();
    CPopAccounts& account = *watcher.NewAccount();
    account.SetServer("127.0.0.1");
    account.SetUserName("u");
    ASSERT_TRUE(account.SetPassword("p"));
    account.m_nPort = ntohs(address.sin_port);
    // Others may read the key file now: it is refused.
    ASSERT_EQ(::chmod(CUserKey::KeyPath().c_str(), 0644), 0);

    watcher.CheckAll();

    ::chmod(CUserKey::KeyPath().c_str(), 0600);
    EXPECT_EQ(account.m_bError, 1);
    EXPECT_EQ(account.GetError().rfind("The stored password cannot be read (the key file " +
                                           CUserKey::KeyPath() + " cannot be used: ",
                                       0),
              0u)
        << account.GetError();
    EXPECT_NE(account.GetError().find("enter the password again"), std::string::npos);
    EXPECT_EQ(watcher.State().m_nErrorTotal, 1);
    // Nobody connected: no USER, no empty PASS.
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
}

} // namespace
