/*
 * Builds the demo's mail from a fixed table: a row gives a sender, a subject, the expected verdict
 * and a kind of body, and becomes a complete message with headers and CR LF line ends. Make walks
 * the table in order, and a row's position sets its date and Message-ID, so two runs give the same
 * mail. Sender and subject are kept beside the text as the very strings written into its headers,
 * which lets a caller print the expected list without parsing anything.
 */
#include "CDemoMailbox.h"

namespace {

using Verdict = CDemoMailbox::Verdict;

// What makes a message other than plain text.
enum class Body { Text, Large, Attachment };

// One row of the table. The pointers lead to string literals, which live as long as the program,
// so a row owns nothing and Make copies what it needs. Row order matters: moving a row changes its
// date and Message-ID, and those of the rows it passes.
struct CDemoMail {
    // Goes into the header unchanged, so a name outside ASCII has to be written as an encoded word
    // already, as the one with =?UTF-8?Q? is. A tab or line break here would break up the
    // tab-separated list that --expect prints.
    const char* from;
    const char* subject;
    // The expected result only: it is not written into the message text, so the filter has to
    // reach it by itself.
    Verdict verdict;
    Body body;
    // ASCII only, since the Content-Type lines written around it declare us-ascii, and ended by CR
    // LF, so that whatever is appended starts on a new line.
    const char* text;
};

// Ordinary first, then what the screen should catch, mixed as a real
// mailbox would be.
const CDemoMail kDemoMails[] = {
    {"Margaret Ellison <margaret@ellison-family.example>", "Sunday lunch at ours?", Verdict::Accept,
     Body::Text,
     "Hello love,\r\nWould you and the children like to come for lunch on Sunday? "
     "Roast chicken, and Dad has made his famous crumble.\r\nLet me know by Friday.\r\n"
     "Mum\r\n"},
    {"Tom Okafor <tom.okafor@workmail.example>", "Minutes from Tuesday's planning meeting",
     Verdict::Accept, Body::Text,
     "Hi all,\r\nAttached below are the minutes. Actions: Priya to book the venue, "
     "Sam to draft the budget, me to chase the printers.\r\nTom\r\n"},
    {"Bulk Offers <deals@bulk-offers.example>", "Last chance: 80% off everything!", Verdict::Delete,
     Body::Text,
     "Dear customer,\r\nOur biggest sale ever ends tonight. Click now to claim your "
     "discount before it is gone forever.\r\n"},
    {"Riverside Library <notices@riverside-library.example>",
     "Your reserved book is ready to collect", Verdict::Accept, Body::Text,
     "The item you reserved, \"A Field Guide to Garden Birds\", is waiting at the "
     "front desk until 24 December.\r\nRiverside Library\r\n"},
    {"=?UTF-8?Q?Ren=C3=A9e_Dubois?= <renee@atelier.example>",
     "=?UTF-8?Q?Photos_from_the_caf=C3=A9?=", Verdict::Accept, Body::Text,
     "Bonjour!\r\nThe photos from Saturday are on the shared album now. The one of "
     "the dog stealing the croissant is my favourite.\r\nRenee\r\n"},
    {"International Draw <winner@prize-notify.example>", "You won the lottery!!!", Verdict::Delete,
     Body::Text,
     "Congratulations! Your e-mail address was drawn in our international lottery. "
     "Send your bank details to claim USD 1,500,000.\r\n"},
    {"Sam Patel <sam@patel.example>", "Re: bike ride on Saturday", Verdict::Accept, Body::Text,
     "Count me in. Meet at the bridge at nine? I'll bring the spare inner tubes "
     "this time.\r\nSam\r\n"},
    {"Hannah Moss <hannah@moss.example>", "Scanned contract, all 40 pages", Verdict::Query,
     Body::Large, "Here is the whole contract as text, page by page.\r\n"},
    {"Riverside Cyclists <club@riverside-cyclists.example>", "Route for the spring tour",
     Verdict::Accept, Body::Text,
     "The spring tour follows the river to Ashby, lunch at the mill, and back over "
     "the hills: 62 km in all.\r\n"},
    {"Mr. J. Smith <jsmith@far-away.example>", "Urgent reply needed: business proposal",
     Verdict::Query, Body::Text,
     "Dear friend, I am a banker with a proposal of mutual benefit that needs your "
     "urgent and confidential reply.\r\n"},
    {"Dr. Anna Berg <a.berg@clinic.example>", "Appointment confirmation", Verdict::Accept,
     Body::Text,
     "This confirms your appointment on 7 January at 10:40. Please arrive ten "
     "minutes early.\r\nRiverside Clinic\r\n"},
    {"Billing Center <invoice-dept@billing-center.example>", "Invoice attached", Verdict::Query,
     Body::Attachment, "Please open the attached invoice at once.\r\n"},
    {"Hosting Team <support@webhost.example>", "Scheduled maintenance this weekend",
     Verdict::Accept, Body::Text,
     "Our servers will be updated on Saturday between 02:00 and 04:00 UTC. Your "
     "site may be unreachable for a few minutes.\r\n"},
    {"Royal Casino <vip@royalcasino.example>", "Free spins waiting for you", Verdict::Delete,
     Body::Text, "Your 200 free spins expire in 24 hours. Play now!\r\n"},
    {"Grandad <grandad@oldmail.example>", "The garden in bloom", Verdict::Accept, Body::Text,
     "The roses have come out at last and the tomatoes are doing well. Come and see "
     "them before the heat gets them.\r\n"},
    {"Tom Okafor <tom.okafor@workmail.example>", "Slides for Monday", Verdict::Accept,
     Body::Attachment, "Slides attached, have a look before the meeting.\r\n"},
    {"Pharmacy Direct <sales@pharma-discount.example>", "Cheap pills, no prescription",
     Verdict::Delete, Body::Text, "Best prices online. Discreet delivery.\r\n"},
    {"Jo Lindqvist <jo@lindqvist.example>", "Book club: next title", Verdict::Accept, Body::Text,
     "We voted for \"The Remains of the Day\" for January. Meeting at mine as "
     "usual.\r\n"},
    {"Claims Department <claims@prize-notify.example>", "LOTTERY claim form - act now",
     Verdict::Delete, Body::Text, "Fill in the form to receive your prize.\r\n"},
    {"Tax Office <no-reply@tax.example>", "Your annual statement is available", Verdict::Accept,
     Body::Text, "Your annual statement can now be viewed in your online account.\r\n"},
    {"Print Shop <orders@printshop.example>", "Your poster proof (high resolution)", Verdict::Query,
     Body::Large, "The proof of your poster, as requested.\r\n"},
    {"Priya Nair <priya@nair.example>", "The recipe you asked for", Verdict::Accept, Body::Text,
     "Dal makhani: soak the lentils overnight, then simmer slowly for at least two "
     "hours with butter and cream.\r\n"},
    {"Bulk Offers <deals@bulk-offers.example>", "You have been selected", Verdict::Delete,
     Body::Text, "Exclusive offer for selected customers only.\r\n"},
    {"Riverside Weekly <news@riverside-weekly.example>", "This week in Riverside", Verdict::Accept,
     Body::Text,
     "New bakery on Mill Street, the council votes on the bridge repairs, and the "
     "under-12s win the cup.\r\n"},
    {"undisclosed sender", "Important notice about your account", Verdict::Query, Body::Text,
     "Your account will be closed unless you confirm your details.\r\n"},
    {"Ben Carter <ben@carter.example>", "Moving house - new address", Verdict::Accept, Body::Text,
     "We move on the 15th. New address: 4 Orchard Lane, Ashby. Same phone "
     "number.\r\n"},
    {"Alumni Office <alumni@university.example>", "Reunion dinner invitation", Verdict::Accept,
     Body::Text,
     "You are warmly invited to the reunion dinner of your year on 12 April in the "
     "Great Hall.\r\n"},
    {"Photo Lab <prints@photolab.example>", "Your holiday prints", Verdict::Query, Body::Attachment,
     "Your prints are attached as a preview.\r\n"},
};

// Forty pages of 13 lines, a page line and twelve of 95 bytes with their CR LF, come to 45,951
// bytes. Size is what makes these mails oversized, so fewer pages could change the verdict they
// get.
std::string LargeText() {
    std::string text;
    for (int page = 1; page <= 40; ++page) {
        text += "Page " + std::to_string(page) + "\r\n";
        for (int line = 0; line < 12; ++line)
            text += "The parties agree to the terms set out in this section, which apply "
                    "from the date of signing.\r\n";
    }
    return text;
}

// Wraps the text as the first of two parts, with a base64 part named document.pdf as the second.
// The boundary must be the one Make declares in the Content-Type header; if the two differ, a
// reader finds no parts and so no attachment.
std::string Attachment(const std::string& text) {
    // An empty line ends the headers of each part. The CR LF in front of a boundary counts as part
    // of the boundary, so the text keeps its own last line end.
    return "This is a multi-part message in MIME format.\r\n"
           "--demo-boundary\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n\r\n" +
           text +
           "\r\n--demo-boundary\r\n"
           "Content-Type: application/pdf; name=\"document.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=\"document.pdf\"\r\n\r\n"
           "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFI+PgpzdHJlYW0K\r\n"
           "--demo-boundary--\r\n";
}

} // namespace

// These words are the first column of the --expect output, so a change in spelling changes that
// list for whoever compares against it.
const char* CDemoMailbox::VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Accept:
        return "accept";
    case Verdict::Query:
        return "query";
    case Verdict::Delete:
        return "delete";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast. With no
    // default in the switch, a compiler can warn when a new verdict lacks its case.
    return "";
}

std::vector<CDemoMailbox::CMessage> CDemoMailbox::Make() {
    std::vector<CMessage> messages;
    // Counts rows from 1 and feeds the day, the minute and the Message-ID. The 28 rows end at 28
    // Nov 09:38; a 31st row would be dated 31 Nov, a day that does not exist.
    int day = 1;
    for (const CDemoMail& mail : kDemoMails) {
        CMessage message;
        message.m_strFrom = mail.from;
        message.m_strSubject = mail.subject;
        message.m_verdict = mail.verdict;
        // A reference, so the text is built in place inside the message; it must not be read after
        // the move at the end of the loop.
        std::string& text = message.m_strText;
        text = "From: " + message.m_strFrom + "\r\nTo: Demo User <demo@tarnwick-demo.example>\r\n";
        text += "Subject: " + message.m_strSubject + "\r\n";
        // Row 3 gives "03 Nov 2026 09:13:00 +0000". Only the day needs padding, as the minute
        // starts at 11. Both rise with the row, so sorting by date keeps the table's order.
        text += "Date: " + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                " Nov 2026 09:" + std::to_string(10 + day) + ":00 +0000\r\n";
        text += "Message-ID: <demo-" + std::to_string(day) + "@tarnwick-demo.example>\r\n";
        text += "MIME-Version: 1.0\r\n";
        // Each case writes the last header and the empty line that closes the header block. A
        // header added after this switch would land in the body.
        switch (mail.body) {
        case Body::Attachment:
            text += "Content-Type: multipart/mixed; boundary=\"demo-boundary\"\r\n\r\n";
            text += Attachment(mail.text);
            break;
        case Body::Large:
            text += "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
            text += mail.text + LargeText();
            break;
        case Body::Text:
            text += "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
            text += mail.text;
            break;
        }
        // Moving hands the strings over without copying the long texts; the next round starts with
        // a new, empty message.
        messages.push_back(std::move(message));
        ++day;
    }
    return messages;
}
