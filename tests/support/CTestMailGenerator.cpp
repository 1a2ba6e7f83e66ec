/*
 * Builds each message together with the values a parser should find in it. Next takes the shape,
 * addresses and date from the running index, and the words, line counts and part of the Message-ID
 * from the seeded random sequence. Both advance with every message, so a result depends on the
 * seed and on all the calls made before it. Make simply repeats Next.
 */
#include "CTestMailGenerator.h"

#include <cstdio>

namespace {

// Changing, adding or reordering words changes the generated text for every seed.
const char* const kWords[] = {"alpha",   "budget",  "coffee",  "delta",  "echo",    "figures",
                              "garden",  "harbour", "invoice", "jazz",   "kettle",  "lemon",
                              "meeting", "notes",   "orange",  "parcel", "quarter", "report"};
const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Format(const char* format, int a, int b, int c) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

unsigned CTestMailGenerator::NextRandom() {
    // A small linear congruential generator: fast and the same everywhere.
    m_nSeed = m_nSeed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // The result lies in 0 to 32767.
    return (m_nSeed >> 16) & 0x7fff;
}

std::string CTestMailGenerator::Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        text += kWords[NextRandom() % (sizeof kWords / sizeof kWords[0])];
    }
    return text;
}

CTestMail CTestMailGenerator::Next() {
    const int index = m_nIndex++;
    const int shape = index % 4;
    CTestMail mail;
    const std::string n = std::to_string(index);
    mail.m_strFrom = "Sender " + n + " <sender" + n + "@example.com>";
    // Each field cycles on its own. Index 29 gives "Tue, 2 Jun 2024 05:29:23 +0100": 29 % 7 is 1,
    // 29 % 28 is 1, 29 % 12 is 5 and 203 % 60 is 23.
    mail.m_strDate = std::string(kDays[index % 7]) + ", " + std::to_string(1 + index % 28) + " " +
                     kMonths[index % 12] + " 2024 " +
                     Format("%02d:%02d:%02d", index % 24, index % 60, (index * 7) % 60) + " +0100";
    // Drawn before the shapes branch. The order of random draws is part of the output: an extra or
    // moved draw changes everything after it.
    const std::string subjectWords = Words(3);

    std::string header = "Return-Path: <sender" + n + "@example.com>\r\n";
    std::string body;
    if (shape == 1) {
        header += "Received: from relay" + n + ".example.net\r\n\tby mx.example.org;\r\n " +
                  mail.m_strDate + "\r\n";
        mail.m_strTo = "first" + n + "@example.org, second" + n + "@example.org";
        header += "To: first" + n + "@example.org,\r\n second" + n + "@example.org\r\n";
        // The expected value has one space where the header line below has CR LF and a tab.
        mail.m_strSubject = subjectWords + " part " + n + " continued here";
        header += "Subject: " + subjectWords + " part " + n + "\r\n\tcontinued here\r\n";
    } else {
        mail.m_strTo = "User " + n + " <user" + n + "@example.org>";
        header += "To: " + mail.m_strTo + "\r\n";
        mail.m_strSubject = subjectWords + " " + n;
        header += "Subject: " + mail.m_strSubject + "\r\n";
    }
    header += "From: " + mail.m_strFrom + "\r\n";
    // The tab before the date and the two spaces after it are absent from m_strDate, so a parser
    // has to trim both ends.
    header += "Date:\t" + mail.m_strDate + "  \r\n";
    header += "Message-ID: <" + n + "." + std::to_string(NextRandom()) + "@example.com>\r\n";
    header += "MIME-Version: 1.0\r\n";
    if (shape == 2) {
        const std::string boundary = "=_boundary_" + n;
        mail.m_bAttachment = true;
        header += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n";
        body += "--" + boundary + "\r\nContent-Type: text/plain\r\n\r\n" + Words(12) + "\r\n";
        body += "--" + boundary +
                "\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n";
        // Gives 1 to 20 attachment lines.
        const int lines = 1 + static_cast<int>(NextRandom() % 20);
        for (int i = 0; i < lines; ++i)
            body += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
        body += "--" + boundary + "--\r\n";
    } else {
        header += "Content-Type: text/plain; charset=us-ascii\r\n";
        const int lines = 1 + static_cast<int>(NextRandom() % 8);
        for (int i = 0; i < lines; ++i)
            body += Words(8) + "\r\n";
        if (shape == 3) {
            mail.m_bDotLines = true;
            // The dots are written unstuffed, since m_strText is the message itself and not its
            // transfer form.
            body += ".\r\n..\r\n.hidden line\r\n...three\r\nFrom: body@example.net\r\n";
            body += Words(4) + "\r\n";
        }
    }
    mail.m_strHeader = header;
    // The blank line that ends the header belongs to m_strText only; m_strHeader stops before it.
    mail.m_strText = header + "\r\n" + body;
    return mail;
}

// Continues from the current index: after Make(3), the next call starts with message 3, shape 3.
// The count must not be negative, because reserve receives it as a size_t.
std::vector<CTestMail> CTestMailGenerator::Make(int count) {
    std::vector<CTestMail> mails;
    mails.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        mails.push_back(Next());
    return mails;
}

std::vector<std::string> CTestMailGenerator::Texts(const std::vector<CTestMail>& mails) {
    std::vector<std::string> texts;
    texts.reserve(mails.size());
    for (const CTestMail& mail : mails)
        texts.push_back(mail.m_strText);
    return texts;
}
