#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "CMailTransport.h"

// A transport between the POP3 client and its connection that hands out the
// bytes of one reply at a time, so that a reader never takes bytes of the
// next reply when several replies are on their way (pipelined commands).
//
// The owner announces the kind of every reply it expects, in command order
// (ExpectLine, ExpectMultiLine). While a reply is announced, Receive gives at
// most the bytes up to its end: a one-line reply ends at its first CR LF; a
// multi-line reply ends at its first line when that line does not start with
// +OK (letters folded), else at the first CR LF "." CR LF. Bytes after the
// end stay here for the next reply. With nothing announced the framer passes
// bytes through as they come.
//
// Send never waits for the peer: what the connection does not take at once
// waits here and goes out while the caller waits for a reply (WaitReadable
// waits for both), so that commands sent ahead of their replies can never
// block a server that is itself blocked sending those replies.
//
// Everything else (Create, ConnectTo, Close, the wait hook, TLS) goes
// straight to the inner transport.
class CReplyFramer : public CMailTransport {
public:
    // Takes over the inner transport's wait hook too.
    explicit CReplyFramer(std::unique_ptr<CMailTransport> inner) : m_inner(std::move(inner)) {
        CMailTransport::SetWaitHook(m_inner->GetWaitHook());
    }

    // Gives the inner transport back, after sending what still waits here
    // (waiting as the inner Send does); bytes received and held are dropped.
    std::unique_ptr<CMailTransport> Release();
    // Bytes given to Send that the connection has not taken yet.
    std::size_t Unsent() const { return m_strOut.size() - m_nOutStart; }

    void ExpectLine() { Expect(false); }
    void ExpectMultiLine() { Expect(true); }
    // Replies announced and not yet read to their end.
    std::size_t Announced() const { return m_arrKinds.size(); }
    // Replies read to their end since construction.
    std::size_t Completed() const { return m_nCompleted; }
    // Reads and drops the rest of the current reply (one whose reader gave up
    // part way), so that the next read starts at the next reply. False when
    // the connection closes or stays silent for `timeoutMs` first, or the
    // wait hook ends the wait.
    bool SkipReply(unsigned timeoutMs);

    bool Create() override { return m_inner->Create(); }
    bool ConnectTo(const std::string& host, int port, unsigned timeoutMs) override {
        return m_inner->ConnectTo(host, port, timeoutMs);
    }
    // Queues the bytes and sends what the connection takes now. False when
    // the connection failed (now or in an earlier send).
    bool Send(const char* data, std::size_t length) override;
    long Receive(char* buffer, std::size_t size) override;
    bool WaitReadable(int timeoutMs, bool& readable) override;
    void Close() override;
    bool IsOpen() const override { return m_inner->IsOpen(); }
    void SetWaitHook(WaitHook hook) override {
        m_inner->SetWaitHook(hook);
        CMailTransport::SetWaitHook(std::move(hook));
    }
    CTlsOutcome StartTls(const std::string& host, const std::string& pinnedFingerprint) override {
        return m_inner->StartTls(host, pinnedFingerprint);
    }
    bool IsEncrypted() const override { return m_inner->IsEncrypted(); }
    std::string ConnectFailure() const override { return m_inner->ConnectFailure(); }

private:
    // Reads what the inner transport has into the buffer; false when it
    // closed or failed (remembered for the next Receive).
    bool Fill();
    // Moves the scan of the current reply over the buffered bytes.
    void Scan();
    void StartReply();
    void Expect(bool multiLine);
    // Sends what the connection takes of the queued bytes, without waiting.
    void Flush();

    std::unique_ptr<CMailTransport> m_inner;
    std::deque<bool> m_arrKinds; // true: multi-line
    std::string m_strBuffer;
    std::size_t m_nStart = 0;               // first byte not yet handed out
    std::size_t m_nScanned = 0;             // first byte the scan of the current reply has not seen
    std::size_t m_nEnd = std::string::npos; // end of the current reply, once found
    std::string m_strHead;                  // the current reply's first bytes (up to 3)
    std::string m_strTail;                  // its last bytes seen (up to 4)
    bool m_bStatusSeen = false;
    std::size_t m_nCompleted = 0;
    long m_nEndResult = 1; // 0 or negative: what the inner Receive said last
    std::string m_strOut;  // bytes to send, from m_nOutStart on
    std::size_t m_nOutStart = 0;
    bool m_bSendFailed = false;
};
