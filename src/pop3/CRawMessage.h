#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The text of one message as a TOP or RETR reply delivered it: without the
// server's status line and terminating dot line, lines ended by CR LF. A TOP
// text holds only header lines; a RETR text holds the header, an empty line
// and the body.
//
// The header operations are plain text rules on the raw header: no MIME or
// encoded-word decoding, no address parsing. Header names compare with ASCII
// letters folded, whatever the locale. A message that was never filled
// behaves like an empty text. No operation fails: what is missing gives "".
//
// Lookups use an index of the header's line starts that is built once per
// text, on the first lookup, and dropped by SetText and Clear.
class CRawMessage {
public:
    // Replaces the text (what a fetch does).
    void SetText(std::string text);
    void Clear();
    bool HasText() const { return m_bHasText; }
    // "" when never filled.
    const std::string& Text() const { return m_strText; }

    // The text up to the first CR LF CR LF (excluded); the whole text when
    // there is none.
    std::string HeaderText() const;
    // The text after the first CR LF CR LF; "" when there is none.
    std::string BodyText() const;

    // The value of occurrence `index` (0 for the first) of the header line
    // named `name`: the line must begin with the name directly followed by a
    // colon. Folded continuation lines are joined (their CR LF removed, the
    // blanks kept), tabs become spaces, white space is trimmed at both ends.
    // "" when there is no such occurrence.
    std::string HeaderValue(const std::string& name, int index) const;
    // True when that occurrence exists, even with an empty value.
    bool HasHeader(const std::string& name, int index) const;

    std::string FromValue() const { return HeaderValue("From", 0); }
    std::string ToValue() const { return HeaderValue("To", 0); }
    std::string SubjectValue() const { return HeaderValue("Subject", 0); }
    std::string DateValue() const { return HeaderValue("Date", 0); }
    std::string ContentTypeValue(int index) const { return HeaderValue("Content-Type", index); }

    // The first non-empty of Reply-To, From, Sender and Return-Path (each the
    // first occurrence); "" when all four are empty.
    std::string ReplyAddress() const;

    // True when a Content-Type value of the message's own header mentions
    // multipart/mixed, application, image, audio or video (case folded,
    // anywhere in the value). The scan stops at the first missing or empty
    // Content-Type value.
    bool HasAttachment() const;

private:
    static constexpr std::size_t npos = std::string::npos;

    // Where the header ends in the text (the first CR LF CR LF), or the text's
    // length when there is none.
    std::size_t HeaderEnd() const;
    void BuildIndex() const;
    // Position, in the header with a CR LF put in front, of the CR LF that
    // starts occurrence `index` of `name`; npos when there is none.
    std::size_t FindOccurrence(const std::string& name, int index) const;
    std::size_t FindOccurrenceSlow(const std::string& name, int index) const;
    // The value of the header line that starts at `lineStart` (a line start
    // of the index) with a name of `nameLength` bytes.
    std::string ValueAt(std::size_t lineStart, std::size_t nameLength) const;
    bool NameMatchesAt(std::size_t lineStart, const std::string& name) const;

    std::string m_strText;
    bool m_bHasText = false;

    // Built lazily from m_strText.
    mutable bool m_bIndexed = false;
    // CR LF followed by the header text: the leading CR LF makes the first
    // header line look like every other.
    mutable std::string m_strLinedHeader;
    // Positions in m_strLinedHeader of every CR LF, in order.
    mutable std::vector<std::size_t> m_arrLineStarts;
};
