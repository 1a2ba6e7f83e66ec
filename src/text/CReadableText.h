#pragma once

#include <string>
#include <string_view>

// Mail text as people read it, for every front end: the e-mail list, the
// message bar and the notifications of the tray program, the tables of
// tarnwick-cli and the activity log. Header values and message texts are
// stored and filtered exactly as the server sent them; this is the decoded
// form, always valid UTF-8. Decoding uses GMime (the only user of it).
//
// Nothing here fails: bytes that do not decode are shown, never dropped.
// Outside encoded words and in message bodies a byte sequence that is not
// valid UTF-8 becomes U+FFFD. Inside an encoded word GMime converts from the
// word's charset and shows a byte the charset cannot convert as '?'; an
// encoded word whose charset is unknown is read as UTF-8. A NUL byte shows as
// U+FFFD.
//
// Control characters (C0, DEL and the C1 range U+0080 to U+009F) are kept by
// DecodeHeader, so that each front end can show them its own way: the
// windows as spaces (HeaderValue), a terminal and the log as '?'
// (ReplaceControls), a tab-separated listing escaped.
class CReadableText {
public:
    // A stored header value: RFC 2047 encoded words decoded, every charset
    // converted, control characters kept. Plain ASCII comes back unchanged.
    static std::string DecodeHeader(std::string_view bytes);
    // DecodeHeader on one line: every control character a space.
    static std::string HeaderValue(std::string_view bytes);
    // HeaderValue cut to at most maxLength characters with "..." at the end;
    // for list cells and tooltips, which need not show 100 KB subjects.
    static std::string ShortHeaderValue(std::string_view bytes, std::size_t maxLength);
    // True when DecodeHeader could differ from the bytes: an encoded word, a
    // byte above 0x7F or a control character.
    static bool NeedsDecoding(std::string_view bytes);

    // The readable text of a stored message text (the whole message, or the
    // body only): for a message with a header, its From, To, Subject and Date
    // lines decoded, an empty line, then the text of its first text/plain
    // part, transfer encoding and charset decoded (an HTML-only message as
    // plain text), and one line per attachment. A body-only text is shown as
    // it stands. Line ends are LF.
    static std::string MessageText(const std::string& stored);
    // The stored text itself for "Show source": bytes as UTF-8 where valid,
    // U+FFFD elsewhere, CR LF as LF.
    static std::string SourceText(std::string_view stored);
    // HTML to plain text without loading anything: tags dropped, script and
    // style contents skipped, block ends as line breaks, the common entities
    // and numeric references decoded.
    static std::string HtmlToPlain(std::string_view html);

    // Valid UTF-8 stays; every invalid sequence and every NUL becomes U+FFFD.
    static std::string CleanUtf8(std::string_view bytes);
    // C0 (below U+0020), DEL and C1 (U+0080 to U+009F).
    static bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
    // Every control character of valid UTF-8 `text` replaced by `with`;
    // `except` lists ASCII controls to keep (e.g. "\t\n").
    static std::string ReplaceControls(std::string_view text, char with,
                                       std::string_view except = {});
    // The number of characters of valid UTF-8 `text`.
    static std::size_t Length(std::string_view text);

    // The version of the GMime library loaded, "3.2.13".
    static std::string GMimeVersion();
};
