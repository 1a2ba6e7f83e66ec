/*
 * Shows the status texts of a running check in one of three modes, chosen by ModeFor. Status
 * either prints a text once on its own line or redraws a single terminal line built by
 * ProgressLine. m_strShown remembers what the terminal holds, so that unchanged lines are not
 * redrawn and Clear knows whether there is something to erase. The destructor clears too, so the
 * stream must outlive the object.
 */
#include "CCliProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr int kBarWidth = 20;
constexpr int kDefaultWidth = 80;
// Erases from the cursor to the end of the line.
const char* const kEraseLine = "\x1b[K";

// Cuts to `width` bytes without splitting a UTF-8 sequence.
std::string Cut(std::string text, std::size_t width) {
    if (text.size() <= width)
        return text;
    // text[cut] is the first byte dropped; while it is a continuation byte (10xxxxxx) the cut
    // moves back. The bytes 61 C3 A9 cut to 2 see A9, step back to 1, and leave just 61.
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

// A status text may hold anything a mailbox name holds: control characters
// would move the cursor or end the line.
std::string Printable(const std::string& text) {
    std::string shown = text;
    // The cast keeps UTF-8 bytes from 0x80 up out of the control range; where char is signed they
    // would be negative and turn into "?".
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}
} // namespace

CCliProgress::Mode CCliProgress::ModeFor(bool quiet, std::FILE* out) {
    if (quiet)
        return Mode::Quiet;
    return ::isatty(::fileno(out)) ? Mode::Terminal : Mode::Lines;
}

CCliProgress::CCliProgress(Mode mode, std::FILE* out) : m_mode(mode), m_out(out) {}

CCliProgress::~CCliProgress() {
    Clear();
}

std::string CCliProgress::ProgressLine(const std::string& text, int message, int count, int width) {
    const std::string shown = Printable(text);
    if (message <= 0 || count <= 0)
        return Cut(shown, static_cast<std::size_t>(std::max(width, 0)));
    // A message number above the count would make kBarWidth - filled negative, which as a string
    // length is huge. Message 3 of 8 gives 37 percent and 60 / 8 = 7 marks, both rounded down;
    // long long keeps the products from overflowing.
    message = std::min(message, count);
    const int percent = static_cast<int>(static_cast<long long>(message) * 100 / count);
    const int filled = static_cast<int>(static_cast<long long>(message) * kBarWidth / count);
    std::string tail = " " + std::to_string(message) + " of " + std::to_string(count) + " [" +
                       std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
                       std::to_string(percent) + "%";
    // The tail for 3 of 8 is 34 characters, so a width of 79 leaves 45 bytes for the text. With no
    // room left the text is dropped and the tail is cut, without its leading blank.
    const int room = width - static_cast<int>(tail.size());
    if (room < 1)
        return Cut(tail.substr(1), static_cast<std::size_t>(std::max(width, 0)));
    return Cut(shown, static_cast<std::size_t>(room)) + tail;
}

int CCliProgress::Width() const {
    winsize size{};
    if (::ioctl(::fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col - 1; // the last column would wrap on some terminals
    return kDefaultWidth - 1;
}

void CCliProgress::Status(const std::string& text, int message, int count) {
    switch (m_mode) {
    case Mode::Quiet:
        return;
    case Mode::Lines:
        // insert reports true just for a text not seen before. The set holds the raw text, not its
        // printable form.
        if (m_printed.insert(text).second) {
            std::fprintf(m_out, "%s\n", Printable(text).c_str());
            std::fflush(m_out);
        }
        return;
    case Mode::Terminal: {
        const std::string line = ProgressLine(text, message, count, Width());
        if (line == m_strShown)
            return;
        m_strShown = line;
        // The return goes to column one and the new line overwrites the old; the erase then
        // removes what a longer old line left behind.
        std::fprintf(m_out, "\r%s%s", line.c_str(), kEraseLine);
        std::fflush(m_out);
        return;
    }
    }
}

void CCliProgress::Clear() {
    if (m_mode != Mode::Terminal || m_strShown.empty())
        return;
    std::fprintf(m_out, "\r%s", kEraseLine);
    std::fflush(m_out);
    // Forgetting the line makes the next Status draw even the same text again.
    m_strShown.clear();
}
