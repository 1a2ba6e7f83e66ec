#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "pop3/CMailTransport.h"

// A POP3 server as a script in memory, behind CMailTransport: no socket, no
// thread. The client's writes drive the script; what the server sends waits
// in pieces that Receive hands out one piece (or less) at a time, so a test
// can cut every reply at every byte and see the client put it together.
//
//     auto transport = std::make_unique<CScriptedTransport>();
//     CScriptedTransport& server = *transport;
//     server.Send("+OK ready\r\n").Reply("USER u\r\n", "+OK\r\n")
//           .Reply("PASS p\r\n", "+OK\r\n").Reply("QUIT\r\n", "+OK\r\n");
//     server.SplitRepliesAt(3);
//     CPop3Connection pop3(std::move(transport));
//     ... pop3.Login("mail.example", "u", "p", 110) ...
//     EXPECT_TRUE(server.Finished()) << server.Failure();
//
// A client line that is not the one the script expects fails the script and
// closes the connection. When the script has nothing more to send and no
// Hangup, the server is silent: WaitReadable waits its whole time (really,
// since the client's reply timeout counts real time) and says not readable.
class CScriptedTransport : public CMailTransport {
public:
    // Script steps, in order.
    // The client's next line (up to and including CR LF) must be `line`.
    CScriptedTransport& Expect(std::string line);
    // The bytes become readable.
    CScriptedTransport& Send(std::string bytes);
    // Expect(line), then Send(bytes).
    CScriptedTransport& Reply(std::string line, std::string bytes);
    // The server closes the connection once the client has read what was
    // sent before.
    CScriptedTransport& Hangup();

    // Every Send step is handed out as two pieces, the first `offset` bytes
    // and the rest (0: whole).
    void SplitRepliesAt(std::size_t offset) { m_nSplitAt = offset; }
    // No Receive hands out more than `bytes` (0: no limit).
    void LimitReceiveTo(std::size_t bytes) { m_nReceiveLimit = bytes; }
    // ConnectTo fails, as for an unreachable server.
    void RefuseConnect() { m_bRefuseConnect = true; }

    // Every step ran and none failed.
    bool Finished() const { return m_strFailure.empty() && m_nNextStep == m_arrSteps.size(); }
    const std::string& Failure() const { return m_strFailure; }
    // Everything the client wrote.
    const std::string& Written() const { return m_strWritten; }
    // Where the client connected.
    const std::string& ConnectedHost() const { return m_strHost; }
    int ConnectedPort() const { return m_nPort; }

    // CMailTransport.
    bool Create() override;
    bool ConnectTo(const std::string& host, int port, unsigned timeoutMs) override;
    bool Send(const char* data, std::size_t length) override;
    long Receive(char* buffer, std::size_t size) override;
    bool WaitReadable(int timeoutMs, bool& readable) override;
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }

private:
    enum class Kind { Expect, Send, Close };
    struct CStep {
        Kind kind;
        std::string text;
    };

    // Runs the steps that need nothing from the client, and the Expect steps
    // that the lines the client wrote so far satisfy.
    void Advance();

    std::vector<CStep> m_arrSteps;
    std::size_t m_nNextStep = 0;
    std::deque<std::string> m_arrPieces; // what the server sent, not yet read
    std::string m_strPending;            // client bytes not yet taken by an Expect
    std::string m_strWritten;
    std::string m_strFailure;
    std::string m_strHost;
    int m_nPort = 0;
    std::size_t m_nSplitAt = 0;
    std::size_t m_nReceiveLimit = 0;
    bool m_bRefuseConnect = false;
    bool m_bOpen = false;
    bool m_bConnected = false;
    bool m_bServerClosed = false;
};
