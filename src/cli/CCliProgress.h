#pragma once

#include <cstdio>
#include <set>
#include <string>

// How `tarnwick-cli check` shows a running check on standard error.
//
// On a terminal one progress line is rewritten in place (the status text,
// and while headers are read the message number, the count and a bar) and
// cleared when the check ends or a message has to be printed. Elsewhere
// (a pipe, a file) every distinct status text is printed once, on a line
// of its own. Quiet prints nothing.
class CCliProgress {
public:
    enum class Mode { Quiet, Lines, Terminal };

    // Quiet when asked; else Terminal when `out` is a terminal, else Lines.
    static Mode ModeFor(bool quiet, std::FILE* out);

    CCliProgress(Mode mode, std::FILE* out);
    ~CCliProgress();
    CCliProgress(const CCliProgress&) = delete;
    CCliProgress& operator=(const CCliProgress&) = delete;

    // A status text of the check. `message` is the number of the message
    // being read (from 1) and `count` the mailbox's message count; 0 when
    // the text is about something else.
    void Status(const std::string& text, int message, int count);
    // Clears the progress line, so that a message or the report starts on
    // a clean line; the next Status draws it again.
    void Clear();

    // The progress line for a status, at most `width` characters.
    static std::string ProgressLine(const std::string& text, int message, int count, int width);

private:
    int Width() const;

    Mode m_mode;
    std::FILE* m_out;
    std::string m_strShown; // the line on the terminal now
    std::set<std::string> m_printed;
};
