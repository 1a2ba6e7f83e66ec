#include "CPasswordInput.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
// Echo off for as long as the object lives, when standard input is a terminal.
class CEchoOff {
public:
    CEchoOff() {
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        m_bActive = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
    }
    ~CEchoOff() {
        if (!m_bActive)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        std::fputs("\n", stderr);
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    termios m_saved{};
    bool m_bActive = false;
};
} // namespace

bool CPasswordInput::ReadLine(std::string& password) {
    CEchoOff echoOff;
    password.clear();
    // Room enough up front, so that growing leaves no copies in freed memory.
    password.reserve(512);
    bool bAny = false;
    char c = 0;
    // Byte by byte from the descriptor, so that nothing after the line is
    // swallowed into a buffer.
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        bAny = true;
        if (c == '\n')
            break;
        password += c;
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return bAny;
}
