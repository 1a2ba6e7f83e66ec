// GMime and GLib come before Qt: GLib has members named like Qt's keywords.
#include <gmime/gmime.h>

#include "CReadableText.h"

#include <QRegularExpression>
#include <QStringList>

#include <mutex>

namespace {

void InitGMime() {
    // GMime must be set up before its other calls. Both MessageText() and Options() come through
    // here, and call_once makes repeated or concurrent calls run the setup once.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Valid UTF-8 stays; every invalid sequence and every NUL becomes U+FFFD.
std::string CleanUtf8(std::string_view bytes) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // HeaderValue() passes the result on as a C string, which a NUL would cut short.
    text.replace(QChar(0), QChar::ReplacementCharacter);
    return text.toStdString();
}

bool KnownCharset(const std::string& name) {
    // The open is just a probe. An unknown name is reported as (iconv_t)-1, not as null, and a
    // descriptor that did open is closed again.
    iconv_t cd = g_mime_iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    g_mime_iconv_close(cd);
    return true;
}

// GMime drops the bytes of an encoded word whose charset iconv does not
// know; such a word is read as UTF-8 instead, so that they show.
std::string ReplaceUnknownCharsets(std::string text) {
    // If iconv does not know "x-none", "=?x-none?Q?abc?=" becomes "=?UTF-8?Q?abc?="; words with a
    // known charset stay as they are.
    std::size_t pos = 0;
    while ((pos = text.find("=?", pos)) != std::string::npos) {
        const std::size_t start = pos + 2;
        const std::size_t end = text.find('?', start);
        if (end == std::string::npos)
            break;
        std::string charset = text.substr(start, end - start);
        // RFC 2231 language suffix: "utf-8*en".
        const std::size_t star = charset.find('*');
        if (star != std::string::npos)
            charset.resize(star);
        // An empty name, or one of 64 characters or more, is left alone without asking iconv. The
        // replaced range runs up to the '?', so a language suffix goes with the name.
        if (!charset.empty() && charset.size() < 64 && !KnownCharset(charset)) {
            text.replace(start, end - start, "UTF-8");
            // Both branches leave pos on the '?' after the charset, as "UTF-8" has five
            // characters. The search therefore moves forward on each pass even though the text may
            // have changed length.
            pos = start + 5;
        } else {
            pos = end;
        }
    }
    return text;
}

GMimeParserOptions* Options() {
    // Built on the first call and kept for the life of the program, so callers must not free it.
    static GMimeParserOptions* options = [] {
        InitGMime();
        GMimeParserOptions* made = g_mime_parser_options_new();
        const char* fallback[] = {"UTF-8", nullptr};
        g_mime_parser_options_set_fallback_charsets(made, fallback);
        return made;
    }();
    return options;
}

// One line: control characters become spaces (U+FFFD stays).
QString OneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text;
}

QString FromGChar(char* text) {
    // Takes over a string that GMime allocated: it is copied, then freed here. Null gives an empty
    // result.
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

bool LooksLikeHeader(const std::string& stored) {
    // A field name is printable ASCII without a space, directly followed by a colon. "Subject: x"
    // matches; "See you at 10:30" does not, because a space comes before the colon.
    static const QRegularExpression field("^[!-9;-~]+:");
    const std::size_t end = stored.find('\n');
    // Without a line feed find() gives npos, and min() then limits the test to the first 1000
    // bytes.
    const std::string first = stored.substr(0, std::min<std::size_t>(end, 1000));
    return field.match(QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size())))
        .hasMatch();
}

// What CollectPart() gathers from one message. The flags, not the strings, tell whether a part was
// found, since a part's text may be empty.
struct CBodyParts {
    QString strPlain;
    QString strHtml;
    QStringList arrAttachments;
    bool bHavePlain = false;
    bool bHaveHtml = false;
};

// Called by GMime for each part of a multipart message, and by MessageText() itself when the body
// is a single part. Containers are not a GMimePart and are passed over; their children get calls
// of their own.
void CollectPart(GMimeObject*, GMimeObject* part, gpointer data) {
    auto* parts = static_cast<CBodyParts*>(data);
    if (!GMIME_IS_PART(part))
        return;
    GMimePart* leaf = GMIME_PART(part);
    // Tested before the text types, so that an attached text file is listed and not taken for the
    // message's body.
    if (g_mime_part_is_attachment(leaf)) {
        const char* name = g_mime_part_get_filename(leaf);
        GMimeContentType* type = g_mime_object_get_content_type(part);
        QString line = QString("[Attachment: %1").arg(name ? QString::fromUtf8(name) : "unnamed");
        if (type)
            line += QString(", %1/%2").arg(
                QString::fromUtf8(g_mime_content_type_get_media_type(type)),
                QString::fromUtf8(g_mime_content_type_get_media_subtype(type)));
        parts->arrAttachments << line + "]";
        return;
    }
    if (!GMIME_IS_TEXT_PART(part))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const bool html = type && g_mime_content_type_is_type(type, "text", "html");
    // A part without a content type counts as plain text. The first part of each kind wins; later
    // ones are ignored.
    const bool plain = !type || g_mime_content_type_is_type(type, "text", "plain");
    if (plain && !parts->bHavePlain) {
        parts->strPlain = FromGChar(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        parts->bHavePlain = true;
    } else if (html && !parts->bHaveHtml) {
        parts->strHtml = FromGChar(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        parts->bHaveHtml = true;
    }
}

QString Unix(QString text) {
    text.replace("\r\n", "\n");
    return text;
}

} // namespace

bool CReadableText::NeedsDecoding(std::string_view bytes) {
    // Tab, CR and LF count as well, since HeaderValue() turns them into spaces. A bare "=?" is
    // enough, so a text without a real encoded word may take the slower way and come out the same.
    for (unsigned char c : bytes)
        if (c >= 0x80 || c < 0x20 || c == 0x7F)
            return true;
    return bytes.find("=?") != std::string_view::npos;
}

QString CReadableText::HeaderValue(std::string_view bytes) {
    // What passes this test is printable ASCII, which Latin-1 maps one to one.
    if (!NeedsDecoding(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    GMimeParserOptions* options = Options(); // initialises GMime's charset tables first
    const std::string clean = ReplaceUnknownCharsets(CleanUtf8(bytes));
    // OneLine() has to run last, because an encoded word can itself hold a line break or another
    // control character.
    return OneLine(FromGChar(g_mime_utils_header_decode_text(options, clean.c_str())));
}

QString CReadableText::ShortHeaderValue(std::string_view bytes, int maxLength) {
    // Encoded words are at least as long as what they decode to, so a cut of
    // the stored bytes a little past the limit keeps every shown character.
    const std::size_t cut = static_cast<std::size_t>(maxLength) * 4 + 64;
    // For a limit of 1000 at most 4064 bytes are decoded, and a longer result is cut to 997
    // characters plus the three dots.
    QString text = HeaderValue(bytes.size() > cut ? bytes.substr(0, cut) : bytes);
    if (text.size() > maxLength)
        text = text.left(std::max(0, maxLength - 3)) + "...";
    return text;
}

QString CReadableText::SourceText(const std::string& stored) {
    QString text = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    text.replace(QChar(0), QChar::ReplacementCharacter);
    return Unix(text);
}

// Falls back to the stored text when the first line is no header field or GMime builds no message.
// Otherwise the header lines, the body and the attachment lines are joined in that order.
QString CReadableText::MessageText(const std::string& stored) {
    if (stored.empty())
        return QString();
    if (!LooksLikeHeader(stored))
        return SourceText(stored);
    InitGMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(stored.data(), stored.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    // The parser holds its own reference to the stream, so this one can be given up before
    // parsing.
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, Options());
    g_object_unref(parser);
    if (!message)
        return SourceText(stored);

    QStringList lines;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    for (const char* name : {"From", "To", "Subject", "Date"}) {
        // The raw value, decoded here like every other header value.
        GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, name) : nullptr;
        const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
        if (!raw)
            continue;
        std::string value(raw);
        // A folded value spans several lines. Dropping just the CR and LF joins them and keeps the
        // white space that starts each continuation line.
        std::string unfolded;
        for (char c : value)
            if (c != '\r' && c != '\n')
                unfolded += c;
        lines << QString("%1: %2").arg(name, HeaderValue(unfolded).trimmed());
    }

    CBodyParts parts;
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) {
        if (GMIME_IS_MULTIPART(body))
            g_mime_multipart_foreach(GMIME_MULTIPART(body), CollectPart, &parts);
        else
            CollectPart(nullptr, body, &parts);
    }
    // The texts have been copied into lines and parts by now. The headers and the body belong to
    // the message and must not be used after this.
    g_object_unref(message);

    QString text = lines.join('\n');
    if (!text.isEmpty())
        text += "\n\n";
    // HTML is used when no plain part was found; a plain part that is empty still wins over it.
    if (parts.bHavePlain)
        text += Unix(parts.strPlain);
    else if (parts.bHaveHtml)
        text += HtmlToPlain(Unix(parts.strHtml));
    if (!parts.arrAttachments.isEmpty()) {
        // A text "Hi" is followed by one empty line and then the attachment lines.
        if (!text.endsWith('\n'))
            text += '\n';
        text += '\n' + parts.arrAttachments.join('\n') + '\n';
    }
    text.replace(QChar(0), QChar::ReplacementCharacter);
    return text;
}

// Walks the text once, with i on the next character to read. Tags and known entities are handled
// first and continue the loop; what remains is copied with white space collapsed.
// "<p>Hi<br>you</p>" gives "Hi", a line feed, "you" and a final line feed.
QString CReadableText::HtmlToPlain(const QString& html) {
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == '<') {
            qsizetype end = html.indexOf('>', i);
            if (end < 0)
                break;
            const QString tag = html.mid(i + 1, end - i - 1).trimmed().toLower();
            // The name is the first non-empty piece, so "br/", "/br" and "br class=x" all give
            // "br".
            const QString name =
                tag.section(QRegularExpression("[\\s/>]"), 0, 0, QString::SectionSkipEmpty);
            const bool closing = tag.startsWith('/');
            if (!closing && (name == "script" || name == "style")) {
                // Skips to the end of the closing tag, so that code and style rules never reach
                // the output; without a closing tag the skip runs to the end of the text.
                const QString close = "</" + name;
                const qsizetype stop = html.indexOf(close, end, Qt::CaseInsensitive);
                end = stop < 0 ? n - 1 : html.indexOf('>', stop);
                if (end < 0)
                    end = n - 1;
            } else if (name == "br" || (closing && QStringList{"/p", "/div", "/tr", "/li", "/h1",
                                                               "/h2", "/h3", "/table"}
                                                       .contains(tag.section(' ', 0, 0)))) {
                out += '\n';
            } else if (!closing && name == "li") {
                out += "* ";
            } else if (!closing && name == "p" && !out.isEmpty() && !out.endsWith('\n')) {
                out += '\n';
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            const qsizetype semi = html.indexOf(';', i);
            // At most nine characters may stand between '&' and ';', so a lone '&' is not paired
            // with a distant semicolon. "&#x1F600;" has seven.
            if (semi > i && semi - i <= 10) {
                const QString entity = html.mid(i + 1, semi - i - 1);
                QString decoded;
                if (entity.startsWith('#')) {
                    bool ok = false;
                    const uint code = entity.startsWith("#x", Qt::CaseInsensitive)
                                          ? entity.mid(2).toUInt(&ok, 16)
                                          : entity.mid(1).toUInt(&ok, 10);
                    if (ok && code > 0 && code <= 0x10FFFF)
                        decoded = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                } else {
                    static const QHash<QString, QString> names = {
                        {"amp", "&"},         {"lt", "<"},         {"gt", ">"},
                        {"quot", "\""},       {"apos", "'"},       {"nbsp", " "},
                        {"copy", "\u00A9"},   {"reg", "\u00AE"},   {"euro", "\u20AC"},
                        {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"}};
                    decoded = names.value(entity.toLower());
                }
                // An unknown name or a number out of range leaves decoded empty, and the '&' is
                // then copied as it stands.
                if (!decoded.isEmpty()) {
                    out += decoded;
                    i = semi + 1;
                    continue;
                }
            }
        }
        if (c == '\n' || c == '\r' || c == '\t') {
            // Source line breaks are white space in HTML.
            if (!out.isEmpty() && !out.endsWith(' ') && !out.endsWith('\n'))
                out += ' ';
        } else if (!(c == ' ' && (out.isEmpty() || out.endsWith(' ') || out.endsWith('\n')))) {
            out += c;
        }
        ++i;
    }
    // At most one empty line in a row.
    static const QRegularExpression blankRuns("\n[ \t]*\n([ \t]*\n)+");
    out.replace(blankRuns, "\n\n");
    static const QRegularExpression spaceBeforeBreak(" +\n");
    out.replace(spaceBeforeBreak, "\n");
    // The result ends in exactly one line feed, also for an empty input.
    return out.trimmed() + '\n';
}
