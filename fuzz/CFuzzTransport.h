#pragma once

#include <cstddef>
#include <string>

#include "pop3/CMailTransport.h"

// A server made of the fuzzer's bytes: whatever the client writes, the next
// bytes of the input are what it reads, handed out `piece` bytes at a time;
// when they run out, the server has closed. Nothing ever waits.
class CFuzzTransport : public CMailTransport {
public:
    CFuzzTransport(std::string input, std::size_t piece)
        : m_strInput(std::move(input)), m_nPiece(piece ? piece : 1) {}

    bool Create() override { return true; }
    bool ConnectTo(const std::string&, int, unsigned) override {
        m_bOpen = true;
        return true;
    }
    bool Send(const char*, std::size_t) override { return m_bOpen; }
    long Receive(char* buffer, std::size_t size) override;
    bool WaitReadable(int, bool& readable) override {
        readable = true; // data, or the close
        return true;
    }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }

private:
    std::string m_strInput;
    std::size_t m_nPiece;
    std::size_t m_nRead = 0;
    bool m_bOpen = false;
};
