// Header values and message texts decoded for people: encoded words and
// charsets, bytes that do not decode, control characters, MIME bodies,
// HTML-only mail.
#include <gtest/gtest.h>

#include <algorithm>

#include "CDecodingCases.h"
#include "text/CReadableText.h"

namespace {

TEST(ReadableTextTest, DecodesHeaderValues) {
    // Each row is checked twice: DecodeHeader alone may still return control characters, and
    // replacing those with '?' must then give the one-line form.
    for (const CDecodingCase& c : DecodingCases()) {
        EXPECT_EQ(CReadableText::DecodeHeader(c.strStored), c.strDecoded) << c.pszLabel;
        EXPECT_EQ(CReadableText::ReplaceControls(CReadableText::DecodeHeader(c.strStored), '?'),
                  c.strLine)
            << c.pszLabel;
    }
}

TEST(ReadableTextTest, HeaderValuesForWindowsAreOneLine) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    // Each control character becomes one space, and runs are not collapsed: CR LF gives two
    // spaces, the tab one. The encoded word in the second row also ends up with two, so
    // replacement has to follow decoding. U+009B takes two bytes but yields one space, and the
    // space left by the final 0x7F is not trimmed.
    const Case cases[] = {
        {"one\r\ntwo\tthree", "one  two three"},
        {"=?utf-8?b?b25lDQp0d28=?=", "one  two"},
        {"x\xc2\x9by\x7f", "x y "},
        {"=?utf-8?q?Gr=C3=BC=C3=9Fe?=", "Gr\u00fc\u00dfe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReadableText::HeaderValue(c.stored), c.shown) << c.stored;
}

TEST(ReadableTextTest, ReplaceControlsKeepsWhatItIsTold) {
    // The third argument lists controls to leave alone: tab and newline stay, while ESC is not
    // listed and turns into '?'.
    EXPECT_EQ(CReadableText::ReplaceControls("a\tb\nc\x1b", '?', "\t\n"), "a\tb\nc?");
    // U+0085 is a control character stored in two bytes, so it becomes a single '.'. U+00A0 lies
    // just past the control range and stays.
    EXPECT_EQ(CReadableText::ReplaceControls("\xc2\x85\xc2\xa0", '.'), ".\xc2\xa0");
}

TEST(ReadableTextTest, CleanUtf8ReplacesEachIllFormedSequence) {
    struct Case {
        std::string bytes;
        std::string clean;
    };
    // The number of replacements depends on where a sequence goes wrong. E2 82 is a good start
    // that merely ends early, so both bytes share one U+FFFD. C0 can never start a character, and
    // A0 after ED or 90 after F4 is out of range, so there every byte gets its own: two, three and
    // four.
    const Case cases[] = {
        {"\xe2\x82\xac", "\u20ac"},
        {"\xe2\x82", "\uFFFD"},                           // cut before its last byte
        {"\xe2\x82x", "\uFFFDx"},                         // one replacement for the cut sequence
        {"\xc0\xaf", "\uFFFD\uFFFD"},                     // overlong
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xf0\x9f\x93\xa7", "\U0001F4E7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReadableText::CleanUtf8(c.bytes), c.clean);
}

TEST(ReadableTextTest, LongValuesAreCutForCells) {
    const std::string subject(100 * 1024, 'x');
    // HeaderValue itself sets no length limit; only ShortHeaderValue cuts.
    EXPECT_EQ(CReadableText::HeaderValue(subject).size(), 100u * 1024);
    const std::string cell = CReadableText::ShortHeaderValue(subject, 1000);
    EXPECT_EQ(cell.size(), 1000u);
    // The dots count towards the limit: 997 characters of text plus 3 dots make 1000.
    EXPECT_EQ(cell.substr(997), "...");
    EXPECT_EQ(CReadableText::ShortHeaderValue("short", 1000), "short");
    // Characters are counted, not bytes.
    std::string wide;
    for (int i = 0; i < 20; ++i)
        wide += "\u00e9";
    // Twenty characters fill 40 bytes, yet a limit of 20 leaves them whole, since a value exactly
    // at the limit is not cut.
    EXPECT_EQ(CReadableText::ShortHeaderValue(wide, 20), wide);
    // A limit of 10 leaves room for 7 characters before the dots, and at two bytes each that is
    // the first 14 bytes.
    EXPECT_EQ(CReadableText::ShortHeaderValue(wide, 10), wide.substr(0, 14) + "...");
}

// One stored message with fragments its readable text must include and fragments that must not
// leak through, such as raw encodings, tags or boundaries. The fragments are searched for
// separately, so their order in the text is not checked.
struct CMessageCase {
    const char* label;
    std::string stored;
    std::vector<std::string> contains;
    std::vector<std::string> absent;
};

TEST(ReadableTextTest, MessageTexts) {
    // Line ends come out as bare LF, and a quoted-printable "=" at a line end joins the two lines
    // ("soft=" and "break" give "softbreak"). The last row has no header, so its encoded word is
    // body text and stays undecoded, while the stray 0xFF byte still becomes U+FFFD.
    const CMessageCase cases[] = {
        {"plain message",
         "From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>\r\nTo: me@example.org\r\n"
         "Subject: Hello\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n"
         "Line one\r\nLine two\r\n",
         {"From: J\u00fcrgen <j@example.org>", "Subject: Hello", "\n\nLine one\nLine two"},
         {"\r"}},
        {"quoted-printable latin-1",
         "From: a@example.org\r\nSubject: qp\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=iso-8859-1\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
         "Sch=F6ne Gr=FC=DFe, soft=\r\nbreak\r\n",
         {"Sch\u00f6ne Gr\u00fc\u00dfe, softbreak"},
         {"=F6", "=\n"}},
        {"multipart: the text part, base64, and the attachment's name",
         "From: a@example.org\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
         "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n"
         "SGFsbMO2Y2hlbiBXZWx0\r\n"
         "--b1\r\nContent-Type: application/pdf; name=\"bill.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"bill.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b1--\r\n",
         {"Hall\u00f6chen Welt", "[Attachment: bill.pdf, application/pdf]"},
         {"SGFsbMO2", "JVBERi0", "--b1"}},
        {"HTML only, as plain text, nothing run or loaded",
         "From: a@example.org\r\nSubject: html\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/html; charset=utf-8\r\n\r\n"
         "<html><head><style>p{color:red}</style>"
         "<script>alert(1)</script></head><body><p>Dear&nbsp;user,</p>"
         "<p>Pay &amp; go<br>now &#8364;5 &lt;today&gt;</p>"
         "<img src=\"file:///etc/passwd\"></body></html>\r\n",
         {"Dear user,\nPay & go\nnow \u20ac5 <today>"},
         {"<p>", "alert", "color:red", "passwd"}},
        {"body only is shown as it stands",
         "Just the body\r\nwith =?utf-8?q?words?=\r\n\xff\r\n",
         {"Just the body\nwith =?utf-8?q?words?=\n\uFFFD\n"},
         {}},
    };
    for (const CMessageCase& c : cases) {
        const std::string text = CReadableText::MessageText(c.stored);
        for (const std::string& part : c.contains)
            EXPECT_NE(text.find(part), std::string::npos) << c.label << ":\n" << text;
        for (const std::string& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << c.label << ":\n" << text;
    }
}

TEST(ReadableTextTest, HtmlToPlainKeepsOneEmptyLineAtMost) {
    // The four line breaks and the spaces between them shrink to one empty line between "a" and
    // "b". The hexadecimal reference 41 is 65, the letter A, while an unknown entity is kept
    // literally.
    EXPECT_EQ(CReadableText::HtmlToPlain("<p>a</p><br><br><br>  <br><p>b &#x41;&bogus;</p>"),
              "a\n\nb A&bogus;\n");
}

TEST(ReadableTextTest, SourceIsTheStoredText) {
    // Unlike MessageText, the source view leaves the encoded word in the Subject as stored; only
    // line ends and undecodable bytes change.
    const std::string stored = "Subject: =?utf-8?q?x?=\r\n\r\nbody \xff\r\n";
    EXPECT_EQ(CReadableText::SourceText(stored), "Subject: =?utf-8?q?x?=\n\nbody \uFFFD\n");
}

TEST(ReadableTextTest, NamesTheGMimeInUse) {
    const std::string version = CReadableText::GMimeVersion();
    // rfind with position 0 can match only at the very start, so this is a prefix test: the major
    // version must be 3.
    EXPECT_EQ(version.rfind("3.", 0), 0u) << version;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

} // namespace
