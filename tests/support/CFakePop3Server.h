#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scripted POP3 server inside the test process, for what a real server will
// not do: trickle bytes, fall silent, close mid-reply, send odd replies.
//
// It listens on 127.0.0.1 at a port the system picks, takes one connection,
// runs the script against it step by step and records exactly what the
// client wrote, at every moment (also while it sends or pauses). When the
// script is done it goes on recording until the client closes, for at most
// 5 s. A step that finds the client saying something else, or saying nothing
// for 5 s, fails the script and closes the connection.
//
//     CFakePop3Server server;
//     server.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n")
//           .Reply("PASS p\r\n", "-ERR no\r\n").Reply("QUIT\r\n", "+OK\r\n");
//     ASSERT_TRUE(server.Start(error)) << error;
//     ... connection.Login("127.0.0.1", "u", "p", server.Port()) ...
//     EXPECT_TRUE(server.Finish()) << server.Failure();
//     EXPECT_EQ(server.Written(), "USER u\r\nPASS p\r\nQUIT\r\n");
//
// Build the script before Start; the steps run on a thread of their own.
class CFakePop3Server {
public:
    CFakePop3Server() = default;
    // Stops the script and closes every socket.
    ~CFakePop3Server();
    CFakePop3Server(const CFakePop3Server&) = delete;
    CFakePop3Server& operator=(const CFakePop3Server&) = delete;

    // Waits for the client's next line (up to and including CR LF) and
    // checks that it is exactly `line`.
    CFakePop3Server& Expect(std::string line);
    // Sends the bytes at once.
    CFakePop3Server& Send(std::string bytes);
    // Expect(line), then Send(bytes).
    CFakePop3Server& Reply(std::string line, std::string bytes);
    // Sends the bytes one at a time, pausing `intervalMs` after each.
    CFakePop3Server& Trickle(std::string bytes, int intervalMs);
    // Sends `piece` over and over, `totalBytes` in all (the last piece cut
    // short), without holding them all; 0 sends until the client closes or
    // the server stops. A client that closes first ends the script without
    // failing it.
    CFakePop3Server& Flood(std::string piece, std::size_t totalBytes);
    // Sends nothing for `milliseconds`.
    CFakePop3Server& Stall(int milliseconds);
    // Closes the connection; later steps do not run.
    CFakePop3Server& Close();
    // Runs `action` on the server's thread between the steps before and after
    // it: a change the client is to find at a known point of its session.
    CFakePop3Server& Call(std::function<void()> action);

    // Listens on `host`, a numeric IPv4 or IPv6 address.
    bool Start(std::string& error, const std::string& host = "127.0.0.1");
    int Port() const { return m_nPort; }
    // Waits until the script and the recording after it are done. True when
    // every step went as scripted.
    bool Finish();
    const std::string& Failure() const { return m_strFailure; }
    // Everything the client wrote so far.
    std::string Written() const;

private:
    enum class Kind { Expect, Send, Trickle, Stall, Close, Flood, Call };
    struct SStep {
        Kind kind;
        std::string text;
        int ms;
        std::size_t bytes = 0;
        std::function<void()> action = nullptr;
    };

    void Run();
    bool RunStep(const SStep& step);
    bool AcceptClient();
    bool SendBytes(const char* data, std::size_t length);
    bool FloodBytes(const std::string& piece, std::size_t totalBytes);
    bool ExpectLine(const std::string& line);
    // Records what the client writes for `ms`; false when the client closed
    // or the server is stopping.
    bool Pause(int ms);
    // Waits up to `ms` for the client to write; false when it closed, an
    // error occurred or the server is stopping.
    bool ReadSome(int ms);
    void Fail(const std::string& why);

    std::vector<SStep> m_arrSteps;
    int m_nListen = -1;
    int m_nClient = -1;
    int m_arrStopPipe[2] = {-1, -1};
    int m_nPort = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_strWritten;
    // Client bytes not yet taken by an Expect step.
    std::string m_strPending;
    std::string m_strFailure;
    bool m_bClientClosed = false;
};
