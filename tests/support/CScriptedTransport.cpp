/*
 * Plays a fixed list of server steps against the client. The builder calls only append steps;
 * Advance runs them from m_nNextStep, and it is called when the client connects and after each
 * client write, so the script should be complete before connecting. Server bytes go into
 * m_arrPieces, which Receive drains, and client bytes gather in m_strPending until an Expect step
 * takes a whole line.
 */
#include "CScriptedTransport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

CScriptedTransport& CScriptedTransport::Expect(std::string line) {
    m_arrSteps.push_back({Kind::Expect, std::move(line)});
    return *this;
}

CScriptedTransport& CScriptedTransport::Send(std::string bytes) {
    m_arrSteps.push_back({Kind::Send, std::move(bytes)});
    return *this;
}

CScriptedTransport& CScriptedTransport::Reply(std::string line, std::string bytes) {
    return Expect(std::move(line)).Send(std::move(bytes));
}

CScriptedTransport& CScriptedTransport::Hangup() {
    m_arrSteps.push_back({Kind::Close, {}});
    return *this;
}

bool CScriptedTransport::Create() {
    m_bOpen = true;
    m_bConnected = false;
    return true;
}

bool CScriptedTransport::ConnectTo(const std::string& host, int port, unsigned) {
    m_strHost = host;
    m_nPort = port;
    // Host and port are stored before this test, so ConnectedHost and ConnectedPort also show a
    // refused attempt.
    if (!m_bOpen || m_bRefuseConnect || m_bConnected)
        return false;
    m_bConnected = true;
    // Runs leading Send steps at once, so a greeting is readable before the client writes.
    Advance();
    return true;
}

bool CScriptedTransport::Send(const char* data, std::size_t length) {
    if (!m_bOpen || !m_bConnected || m_bServerClosed)
        return false;
    m_strWritten.append(data, length);
    m_strPending.append(data, length);
    Advance();
    return true;
}

long CScriptedTransport::Receive(char* buffer, std::size_t size) {
    if (!m_bOpen || !m_bConnected)
        return -1;
    // Queued pieces come first even after the server closed; only then does 0 mean the end, while
    // -1 means nothing is there yet.
    if (m_arrPieces.empty())
        return m_bServerClosed ? 0 : -1;
    std::string& piece = m_arrPieces.front();
    std::size_t count = std::min(size, piece.size());
    if (m_nReceiveLimit > 0)
        count = std::min(count, m_nReceiveLimit);
    std::memcpy(buffer, piece.data(), count);
    piece.erase(0, count);
    if (piece.empty())
        m_arrPieces.pop_front();
    return static_cast<long>(count);
}

bool CScriptedTransport::WaitReadable(int timeoutMs, bool& readable) {
    if (!m_bOpen || !m_bConnected)
        return false;
    readable = !m_arrPieces.empty() || m_bServerClosed;
    if (!readable && timeoutMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return true;
}

void CScriptedTransport::Advance() {
    while (m_nNextStep < m_arrSteps.size() && !m_bServerClosed) {
        const CStep& step = m_arrSteps[m_nNextStep];
        if (step.kind == Kind::Expect) {
            // A line may arrive over several writes: "US" waits here until "ER u\r\n" completes
            // it.
            const std::size_t end = m_strPending.find("\r\n");
            if (end == std::string::npos)
                return;
            const std::string line = m_strPending.substr(0, end + 2);
            m_strPending.erase(0, end + 2);
            // The step number stays on the failed step, counted from 0.
            if (line != step.text) {
                m_strFailure = "step " + std::to_string(m_nNextStep) + ": expected '" + step.text +
                               "', the client wrote '" + line + "'";
                m_bServerClosed = true;
                return;
            }
        } else if (step.kind == Kind::Send) {
            const std::string& bytes = step.text;
            // With offset 3, "+OK\r\n" becomes "+OK" and "\r\n"; an offset at or past the end
            // leaves it whole. Empty text queues nothing, since an empty piece would make Receive
            // return 0, which reads as a close.
            if (m_nSplitAt > 0 && m_nSplitAt < bytes.size()) {
                m_arrPieces.push_back(bytes.substr(0, m_nSplitAt));
                m_arrPieces.push_back(bytes.substr(m_nSplitAt));
            } else if (!bytes.empty()) {
                m_arrPieces.push_back(bytes);
            }
        } else {
            m_bServerClosed = true;
        }
        ++m_nNextStep;
    }
}
