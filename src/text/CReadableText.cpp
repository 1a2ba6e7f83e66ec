/*
 * Turns stored mail bytes into text that can be shown: header values, whole messages, and HTML
 * reduced to plain text. CleanUtf8, built on NextChar, makes valid UTF-8 of arbitrary bytes, so
 * that later steps can count and cut by character. A header that needs decoding goes through
 * CleanUtf8, ReplaceUnknownCharsets and GMime's decoder, and is cleaned once more in FromGChar.
 * MessageText decodes four headers that way, gathers the body through CollectPart, and falls back
 * to SourceText when the text has no header or GMime makes no message of it.
 */
#include "CReadableText.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Writes c as one to four bytes, with six bits in each continuation byte: U+20AC becomes E2 82 AC.
// The value is not checked here; Entity keeps out surrogates and numbers above 10FFFF before it
// calls.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads one character at `pos` and moves past it. False for an ill-formed
// sequence, which is then skipped as one unit: its lead byte and the
// continuation bytes that could still have belonged to it.
bool NextChar(std::string_view text, std::size_t& pos, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        c = lead;
        ++pos;
        return true;
    }
    int more = 0;
    // The range allowed for the next byte. It is narrower only for the second byte of some
    // sequences, which shuts out overlong forms (E0 needs at least A0), surrogates, and values
    // above 10FFFF (F4 allows at most 8F); the loop widens it again after that byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++pos;
        return false;
    }
    ++pos;
    for (int i = 0; i < more; ++i) {
        if (pos >= text.size())
            return false;
        // A byte that does not fit is left unconsumed and is read as a lead byte next time: E2 82
        // 41 skips two bytes as one bad unit, and the next call gives A.
        const unsigned char next = byte(pos);
        if (next < low || next > high)
            return false;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3F);
        ++pos;
    }
    return true;
}

void InitGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Asks iconv itself by opening a converter to UTF-8, which is closed again at once. GMime has to
// be initialised before this; DecodeHeader sees to it by calling Options first.
bool KnownCharset(const std::string& name) {
    iconv_t cd = g_mime_iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    g_mime_iconv_close(cd);
    return true;
}

// GMime drops the bytes of an encoded word whose charset iconv does not
// know; such a word is read as UTF-8 instead, so that they show.
std::string ReplaceUnknownCharsets(std::string text) {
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
        if (!charset.empty() && charset.size() < 64 && !KnownCharset(charset)) {
            // The whole stretch up to the '?' is replaced, language suffix included: if iconv does
            // not know x-none, =?x-none*en?Q?hi?= becomes =?UTF-8?Q?hi?=. The 5 is the length of
            // "UTF-8", so the search goes on at the '?' behind it.
            text.replace(start, end - start, "UTF-8");
            pos = start + 5;
        } else {
            pos = end;
        }
    }
    return text;
}

// Made on first use and then shared for the rest of the run, so a caller must not free it. The
// list of fallback charsets has to end with a null.
GMimeParserOptions* Options() {
    static GMimeParserOptions* options = [] {
        InitGMime();
        GMimeParserOptions* made = g_mime_parser_options_new();
        const char* fallback[] = {"UTF-8", nullptr};
        g_mime_parser_options_set_fallback_charsets(made, fallback);
        return made;
    }();
    return options;
}

// A string GMime made, as clean UTF-8; the string is freed.
std::string FromGChar(char* text) {
    std::string result = text ? CReadableText::CleanUtf8(text) : std::string();
    g_free(text);
    return result;
}

std::string Unix(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// Compares with ASCII characters only, so bytes above 7F do not count as blank and Trimmed cannot
// cut into a UTF-8 character.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Changes ASCII letters only and keeps the length. HtmlToPlain relies on that: it finds positions
// in the lowered copy and uses them in the original.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A header begins with a field name and a colon on its first line.
bool LooksLikeHeader(const std::string& stored) {
    // Without a line break find gives npos, which min turns into 1000, the limit for the scan. A
    // space ends the name as well: "From: a" passes, "Hello you: a" does not.
    const std::size_t end = std::min<std::size_t>(stored.find('\n'), 1000);
    std::size_t i = 0;
    while (i < end && i < stored.size()) {
        const auto c = static_cast<unsigned char>(stored[i]);
        if (c < '!' || c > '~' || c == ':')
            break;
        ++i;
    }
    return i > 0 && i < stored.size() && stored[i] == ':';
}

// The flags, not the strings, say whether a part was found, so an empty plain part still takes
// precedence over the HTML.
struct CBodyParts {
    std::string strPlain;
    std::string strHtml;
    std::vector<std::string> arrAttachments;
    bool bHavePlain = false;
    bool bHaveHtml = false;
};

// Called by g_mime_multipart_foreach for the parts of a multipart, and directly when the body is a
// single part; data points to the CBodyParts to fill. Containers are passed over and an attachment
// leaves only a line with its name and type. Of the other parts, the first plain one and the first
// HTML one are kept.
void CollectPart(GMimeObject*, GMimeObject* part, gpointer data) {
    auto* parts = static_cast<CBodyParts*>(data);
    if (!GMIME_IS_PART(part))
        return;
    GMimePart* leaf = GMIME_PART(part);
    if (g_mime_part_is_attachment(leaf)) {
        const char* name = g_mime_part_get_filename(leaf);
        GMimeContentType* type = g_mime_object_get_content_type(part);
        std::string line = "[Attachment: ";
        line += name ? CReadableText::CleanUtf8(name) : std::string("unnamed");
        if (type) {
            const char* media = g_mime_content_type_get_media_type(type);
            const char* sub = g_mime_content_type_get_media_subtype(type);
            line += ", " + CReadableText::CleanUtf8(media ? media : "") + "/" +
                    CReadableText::CleanUtf8(sub ? sub : "");
        }
        parts->arrAttachments.push_back(line + "]");
        return;
    }
    if (!GMIME_IS_TEXT_PART(part))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const bool html = type && g_mime_content_type_is_type(type, "text", "html");
    const bool plain = !type || g_mime_content_type_is_type(type, "text", "plain");
    if (plain && !parts->bHavePlain) {
        parts->strPlain = FromGChar(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        parts->bHavePlain = true;
    } else if (html && !parts->bHaveHtml) {
        parts->strHtml = FromGChar(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        parts->bHaveHtml = true;
    }
}

// "&name;" or "&#number;" at `amp` (at most ten characters to the
// semicolon): the text it stands for, "" when it is none of those.
std::string Entity(std::string_view html, std::size_t amp, std::size_t& after) {
    // Without a result, after stays untouched and HtmlToPlain copies the '&' as ordinary text.
    const std::size_t semi = html.find(';', amp);
    if (semi == std::string_view::npos || semi == amp + 1 || semi - amp > 10)
        return {};
    const std::string entity(html.substr(amp + 1, semi - amp - 1));
    std::string decoded;
    if (entity[0] == '#') {
        const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
        const std::string digits = entity.substr(hex ? 2 : 1);
        char32_t code = 0;
        bool ok = !digits.empty();
        for (char d : digits) {
            int value = -1;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                value = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                value = d - 'A' + 10;
            // Testing code before it is multiplied keeps it bounded: 10FFFF times 16 still fits in
            // 32 bits, so a long number cannot wrap round into a valid one.
            if (value < 0 || code > 0x10FFFF) {
                ok = false;
                break;
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
        }
        if (ok && code > 0 && code <= 0x10FFFF) {
            if (code >= 0xD800 && code <= 0xDFFF)
                decoded = kReplacement;
            else
                AppendUtf8(decoded, code);
        }
    } else {
        static const std::pair<const char*, const char*> names[] = {
            {"amp", "&"},       {"lt", "<"},          {"gt", ">"},         {"quot", "\""},
            {"apos", "'"},      {"nbsp", " "},        {"copy", "\u00A9"},  {"reg", "\u00AE"},
            {"euro", "\u20AC"}, {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"}};
        const std::string lower = Lower(entity);
        for (const auto& [name, text] : names)
            if (lower == name)
                decoded = text;
    }
    if (!decoded.empty())
        after = semi + 1;
    return decoded;
}

// Runs of three or more line breaks with only blanks between them become one
// empty line; blanks before a line break go.
std::string TidyLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\n') {
            out += text[i++];
            continue;
        }
        // From position i on, breaks counts the line breaks and last is the position of the latest
        // one. In "a\n \n\nb" they end as 3 and 4, so one empty line is written and reading goes
        // on at b.
        std::size_t last = i, j = i + 1, breaks = 1;
        while (true) {
            std::size_t k = j;
            while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
                ++k;
            if (k < text.size() && text[k] == '\n') {
                ++breaks;
                last = k;
                j = k + 1;
            } else {
                break;
            }
        }
        if (breaks >= 3) {
            out += "\n\n";
            i = last + 1;
        } else {
            out += '\n';
            ++i;
        }
    }
    // A second pass, because the first one copies blanks before it knows what follows: spaces
    // already written are taken back when a line break comes after them.
    std::string tidy;
    tidy.reserve(out.size());
    for (char c : out) {
        if (c == '\n')
            while (!tidy.empty() && tidy.back() == ' ')
                tidy.pop_back();
        tidy += c;
    }
    return tidy;
}

} // namespace

std::string CReadableText::CleanUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        char32_t c = 0;
        // NUL is well-formed UTF-8 but is replaced too, since a C string made from the result
        // would end there.
        if (!NextChar(bytes, pos, c) || c == 0)
            out += kReplacement;
        else
            out.append(bytes.substr(start, pos - start));
    }
    return out;
}

std::string CReadableText::ReplaceControls(std::string_view text, char with,
                                           std::string_view except) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        char32_t c = 0;
        // Ill-formed bytes are copied as they are, and except can spare ASCII controls only. One
        // `with` stands for a whole character, so a control of two bytes shrinks to one.
        const bool valid = NextChar(text, pos, c);
        if (valid && IsControl(c) &&
            !(c < 0x80 && except.find(static_cast<char>(c)) != std::string_view::npos))
            out += with;
        else
            out.append(text.substr(start, pos - start));
    }
    return out;
}

std::size_t CReadableText::Length(std::string_view text) {
    std::size_t length = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++length;
    return length;
}

// False means printable ASCII without "=?", which DecodeHeader and HeaderValue return unchanged
// without calling GMime. A single tab or line break is enough for true.
bool CReadableText::NeedsDecoding(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80 || c < 0x20 || c == 0x7F)
            return true;
    return bytes.find("=?") != std::string_view::npos;
}

std::string CReadableText::DecodeHeader(std::string_view bytes) {
    if (!NeedsDecoding(bytes))
        return std::string(bytes);
    GMimeParserOptions* options = Options(); // initialises GMime's charset tables first
    const std::string clean = ReplaceUnknownCharsets(CleanUtf8(bytes));
    return FromGChar(g_mime_utils_header_decode_text(options, clean.c_str()));
}

std::string CReadableText::HeaderValue(std::string_view bytes) {
    if (!NeedsDecoding(bytes))
        return std::string(bytes);
    // Controls are replaced after decoding because an encoded word can carry them: =0A in a Q word
    // becomes a line break only then.
    return ReplaceControls(DecodeHeader(bytes), ' ');
}

std::string CReadableText::ShortHeaderValue(std::string_view bytes, std::size_t maxLength) {
    // Encoded words are at least as long as what they decode to, so a cut of
    // the stored bytes a little past the limit keeps every shown character.
    const std::size_t cut = maxLength * 4 + 64;
    std::string text = HeaderValue(bytes.size() > cut ? bytes.substr(0, cut) : bytes);
    if (Length(text) <= maxLength)
        return text;
    // Leaves room for the three dots: a limit of 20 keeps 17 characters. The test stops the
    // unsigned maxLength - 3 from wrapping round for limits below 3.
    const std::size_t keep = maxLength > 3 ? maxLength - 3 : 0;
    std::size_t pos = 0, kept = 0;
    while (pos < text.size() && kept < keep) {
        char32_t c = 0;
        NextChar(text, pos, c);
        ++kept;
    }
    text.resize(pos);
    return text + "...";
}

std::string CReadableText::SourceText(std::string_view stored) {
    return Unix(CleanUtf8(stored));
}

std::string CReadableText::MessageText(const std::string& stored) {
    if (stored.empty())
        return {};
    if (!LooksLikeHeader(stored))
        return SourceText(stored);
    GMimeParserOptions* options = Options();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(stored.data(), stored.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, options);
    g_object_unref(parser);
    if (!message)
        return SourceText(stored);

    std::string text;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    for (const char* name : {"From", "To", "Subject", "Date"}) {
        // The raw value, decoded here like every other header value.
        GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, name) : nullptr;
        const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
        if (!raw)
            continue;
        // Dropping only the line break unfolds the header, because a continuation line begins with
        // a blank of its own: "a\r\n b" becomes "a b".
        std::string unfolded;
        for (const char* c = raw; *c; ++c)
            if (*c != '\r' && *c != '\n')
                unfolded += *c;
        if (!text.empty())
            text += '\n';
        text += std::string(name) + ": " + Trimmed(HeaderValue(unfolded));
    }

    CBodyParts parts;
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) {
        if (GMIME_IS_MULTIPART(body))
            g_mime_multipart_foreach(GMIME_MULTIPART(body), CollectPart, &parts);
        else
            CollectPart(nullptr, body, &parts);
    }
    // The raw header values belong to the message and must not be used after this; text and parts
    // hold copies.
    g_object_unref(message);

    if (!text.empty())
        text += "\n\n";
    if (parts.bHavePlain)
        text += Unix(parts.strPlain);
    else if (parts.bHaveHtml)
        text += HtmlToPlain(Unix(parts.strHtml));
    if (!parts.arrAttachments.empty()) {
        // Ends the last line if it is still open; the line break added next then leaves an empty
        // line before the attachments.
        if (text.empty() || text.back() != '\n')
            text += '\n';
        text += '\n';
        for (const std::string& line : parts.arrAttachments)
            text += line + '\n';
    }
    return text;
}

// Works in one pass: tags become line breaks, bullets or nothing, entities are decoded and white
// space is collapsed. The result is trimmed and ends with one line break, so empty input gives
// "\n".
std::string CReadableText::HtmlToPlain(std::string_view html) {
    static const char* const kBlockEnds[] = {"/p",  "/div", "/tr", "/li",
                                             "/h1", "/h2",  "/h3", "/table"};
    const std::string lower = Lower(html);
    std::string out;
    out.reserve(html.size());
    const auto endsWith = [&out](char c) { return !out.empty() && out.back() == c; };
    const std::size_t n = html.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            if (end == std::string_view::npos)
                break;
            const std::string tag = Trimmed(lower.substr(i + 1, end - i - 1));
            std::size_t nameStart = 0;
            while (nameStart < tag.size() && (IsBlank(tag[nameStart]) || tag[nameStart] == '/'))
                ++nameStart;
            std::size_t nameEnd = nameStart;
            while (nameEnd < tag.size() && !IsBlank(tag[nameEnd]) && tag[nameEnd] != '/' &&
                   tag[nameEnd] != '>')
                ++nameEnd;
            // The tag name without slash or attributes: "br/" and "br class=x" both give br.
            // firstWord keeps the leading slash, as the entries of kBlockEnds do.
            const std::string name = tag.substr(nameStart, nameEnd - nameStart);
            const bool closing = !tag.empty() && tag[0] == '/';
            const std::string firstWord = tag.substr(0, tag.find(' '));
            const bool blockEnd =
                closing && std::any_of(std::begin(kBlockEnds), std::end(kBlockEnds),
                                       [&](const char* e) { return firstWord == e; });
            if (!closing && (name == "script" || name == "style")) {
                // The content is code or style rules, not text, so everything up to the '>' of the
                // closing tag is skipped. When that is not found, end becomes n - 1, which sets i
                // to n and ends the loop.
                const std::size_t stop = lower.find("</" + name, end);
                end = stop == std::string::npos ? n - 1 : html.find('>', stop);
                if (end == std::string_view::npos)
                    end = n - 1;
            } else if (name == "br" || blockEnd) {
                out += '\n';
            } else if (!closing && name == "li") {
                out += "* ";
            } else if (!closing && name == "p" && !out.empty() && !endsWith('\n')) {
                out += '\n';
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            std::size_t after = i;
            // Decoded text is written without the white-space rules below and is not read again,
            // so &amp;lt; comes out as &lt; and not as a tag bracket.
            const std::string decoded = Entity(html, i, after);
            if (!decoded.empty()) {
                out += decoded;
                i = after;
                continue;
            }
        }
        // A run of white space becomes one space, and none is written at the start of the text or
        // of a line: "a \n  b" gives "a b".
        if (c == '\n' || c == '\r' || c == '\t') {
            // Source line breaks are white space in HTML.
            if (!out.empty() && !endsWith(' ') && !endsWith('\n'))
                out += ' ';
        } else if (!(c == ' ' && (out.empty() || endsWith(' ') || endsWith('\n')))) {
            out += c;
        }
        ++i;
    }
    return Trimmed(TidyLines(CleanUtf8(out))) + '\n';
}

std::string CReadableText::GMimeVersion() {
    return std::to_string(gmime_major_version) + "." + std::to_string(gmime_minor_version) + "." +
           std::to_string(gmime_micro_version);
}
