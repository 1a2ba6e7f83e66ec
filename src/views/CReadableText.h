#pragma once

#include <QString>

#include <string>
#include <string_view>

// Mail text as people read it. Header values and message texts are stored
// and filtered exactly as the server sent them; what the list, the tree's
// tooltips, the message bar, the print and the desktop notifications show is
// this decoded form. Decoding uses GMime, which only the GUI links.
//
// Nothing here fails: bytes that do not decode are shown, never dropped.
// Outside encoded words and in message bodies a byte sequence that is not
// valid UTF-8 becomes U+FFFD. Inside an encoded word GMime converts from the
// word's charset and shows a byte the charset cannot convert as '?'; an
// encoded word whose charset is unknown is read as UTF-8. A NUL byte shows as
// U+FFFD; other control characters in header values become spaces, so a
// value is always one line.
class CReadableText {
public:
    // A stored header value: RFC 2047 encoded words decoded, every charset
    // converted. Plain ASCII comes back unchanged (and fast).
    static QString HeaderValue(std::string_view bytes);
    // The same, cut to at most maxLength characters with "..." at the end;
    // for list cells and tooltips, which need not show 100 KB subjects.
    static QString ShortHeaderValue(std::string_view bytes, int maxLength);
    // True when HeaderValue could differ from the bytes read as ASCII: an
    // encoded word, a byte above 0x7F or a control character.
    static bool NeedsDecoding(std::string_view bytes);

    // The readable text of a stored message text (the whole message, or the
    // body only): for a message with a header, its From, To, Subject and Date
    // lines decoded, an empty line, then the text of its first text/plain
    // part, transfer encoding and charset decoded (an HTML-only message as
    // plain text), and one line per attachment. A body-only text is shown as
    // it stands. Line ends are LF.
    static QString MessageText(const std::string& stored);
    // The stored text itself for "Show source": bytes as UTF-8 where valid,
    // U+FFFD elsewhere, CR LF as LF.
    static QString SourceText(const std::string& stored);
    // HTML to plain text without loading anything: tags dropped, script and
    // style contents skipped, block ends as line breaks, the common entities
    // and numeric references decoded.
    static QString HtmlToPlain(const QString& html);
};
