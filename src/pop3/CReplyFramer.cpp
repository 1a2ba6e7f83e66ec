#include "CReplyFramer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kFillSize = 64 * 1024;
// The leading CR LF ties the dot to a line start, so a body line ".." does not match.
constexpr std::string_view kDotLine = "\r\n.\r\n";

bool StartsWithOk(const std::string& head) {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return head.size() >= 3 && head[0] == '+' && upper(head[1]) == 'O' && upper(head[2]) == 'K';
}

bool EndsWith(const std::string& text, const char* end) {
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

} // namespace

void CReplyFramer::StartReply() {
    m_nScanned = m_nStart;
    m_nEnd = std::string::npos;
    m_strHead.clear();
    m_strTail.clear();
    m_bStatusSeen = false;
}

void CReplyFramer::Expect(bool multiLine) {
    // Bytes passed through while nothing was announced moved m_nStart but not m_nScanned, so the
    // scan has to be realigned here.
    if (m_arrKinds.empty())
        StartReply();
    m_arrKinds.push_back(multiLine);
}

void CReplyFramer::Scan() {
    if (m_arrKinds.empty() || m_nEnd != std::string::npos)
        return;
    const bool multiLine = m_arrKinds.front();
    // The status line, byte by byte: it is short, and its first bytes decide
    // whether a multi-line reply goes on.
    while (!m_bStatusSeen && m_nScanned < m_strBuffer.size()) {
        const char c = m_strBuffer[m_nScanned++];
        if (m_strHead.size() < 3)
            m_strHead += c;
        m_strTail += c;
        // Four bytes suffice: one less than the dot line, so a match split between reads still
        // shows.
        if (m_strTail.size() > 4)
            m_strTail.erase(0, 1);
        if (EndsWith(m_strTail, "\r\n")) {
            m_bStatusSeen = true;
            if (!multiLine || !StartsWithOk(m_strHead)) {
                m_nEnd = m_nScanned;
                return;
            }
        }
    }
    if (!m_bStatusSeen || m_nScanned == m_strBuffer.size())
        return;
    // The body: the dot line may begin in the bytes seen before (the status
    // line's own CR LF may be the first part of it).
    const std::string_view data(m_strBuffer.data() + m_nScanned, m_strBuffer.size() - m_nScanned);
    // With at most four new bytes, a match here must begin in the tail. For "+OK\r\n.\r\n" the
    // tail is "OK\r\n" and m_nScanned is 5; the match is at 2, so the end is 5 + 2 + 5 - 4 = 8.
    const std::string joint = m_strTail + std::string(data.substr(0, 4));
    std::size_t pos = joint.find(kDotLine);
    if (pos != std::string::npos) {
        m_nEnd = m_nScanned + pos + kDotLine.size() - m_strTail.size();
        return;
    }
    pos = data.find(kDotLine);
    if (pos != std::string::npos) {
        m_nEnd = m_nScanned + pos + kDotLine.size();
        return;
    }
    if (data.size() >= 4)
        m_strTail.assign(data.substr(data.size() - 4));
    else
        m_strTail = joint.substr(joint.size() > 4 ? joint.size() - 4 : 0);
    m_nScanned = m_strBuffer.size();
}

bool CReplyFramer::Fill() {
    // Offsets can return to zero only when no byte is left to hand out; m_strTail keeps the scan's
    // memory across the clearing.
    if (m_nStart == m_strBuffer.size()) {
        m_strBuffer.clear();
        m_nStart = 0;
        m_nScanned = 0;
    }
    const std::size_t old = m_strBuffer.size();
    m_strBuffer.resize(old + kFillSize);
    const long got = m_inner->Receive(m_strBuffer.data() + old, kFillSize);
    m_strBuffer.resize(old + static_cast<std::size_t>(std::max(got, 0L)));
    if (got <= 0) {
        m_nEndResult = got;
        return false;
    }
    return true;
}

std::unique_ptr<CMailTransport> CReplyFramer::Release() {
    if (Unsent() > 0 && !m_bSendFailed)
        m_inner->Send(m_strOut.data() + m_nOutStart, Unsent());
    m_strOut.clear();
    m_nOutStart = 0;
    return std::move(m_inner);
}

bool CReplyFramer::Send(const char* data, std::size_t length) {
    if (m_bSendFailed || !m_inner->IsOpen())
        return false;
    m_strOut.append(data, length);
    Flush();
    return !m_bSendFailed;
}

void CReplyFramer::Flush() {
    while (Unsent() > 0 && !m_bSendFailed) {
        const long sent = m_inner->SendSome(m_strOut.data() + m_nOutStart, Unsent());
        if (sent < 0)
            m_bSendFailed = true;
        if (sent <= 0)
            break;
        m_nOutStart += static_cast<std::size_t>(sent);
    }
    if (Unsent() == 0 || m_bSendFailed) {
        m_strOut.clear();
        m_nOutStart = 0;
    }
}

bool CReplyFramer::WaitReadable(int timeoutMs, bool& readable) {
    if (m_nStart < m_strBuffer.size() || m_nEndResult <= 0) {
        readable = true;
        return true;
    }
    if (Unsent() == 0) {
        if (!m_inner->WaitReadable(timeoutMs, readable))
            return false;
        if (readable)
            Fill();
        return true;
    }
    // Commands still to send: whatever comes first, room to send or a reply.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    auto left = [&deadline] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(ms, 0));
    };
    for (;;) {
        bool writable = false;
        if (!m_inner->WaitReadableOrWritable(left(), readable, writable))
            return false;
        const std::size_t before = Unsent();
        if (writable)
            Flush();
        if (readable) {
            Fill();
            return true;
        }
        if (left() == 0)
            return true;
        // All sent, or the connection took nothing though it seemed to have
        // room: the rest of the wait is for a reply alone.
        if (Unsent() == 0 || Unsent() == before) {
            if (!m_inner->WaitReadable(left(), readable))
                return false;
            if (readable)
                Fill();
            return true;
        }
    }
}

long CReplyFramer::Receive(char* buffer, std::size_t size) {
    if (m_nStart == m_strBuffer.size()) {
        // Checked only with an empty buffer, so bytes that came before the close are still
        // delivered.
        if (m_nEndResult <= 0)
            return m_nEndResult;
        if (!Fill())
            return m_nEndResult;
    }
    std::size_t available = m_strBuffer.size() - m_nStart;
    if (!m_arrKinds.empty()) {
        Scan();
        if (m_nEnd != std::string::npos)
            available = m_nEnd - m_nStart;
    }
    const std::size_t count = std::min(available, size);
    std::memcpy(buffer, m_strBuffer.data() + m_nStart, count);
    m_nStart += count;
    if (!m_arrKinds.empty() && m_nStart == m_nEnd) {
        m_arrKinds.pop_front();
        ++m_nCompleted;
        StartReply();
    }
    return static_cast<long>(count);
}

void CReplyFramer::Close() {
    m_inner->Close();
    m_strOut.clear();
    m_nOutStart = 0;
    m_bSendFailed = false;
    m_strBuffer.clear();
    m_nStart = 0;
    m_arrKinds.clear();
    StartReply();
    m_nEndResult = 1;
}

bool CReplyFramer::SkipReply(unsigned timeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (m_arrKinds.empty())
        return true;
    const std::size_t target = m_nCompleted + 1;
    auto lastData = Clock::now();
    char scratch[4096];
    while (m_nCompleted < target) {
        if (m_nStart < m_strBuffer.size()) {
            Receive(scratch, sizeof scratch);
            lastData = Clock::now();
            continue;
        }
        if (m_nEndResult <= 0)
            return false;
        const auto silent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastData).count();
        if (silent > static_cast<long long>(timeoutMs))
            return false;
        bool readable = false;
        const long long left = static_cast<long long>(timeoutMs) - silent + 1;
        const long long step = HasWaitHook() ? kHookSliceMs : 250;
        if (!WaitReadable(static_cast<int>(std::min<long long>(step, left)), readable))
            return false;
        // A cancelled wait ends here too, not at the timeout.
        if (!readable && !KeepWaiting())
            return false;
    }
    return true;
}
