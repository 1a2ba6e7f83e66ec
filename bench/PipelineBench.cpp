// Checks over a slow link: the real check cycle against a local Dovecot
// through a relay that holds every byte 25 or 50 ms each way (50 and 100 ms
// round trip), for mailboxes of 200, 2,000 and 20,000 messages, next to the
// least a client must do in the same run:
//   uidl client      login, UIDL, LIST, QUIT, one command at a time
//   screening floor  CAPA, login and STAT, then the ids, the size list and
//                    every TOP sent at once; each RETR where the check downloads
//                    sent as soon as its header is in (a screen must see the
//                    header first), QUIT after the last
//   pipelined client login, then every TOP and RETR sent at once and the
//                    replies read in order (no client that screens before it
//                    downloads can do this: shown to compare)
//   first check      every message new (default settings: texts downloaded)
//   re-check         every message known
//   re-check +10     all known but the 10 last, which are new
// Targets at either round trip: the first check <= 1.2x the screening floor
// at 20,000 messages and <= 1.1x at 2,000 and 200; the re-check of 2,000
// <= 1.5x the uidl client. The one-at-a-time check (window 1) is shown for
// 200 messages to compare. Then, without the relay, the first check of
// 2,000 messages is no slower than at window 1, and the re-check (the same
// four commands at either window) at most a tenth slower.
// Each figure is the best of a few runs, a check and its floors taking turns.
//
// Usage: tarnwick_bench_pipeline [WINDOW]   (prints the figures, exit 1 when a
// target is missed; WINDOW: bytes of commands in flight instead of the
// program's own, to compare)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CBenchWorld.h"
#include "CDelayProxy.h"
#include "CDovecotServer.h"
#include "CTestHome.h"
#include "CTestMailGenerator.h"
#include "check/CMailWatcher.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDelaysEachWayMs[] = {25, 50};
constexpr int kRuns = 3;
constexpr int kNewInRecheck = 10;
constexpr double kRecheckTarget = 1.5;
const char* const kPassword = "bench";

double FirstCheckTarget(int messages) {
    return messages >= 20000 ? 1.2 : 1.1;
}

double Seconds(const std::function<bool()>& run, bool& ok) {
    const auto start = Clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Best(const std::function<void()>& prepare, const std::function<bool()>& run, bool& ok) {
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        best = std::min(best, Seconds(run, ok));
    }
    return best;
}

// The best of each, the floors and a check taking turns, so that a change
// in the machine's load touches all alike; `prepare` runs before each check.
// Returns the check's best; `floorBest` gets the floors' in their order.
double Alternate(const std::vector<std::function<bool()>>& floors,
                 const std::function<void()>& prepare, const std::function<bool()>& check,
                 std::vector<double>& floorBest, bool& ok) {
    floorBest.assign(floors.size(), 1e30);
    double checkBest = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        for (std::size_t f = 0; f < floors.size(); ++f)
            floorBest[f] = std::min(floorBest[f], Seconds(floors[f], ok));
        prepare();
        checkBest = std::min(checkBest, Seconds(check, ok));
    }
    return checkBest;
}

// The least a client can be: a blocking socket, replies counted by their
// terminators; commands may be sent ahead of their replies.
class CRawClient {
public:
    ~CRawClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Connect(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        return m_fd >= 0 &&
               ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ReadReply(false);
    }
    bool Send(const std::string& text) {
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // One reply: a status line, and for a multi-line +OK reply the lines up
    // to the dot line. False on -ERR or a closed connection.
    bool ReadReply(bool multiLine) {
        const std::size_t lineEnd = Until("\r\n", m_nPos);
        if (lineEnd == std::string::npos)
            return false;
        const bool ok = m_strData.compare(m_nPos, 3, "+OK") == 0;
        std::size_t end = lineEnd + 2;
        if (ok && multiLine) {
            end = Until("\r\n.\r\n", lineEnd);
            if (end == std::string::npos)
                return false;
            end += 5;
        }
        m_nPos = end;
        if (m_nPos > (1 << 20)) {
            m_strData.erase(0, m_nPos);
            m_nPos = 0;
        }
        return ok;
    }
    bool Command(const std::string& line, bool multiLine) {
        return Send(line) && ReadReply(multiLine);
    }
    // Commands sent when the next read has to wait for the server.
    void SendLater(const std::string& text) { m_strLater += text; }

private:
    // The position of `text` in the data at or after `from`, reading more as needed.
    std::size_t Until(const char* text, std::size_t from) {
        const std::size_t length = std::char_traits<char>::length(text);
        std::size_t start = from;
        for (;;) {
            const std::size_t found = m_strData.find(text, start, length);
            if (found != std::string::npos)
                return found;
            start = std::max(from, m_strData.size() > length ? m_strData.size() - length : 0);
            if (!m_strLater.empty()) {
                if (!Send(m_strLater))
                    return std::string::npos;
                m_strLater.clear();
            }
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return std::string::npos;
            m_strData.append(buffer, static_cast<std::size_t>(got));
        }
    }

    int m_fd = -1;
    std::string m_strData;
    std::size_t m_nPos = 0;
    std::string m_strLater;
};

bool RawLogin(CRawClient& client, int port, const std::string& user) {
    return client.Connect(port) && client.Command("USER " + user + "\r\n", false) &&
           client.Command(std::string("PASS ") + kPassword + "\r\n", false);
}

bool UidlClient(int port, const std::string& user) {
    CRawClient client;
    return RawLogin(client, port, user) && client.Command("UIDL\r\n", true) &&
           client.Command("LIST\r\n", true) && client.Command("QUIT\r\n", false);
}

// Every TOP, and RETR for the messages in `retrieve`, sent at once.
bool PipelinedClient(int port, const std::string& user, int count,
                     const std::vector<bool>& retrieve) {
    CRawClient client;
    if (!RawLogin(client, port, user))
        return false;
    std::string commands;
    int replies = 0;
    for (int i = 1; i <= count; ++i) {
        commands += "TOP " + std::to_string(i) + " 0\r\n";
        ++replies;
        if (retrieve[static_cast<std::size_t>(i - 1)]) {
            commands += "RETR " + std::to_string(i) + "\r\n";
            ++replies;
        }
    }
    if (!client.Send(commands))
        return false;
    for (int i = 0; i < replies; ++i) {
        if (!client.ReadReply(true))
            return false;
    }
    return client.Command("QUIT\r\n", false);
}

// The least a screen that reads headers before it downloads can do: it may
// pipeline only once CAPA has said PIPELINING, it asks for headers only once
// STAT has told how many there are, and for a text only once it has read the
// header. Login and STAT, then the ids, the size list and every TOP sent at
// once; the RETR of each message to download goes out as soon as its header
// is in, QUIT right after the last of them.
bool ScreeningClient(int port, const std::string& user, int count,
                     const std::vector<bool>& retrieve) {
    CRawClient client;
    if (!client.Connect(port) || !client.Command("CAPA\r\n", true) ||
        !client.Command("USER " + user + "\r\n", false) ||
        !client.Command(std::string("PASS ") + kPassword + "\r\n", false) ||
        !client.Command("STAT\r\n", false))
        return false;
    std::string commands = "UIDL\r\nLIST\r\n";
    for (int i = 1; i <= count; ++i)
        commands += "TOP " + std::to_string(i) + " 0\r\n";
    if (!client.Send(commands) || !client.ReadReply(true) || !client.ReadReply(true))
        return false;
    int texts = 0;
    for (int i = 1; i <= count; ++i) {
        if (!client.ReadReply(true))
            return false;
        if (retrieve[static_cast<std::size_t>(i - 1)]) {
            client.SendLater("RETR " + std::to_string(i) + "\r\n");
            ++texts;
        }
    }
    client.SendLater("QUIT\r\n");
    for (int i = 0; i < texts; ++i) {
        if (!client.ReadReply(true))
            return false;
    }
    return client.ReadReply(false);
}

struct CMailbox {
    std::string user;
    int count;
    std::vector<bool> retrieve; // which messages the check downloads
};

bool Fill(CDovecotServer& server, CMailbox& box, unsigned seed, std::uint32_t downloadLimit) {
    CTestMailGenerator generator(seed);
    const std::vector<CTestMail> mails = generator.Make(box.count);
    for (const CTestMail& mail : mails)
        box.retrieve.push_back(mail.m_strText.size() < downloadLimit);
    return server.AddUser(box.user, kPassword) &&
           server.DeliverAll(box.user, CTestMailGenerator::Texts(mails));
}

// `target` 0: the figure is only shown.
bool Report(const char* what, int messages, double check, const char* against, double base,
            double target) {
    const double ratio = check / base;
    const bool met = target == 0 || ratio <= target;
    std::printf("%-14s %5d messages: %8.1f ms = %5.2fx the %s (%.1f ms)", what, messages,
                check * 1000, ratio, against, base * 1000);
    if (target != 0)
        std::printf(", target <= %.1fx %s", target, met ? "met" : "MISSED");
    std::printf("\n");
    return met;
}

std::string LoadAverage() {
    char text[128] = {};
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, file))
            text[0] = 0;
        std::fclose(file);
    }
    std::string load(text);
    while (!load.empty() && load.back() == '\n')
        load.pop_back();
    return load;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CTestHome home;
    CDovecotServer server;
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<CDelayProxy>> proxies;
    for (const int delay : kDelaysEachWayMs) {
        proxies.push_back(std::make_unique<CDelayProxy>());
        if (!proxies.back()->Start(server.Host(), server.Port(), delay, error)) {
            std::fprintf(stderr, "cannot start the relay: %s\n", error.c_str());
            return 1;
        }
    }

    CBenchWorld world;
    CMailWatcher& watcher = world.watcher;
    if (watcher.StartUp() != CMailWatcher::StartUpResult::Ready)
        return 1;
    const std::size_t window = argc > 1
                                   ? static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10))
                                   : watcher.CommandWindow();
    watcher.SetCommandWindow(window);
    watcher.Settings().Progress = 0;
    const std::uint32_t downloadLimit =
        static_cast<std::uint32_t>(watcher.Settings().AbortLimit) * 1024u;

    std::vector<CMailbox> boxes = {{"m200", 200, {}}, {"m2000", 2000, {}}, {"m20000", 20000, {}}};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!Fill(server, boxes[i], 17 + static_cast<unsigned>(i), downloadLimit)) {
            std::fprintf(stderr, "cannot fill the mailboxes\n");
            return 1;
        }
        CPopAccounts* account = watcher.NewAccount();
        account->SetAccountName(boxes[i].user);
        account->SetServer("127.0.0.1");
        account->SetUserName(boxes[i].user);
        account->m_dwTimeout = 30000;
        account->SetPassword(kPassword);
    }
    std::printf("window %zu bytes, load average at the start %s\n", window, LoadAverage().c_str());

    bool ok = true;
    bool met = true;
    auto nothing = [] {};
    for (std::size_t link = 0; link < proxies.size(); ++link) {
        const int port = proxies[link]->Port();
        std::printf("round trip %d ms through the relay\n", 2 * kDelaysEachWayMs[link]);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const CMailbox& box = boxes[i];
            CPopAccounts& account = *watcher.AccountAt(static_cast<int>(i));
            account.m_nPort = port;
            auto check = [&] {
                watcher.CheckAccount(static_cast<int>(i));
                return account.m_bError == 0;
            };
            std::vector<double> floors;
            const double first = Alternate(
                {[&] { return ScreeningClient(port, box.user, box.count, box.retrieve); },
                 [&] { return PipelinedClient(port, box.user, box.count, box.retrieve); }},
                [&] { account.RemoveAllMessages(); }, check, floors, ok);
            const double screening = floors[0];
            const double pipelined = floors[1];
            const int records = account.MessageCount();
            const double recheck =
                Alternate({[&] { return UidlClient(port, box.user); }}, nothing, check, floors, ok);
            const double uidl = floors[0];
            const double recheckNew = Best(
                [&] {
                    for (int n = 0; n < kNewInRecheck; ++n)
                        account.RemoveMessage(account.MessageCount() - 1);
                },
                check, ok);
            ok = ok && account.MessageCount() == records && records > 0;

            met = Report("first check", box.count, first, "screening floor", screening,
                         FirstCheckTarget(box.count)) &&
                  met;
            Report("first check", box.count, first, "pipelined client", pipelined, 0);
            met = Report("re-check", box.count, recheck, "uidl client", uidl,
                         box.count == 2000 ? kRecheckTarget : 0) &&
                  met;
            Report("re-check +10", box.count, recheckNew, "uidl client", uidl, 0);
            if (box.count == 200 && link == 0) {
                watcher.SetCommandWindow(0);
                const double plainFirst = Best([&] { account.RemoveAllMessages(); }, check, ok);
                const double plainRecheck = Best(nothing, check, ok);
                watcher.SetCommandWindow(window);
                Report("plain first", box.count, plainFirst, "pipelined client", pipelined, 0);
                Report("plain re-check", box.count, plainRecheck, "uidl client", uidl, 0);
            }
        }
    }
    // Without the relay: the fast check against the one-at-a-time check of
    // the same mailbox, alternating, so a change in the machine's load
    // touches both alike.
    {
        CPopAccounts& account = *watcher.AccountAt(1);
        account.m_nPort = server.Port();
        auto check = [&] {
            watcher.CheckAccount(1);
            return account.m_bError == 0;
        };
        double fastFirst = 1e30, plainFirst = 1e30, fastRecheck = 1e30, plainRecheck = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            for (bool fast : {true, false}) {
                watcher.SetCommandWindow(fast ? window : 0);
                account.RemoveAllMessages();
                const double first = Seconds(check, ok);
                const double recheck = Seconds(check, ok);
                (fast ? fastFirst : plainFirst) = std::min(fast ? fastFirst : plainFirst, first);
                (fast ? fastRecheck : plainRecheck) =
                    std::min(fast ? fastRecheck : plainRecheck, recheck);
            }
        }
        watcher.SetCommandWindow(window);
        std::printf("without delay:\n");
        const bool firstMet = fastFirst <= plainFirst;
        // A re-check sends the same four commands at either window (every
        // message is known by its id): only the noise of the machine
        // separates the two, so it may be a tenth slower.
        const bool recheckMet = fastRecheck <= plainRecheck * 1.1;
        std::printf("first check    2000 messages: %8.1f ms, one at a time %8.1f ms, target no "
                    "slower %s\n",
                    fastFirst * 1000, plainFirst * 1000, firstMet ? "met" : "MISSED");
        std::printf("re-check       2000 messages: %8.1f ms, one at a time %8.1f ms, target <= "
                    "1.1x %s\n",
                    fastRecheck * 1000, plainRecheck * 1000, recheckMet ? "met" : "MISSED");
        met = met && firstMet && recheckMet;
    }
    if (!ok) {
        std::fprintf(stderr, "a client or check did not complete (%s)\n",
                     watcher.State().m_strLastMailError.c_str());
        return 1;
    }
    return met ? 0 : 1;
}
