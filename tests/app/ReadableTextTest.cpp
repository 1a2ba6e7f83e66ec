// Header values and message texts decoded for people: encoded words and
// charsets, bytes that do not decode, MIME bodies, HTML-only mail.
#include <QTest>

#include "views/CReadableText.h"

// Feeds raw bytes to the static functions of CReadableText and compares the resulting QString, so
// no application object is needed. headerValues and messageTexts are driven by tables: Qt Test
// runs the matching _data function first, then calls the test once for each row, and QFETCH takes
// the columns by name. Inputs are kept as QByteArray because several rows hold bytes that are not
// valid text. Header values are compared whole, while message texts are searched for fragments
// that must or must not appear.
class ReadableTextTest : public QObject {
    Q_OBJECT

private slots:
    void headerValues_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain ASCII") << QByteArray("Weekly report") << QString("Weekly report");
        QTest::newRow("q word, utf-8") << QByteArray("=?utf-8?q?Gr=C3=BC=C3=9Fe?= aus Berlin")
                                       << QString::fromUtf8("Grüße aus Berlin");
        // Each encoded word is decoded in its own charset: the first gives the bytes 4B F6 6C 6E,
        // Latin-1 for "Köln", the second E2 82 AC, UTF-8 for the euro sign. The space between two
        // adjacent encoded words only separates them and must vanish.
        QTest::newRow("b word, latin-1 next to utf-8")
            << QByteArray("=?iso-8859-1?b?S/Zsbg==?= =?UTF-8?B?4oKs?=")
            << QString::fromUtf8("Köln€");
        QTest::newRow("koi8-r") << QByteArray("=?koi8-r?b?8NLJ18XU?=")
                                << QString::fromUtf8("Привет");
        // With no usable charset, abc survives as ASCII and the byte E9 turns into a question
        // mark, unlike the raw bytes in the rows below, which give U+FFFD.
        QTest::newRow("unknown charset keeps its ASCII and shows the rest")
            << QByteArray("=?x-nonsense?q?abc=E9?= z") << QString::fromUtf8("abc? z");
        QTest::newRow("raw utf-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("café");
        // E9 would open a three-byte UTF-8 sequence, but the space after it cannot continue one.
        // So E9 alone is replaced and the space is kept; FF gets its own replacement.
        QTest::newRow("invalid utf-8 becomes replacement characters")
            << QByteArray("ol\xe9 \xff!") << QString::fromUtf8("ol\uFFFD \uFFFD!");
        // The length must be given: 6 + 1 + 5 = 12 bytes. Without it the QByteArray would end at
        // the NUL and the row would test only "before".
        QTest::newRow("NUL is shown, not an end")
            << QByteArray("before\0after", 12) << QString::fromUtf8("before\uFFFDafter");
        // CR and LF are replaced one by one and not merged, hence two spaces after "one" but a
        // single one for the tab.
        QTest::newRow("control characters become spaces")
            << QByteArray("one\r\ntwo\tthree") << QString("one  two three");
        QTest::newRow("broken encoded word stays as text")
            << QByteArray("=?utf-8?b?invalid") << QString("=?utf-8?b?invalid");
    }

    void headerValues() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        // Pointer and size are passed together so that the NUL row arrives whole; a view made from
        // the pointer alone would stop at the NUL.
        QCOMPARE(CReadableText::HeaderValue(std::string_view(stored.data(), stored.size())), shown);
    }

    void longValuesAreCutForCells() {
        const std::string subject(100 * 1024, 'x');
        QCOMPARE(CReadableText::HeaderValue(subject).size(), 100 * 1024);
        const QString cell = CReadableText::ShortHeaderValue(subject, 1000);
        // The limit includes the dots, so of 102400 characters at most 997 remain in front of
        // "...". The subject holds nothing but x, so the dots can only come from the cut.
        QCOMPARE(cell.size(), 1000);
        QVERIFY(cell.endsWith("..."));
        QCOMPARE(CReadableText::ShortHeaderValue("short", 1000), QString("short"));
    }

    void messageTexts_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("plain message")
            << QByteArray("From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>\r\nTo: me@example.org\r\n"
                          "Subject: Hello\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n"
                          "Line one\r\nLine two\r\n")
            << QStringList{QString::fromUtf8("From: Jürgen <j@example.org>"), "Subject: Hello",
                           "\n\nLine one\nLine two"}
            << QStringList{"\r"};
        // An equals sign at the end of a line is a soft break, so "soft=" and "break" join into
        // one word. "=\n" is listed as absent to catch a marker left behind once CRLF has become
        // LF.
        QTest::newRow("quoted-printable latin-1")
            << QByteArray("From: a@example.org\r\nSubject: qp\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=iso-8859-1\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                          "Sch=F6ne Gr=FC=DFe, soft=\r\nbreak\r\n")
            << QStringList{QString::fromUtf8("Schöne Grüße, softbreak")}
            << QStringList{"=F6", "=\n"};
        // The attachment is reduced to one line with its name and type. Neither part's base64 text
        // nor the boundary lines may show through.
        QTest::newRow("multipart: the text part, base64, and the attachment's name")
            << QByteArray("From: a@example.org\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                          "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\n"
                          "SGFsbMO2Y2hlbiBXZWx0\r\n"
                          "--b1\r\nContent-Type: application/pdf; name=\"bill.pdf\"\r\n"
                          "Content-Disposition: attachment; filename=\"bill.pdf\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b1--\r\n")
            << QStringList{QString::fromUtf8("Hallöchen Welt"),
                           "[Attachment: bill.pdf, application/pdf]"}
            << QStringList{"SGFsbMO2", "JVBERi0", "--b1"};
        // The end of a paragraph and a br each give one line break. Escaped &lt;today&gt; must
        // come out as literal <today>, so entities may not be turned into characters before the
        // tags are taken out.
        QTest::newRow("HTML only, as plain text, nothing run or loaded")
            << QByteArray("From: a@example.org\r\nSubject: html\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n\r\n"
                          "<html><head><style>p{color:red}</style>"
                          "<script>alert(1)</script></head><body><p>Dear&nbsp;user,</p>"
                          "<p>Pay &amp; go<br>now &#8364;5 &lt;today&gt;</p>"
                          "<img src=\"file:///etc/passwd\"></body></html>\r\n")
            << QStringList{"Dear user,\nPay & go\nnow \u20AC5 <today>"}
            << QStringList{"<p>", "alert", "color:red", "passwd"};
        // The first line is no header field, so all of it counts as body. Encoded words mean
        // something only in headers and stay as they are here, while line ends and the undecodable
        // FF are still converted.
        QTest::newRow("body only is shown as it stands")
            << QByteArray("Just the body\r\nwith =?utf-8?q?words?=\r\n\xff\r\n")
            << QStringList{"Just the body\nwith =?utf-8?q?words?=\n\uFFFD\n"} << QStringList{};
    }

    void messageTexts() {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        const QString text = CReadableText::MessageText(stored.toStdString());
        for (const QString& part : contains)
            QVERIFY2(text.contains(part), qPrintable(text));
        for (const QString& part : absent)
            QVERIFY2(!text.contains(part), qPrintable(text));
    }

    // Only what is needed to display the bytes is changed: CRLF becomes LF and FF becomes U+FFFD.
    // The encoded word in the subject must stay encoded, unlike in HeaderValue.
    void sourceIsTheStoredText() {
        const std::string stored = "Subject: =?utf-8?q?x?=\r\n\r\nbody \xff\r\n";
        QCOMPARE(CReadableText::SourceText(stored),
                 QString::fromUtf8("Subject: =?utf-8?q?x?=\n\nbody \uFFFD\n"));
    }
};

QTEST_APPLESS_MAIN(ReadableTextTest)
#include "ReadableTextTest.moc"
