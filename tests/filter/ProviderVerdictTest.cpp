// The provider's verdicts: the Authentication-Results reader, and the two
// tests after the address tests on header blocks shaped as real servers
// write them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "filter/CAuthResults.h"
#include "filter/CFilterEngine.h"
#include "filter/CHeaderLookup.h"
#include "filter/CProviderVerdict.h"
#include "forms/CSpamDryRun.h"
#include "pop3/CRawMessage.h"
#include "services/CSettings.h"

namespace {

// ---- The reader

// The results as "method=result" joined by blanks, properties in brackets.
std::string Describe(const CAuthResults& results) {
    // The authserv-id is printed in its brackets even when empty, so "[]" in an expected text
    // means that the reader found no id.
    std::string text = "[" + results.m_strAuthservId + "]";
    // Results and their properties are printed in stored order, so the comparison also checks that
    // the reader keeps the order of the header.
    for (const CAuthResults::CResult& r : results.m_arrResults) {
        text += " " + r.strMethod + "=" + r.strResult;
        // A reason is printed in the same form as a property, as " reason{100}". The expected text
        // therefore can't tell whether the reader stored it in strReason or among the properties.
        if (!r.strReason.empty())
            text += " reason{" + r.strReason + "}";
        for (const auto& [name, value] : r.arrProperties)
            text += " " + name + "{" + value + "}";
    }
    return text;
}

// The value is what follows "Authentication-Results:", and expected is the Describe() text of what
// the reader makes of it.
struct CReadCase {
    const char* label;
    std::string value;
    std::string expected;
};

TEST(AuthResults, ReadsTheGrammar) {
    // The rows fix three habits of the reader. Method and result are lowered while the id and
    // property values keep their case, so "DMARC=Fail header.from=Example.NET" gives "dmarc=fail
    // header.from{Example.NET}". An item without a complete method=result is dropped and reading
    // goes on after the next ";". A first item that is itself a result leaves the id empty.
    const std::vector<CReadCase> cases = {
        {"authserv-id and one result", "example.org; spf=pass smtp.mailfrom=a@example.net",
         "[example.org] spf=pass smtp.mailfrom{a@example.net}"},
        {"version number", "example.org 1; dkim=pass header.d=example.net",
         "[example.org] dkim=pass header.d{example.net}"},
        {"no result", "example.org; none", "[example.org]"},
        {"no result with a version", "example.org 1; none", "[example.org]"},
        {"letter case of method and result folded",
         "Example.ORG; DMARC=Fail header.from=Example.NET",
         "[Example.ORG] dmarc=fail header.from{Example.NET}"},
        {"comments anywhere",
         "(first) example.org (id) ; (a) spf (b) = (c) fail (d) smtp.mailfrom "
         "(e) = (f) x@example.net (g)",
         "[example.org] spf=fail smtp.mailfrom{x@example.net}"},
        {"nested comment with escapes",
         "example.org; dkim=fail (bad (very \\) bad) key) header.d=example.net",
         "[example.org] dkim=fail header.d{example.net}"},
        {"quoted values and reason",
         "\"mx example\"; dkim=fail reason=\"signature; verification failed\" header.b=\"AbC=\"",
         "[mx example] dkim=fail reason{signature; verification failed} header.b{AbC=}"},
        {"method version", "example.org; dkim/1=pass header.i=@example.net",
         "[example.org] dkim=pass header.i{@example.net}"},
        {"no authserv-id, as Microsoft writes it",
         "spf=pass (sender IP is 192.0.2.1) smtp.mailfrom=example.net; dkim=none (message not "
         "signed) header.d=none;dmarc=none action=none header.from=example.net;compauth=pass "
         "reason=100",
         "[] spf=pass smtp.mailfrom{example.net} dkim=none header.d{none} dmarc=none "
         "action{none} header.from{example.net} compauth=pass reason{100}"},
        {"empty value", "", "[]"},
        {"only punctuation", ";;;==//;(((", "[]"},
        {"method without a result", "example.org; dmarc; spf=pass", "[example.org] spf=pass"},
        {"result missing after the sign", "example.org; dmarc=; spf=pass",
         "[example.org] spf=pass"},
        {"stray words between properties", "example.org; spf=fail junk smtp.mailfrom=a@b.example",
         "[example.org] spf=fail smtp.mailfrom{a@b.example}"},
        {"unclosed comment swallows the rest", "example.org; spf=pass (open; dmarc=fail",
         "[example.org] spf=pass"},
        {"unclosed quote swallows the rest", "example.org; dkim=pass header.b=\"abc; dmarc=fail",
         "[example.org] dkim=pass"},
        {"stray closing parenthesis", "example.org; ) spf=fail )", "[example.org] spf=fail"},
        {"folded lines as unfolded",
         "mx.google.com;\r\n       dkim=pass header.i=@example.com;\r\n"
         "       spf=pass smtp.mailfrom=a@example.com",
         "[mx.google.com] dkim=pass header.i{@example.com} spf=pass smtp.mailfrom{a@example.com}"},
    };
    for (const CReadCase& c : cases)
        EXPECT_EQ(Describe(CAuthResults::Read(c.value)), c.expected) << c.label;
}

TEST(AuthResults, ReadsABoundedPartOfAHugeValue) {
    // 100 KB of results: only whole items within the first part are read.
    std::string value = "example.org";
    // Each round adds 38 characters to the 11 of the id, which makes 2695 results by the time the
    // value reaches 100 KB.
    while (value.size() < 100 * 1024)
        value += "; spf=pass smtp.mailfrom=a@example.net";
    const CAuthResults results = CAuthResults::Read(value);
    // The count stops exactly at kMaxResults, so the part of the value that is read must hold at
    // least that many whole items.
    EXPECT_EQ(results.m_arrResults.size(), CAuthResults::kMaxResults);

    // A result beyond the part read is not seen, and a cut item is dropped
    // rather than read as another result.
    std::string late =
        "example.org; x=pass (" + std::string(CAuthResults::kMaxValue, 'c') + "); dmarc=fail";
    // The comment alone is kMaxValue characters long, which puts "; dmarc=fail" entirely behind
    // the bound. The null pointer is how Find reports a method that was not read.
    EXPECT_EQ(CAuthResults::Read(late).Find("dmarc"), nullptr);
    // The filler carries the text past the bound, so that the reader has to cut it. The next line
    // then places an item right at that cut.
    std::string cut = "example.org; spf=pass" + std::string(CAuthResults::kMaxValue, ' ') + "x";
    // The nine characters of "; dmarc=f" fill the positions from kMaxValue - 9 to kMaxValue - 1,
    // so the bound falls directly behind the "f". Reading up to the bound without going back to
    // the last ";" would report a result "f" that the item may only begin with.
    cut.replace(CAuthResults::kMaxValue - 9, 9, "; dmarc=f");
    EXPECT_EQ(Describe(CAuthResults::Read(cut)), "[example.org] spf=pass");

    // An endless comment or quoted string ends the reading, not the program.
    const std::string endless(CAuthResults::kMaxValue / 2, '(');
    // Half of kMaxValue keeps this text within the bound, so it is the unclosed comment that ends
    // the reading here, not the cut. The result already read before the comment stays.
    EXPECT_EQ(Describe(CAuthResults::Read("a; spf=pass (" + endless)), "[a] spf=pass");
    // Every backslash escapes the one after it, so the quoted string never closes. Only the
    // unfinished property x is lost; its result spf=pass is kept.
    EXPECT_EQ(Describe(CAuthResults::Read("a; spf=pass x=\"" + std::string(endless.size(), '\\'))),
              "[a] spf=pass");
    // Beyond the bound only the items before the last ";" within it count.
    EXPECT_EQ(Describe(CAuthResults::Read("a; spf=pass (" + std::string(100 * 1024, '('))), "[a]");
}

// ---- The tests on whole headers

CRawMessage Message(const std::string& header) {
    // The cases are written with bare LF, and each one becomes CRLF as on the wire. A header
    // passed in must not contain CRLF already, or its lines would end in two carriage returns.
    std::string text;
    for (char c : header) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    CRawMessage message;
    // The extra CRLF is the blank line that ends the header block; there is no body. The size
    // tests don't measure this text, they use the size given to CheckMessage.
    message.SetText(text + "\r\n");
    return message;
}

// What a sender writes; servers put their lines on top of it.
const std::string kSenderPart = "From: Alice <alice@example.com>\n"
                                "To: bob@example.org\n"
                                "Subject: Your invoice\n"
                                "Date: Fri, 1 Jan 2027 09:00:00 +0000\n"
                                "Message-ID: <1234@example.com>\n";

// Besides the Authentication-Results line, the block holds an ARC copy of the results higher up
// and a Received-SPF line. In the test that names "mx.google.com", the id must be taken from the
// value of the plain header.
const std::string kGmailPass =
    "Delivered-To: bob@example.org\n"
    "Received: by 2002:a05:7300:1234 with SMTP id abc; Fri, 1 Jan 2027 01:00:01 -0800 (PST)\n"
    "ARC-Seal: i=1; a=rsa-sha256; t=1798765201; cv=none; d=google.com; s=arc-20160816;\n"
    "        b=Zm9vYmFy\n"
    "ARC-Authentication-Results: i=1; mx.google.com;\n"
    "       dkim=pass header.i=@example.com header.s=s1 header.b=Xyz12;\n"
    "       spf=pass (google.com: domain of alice@example.com designates 198.51.100.7 as "
    "permitted sender) smtp.mailfrom=alice@example.com;\n"
    "       dmarc=pass (p=NONE sp=NONE dis=NONE) header.from=example.com\n"
    "Return-Path: <alice@example.com>\n"
    "Received: from mail.example.com (mail.example.com. [198.51.100.7])\n"
    "        by mx.google.com with ESMTPS id x1; Fri, 01 Jan 2027 01:00:01 -0800 (PST)\n"
    "Received-SPF: pass (google.com: domain of alice@example.com designates 198.51.100.7 as "
    "permitted sender) client-ip=198.51.100.7;\n"
    "Authentication-Results: mx.google.com;\n"
    "       dkim=pass header.i=@example.com header.s=s1 header.b=Xyz12;\n"
    "       spf=pass (google.com: domain of alice@example.com designates 198.51.100.7 as "
    "permitted sender) smtp.mailfrom=alice@example.com;\n"
    "       dmarc=pass (p=NONE sp=NONE dis=NONE) header.from=example.com\n";

// There is no dkim result here, and the expected reason accordingly lists only dmarc, spf and
// received-spf. The policy words, such as p=REJECT, stand inside a comment and play no part in the
// result.
const std::string kGmailPhish =
    "Delivered-To: bob@example.org\n"
    "Received: by 2002:a05:7300:1234 with SMTP id abc; Fri, 1 Jan 2027 01:00:01 -0800 (PST)\n"
    "Return-Path: <billing@203-0-113-9.example.net>\n"
    "Received-SPF: softfail (google.com: domain of transitioning billing@example.com does not "
    "designate 203.0.113.9 as permitted sender) client-ip=203.0.113.9;\n"
    "Authentication-Results: mx.google.com;\n"
    "       spf=softfail (google.com: domain of transitioning billing@example.com does not "
    "designate 203.0.113.9 as permitted sender) smtp.mailfrom=billing@example.com;\n"
    "       dmarc=fail (p=REJECT sp=REJECT dis=QUARANTINE) header.from=example.com\n";

// The value starts with a result instead of an authserv-id. With a mailbox id named, this line
// therefore can't match and only Received-SPF is left to count. Without one, the authentication
// failure is reported and the SCL line doesn't appear in the reason.
const std::string kMicrosoftFail =
    "Received: from DB9PR01MB1234.eurprd01.prod.exchangelabs.com by "
    "AM0PR01MB5678.eurprd01.prod.exchangelabs.com; Fri, 1 Jan 2027 09:00:02 +0000\n"
    "Authentication-Results: spf=fail (sender IP is 203.0.113.9)\n"
    " smtp.mailfrom=example.com; dkim=none (message not signed)\n"
    " header.d=none;dmarc=fail action=quarantine\n"
    " header.from=example.com;compauth=fail reason=000\n"
    "Received-SPF: Fail (protection.outlook.com: domain of example.com does not\n"
    " designate 203.0.113.9 as permitted sender) receiver=protection.outlook.com;\n"
    " client-ip=203.0.113.9; helo=mail.example.net;\n"
    "X-MS-Exchange-Organization-SCL: 5\n";

// Builds the lines around results that may be folded. Only the first word of Received-SPF changes
// with spf; the comment behind it always says "designates". The confidence is a string so that a
// value such as "high" can be tested too.
std::string Microsoft(const std::string& results, const std::string& spf,
                      const std::string& confidence) {
    return "Authentication-Results: " + results + "\nReceived-SPF: " + spf +
           " (protection.outlook.com: domain of example.com designates 198.51.100.7 as\n"
           " permitted sender) receiver=protection.outlook.com; client-ip=198.51.100.7;\n"
           "X-MS-Exchange-Organization-SCL: " +
           confidence + "\n";
}

// Holds only the header's value, without its name and without a final line end, since Microsoft()
// adds both. The line breaks inside are folds and must be followed by a blank.
const std::string kMicrosoftPassResults =
    "spf=pass (sender IP is 198.51.100.7)\n smtp.mailfrom=example.com; dkim=pass (signature was "
    "verified)\n header.d=example.com;dmarc=pass action=none\n header.from=example.com;"
    "compauth=pass reason=100";

// Three of these lines speak of spam, but the expected reason names X-Spam-Flag, so the flag is
// reported ahead of the status line.
const std::string kSpamAssassinYes =
    "X-Spam-Flag: YES\n"
    "X-Spam-Score: 7.9\n"
    "X-Spam-Level: *******\n"
    "X-Spam-Status: Yes, score=7.9 required=5.0 tests=BAYES_99,HTML_MESSAGE,RDNS_NONE,\n"
    "\tURIBL_BLACK autolearn=no autolearn_force=no version=3.4.6\n"
    "Received: from mail.example.com (mail.example.com [198.51.100.7])\n"
    "\tby mx.isp.example (Postfix) with ESMTP id 4F1A2\n";

// The status line begins with "No", and neither the negative score nor the list of tests may turn
// it into a mark.
const std::string kSpamAssassinNo =
    "X-Spam-Flag: NO\n"
    "X-Spam-Score: -0.1\n"
    "X-Spam-Status: No, score=-0.1 required=5.0 tests=DKIM_SIGNED,DKIM_VALID autolearn=ham\n"
    "\tautolearn_force=no version=3.4.6\n";

// Postfix with OpenDMARC, OpenDKIM and policyd-spf: one line per milter,
// the last one added on top.
std::string Postfix(const std::string& dmarc, const std::string& dkim, const std::string& spf) {
    // The dmarc result is in the topmost Authentication-Results line and the dkim result in the
    // one below. Only the topmost line counts, so with everything failing the reason is
    // "dmarc=fail received-spf=fail", without dkim. Received-SPF is a header of its own and is
    // read regardless of that order.
    return "Authentication-Results: mail.isp.example; dmarc=" + dmarc +
           " (p=reject dis=none) header.from=example.com\n"
           "Authentication-Results: mail.isp.example;\n"
           "\tdkim=" +
           dkim +
           " (2048-bit key; unprotected) header.d=example.com header.i=@example.com\n"
           "\theader.b=\"AbCdEf12\"; dkim-atps=neutral\n"
           "Received-SPF: " +
           spf +
           " (mailfrom) identity=mailfrom; client-ip=198.51.100.7; helo=mail.example.com;\n"
           " envelope-from=alice@example.com; receiver=<UNKNOWN>\n"
           "Received: from mail.example.com (mail.example.com [198.51.100.7])\n"
           "\tby mail.isp.example (Postfix) with ESMTPS id 4F1A2\n";
}

// Both prefixes end with an open parenthesis; a case appends the details and the closing one.
const std::string kAuthFailed = "Sender authentication failed (";
const std::string kMarked = "The mail server marked this email as spam (";

// An empty authservId accepts the topmost results line whoever wrote it. A named one requires that
// same topmost line to carry it, in any letter case, and a matching line further down is not
// searched for. Cases with FA_ACCEPT must have an empty reason, because the test compares "" for
// them.
struct CHeaderCase {
    const char* label;
    std::string header; // the server's lines; the sender's follow
    std::string authservId;
    std::int32_t verdict;
    std::string reason;
};

// The rows pin down when a result is a failure. dmarc=fail is enough by itself. spf=fail, or a
// failing Received-SPF, counts unless a DKIM signature or DMARC passed. A softfail or a temporary
// error alone does not count, though a softfail is listed once DMARC has failed. The quoted spam
// header is cut at 80 bytes: "Yes, tests=" takes 11, which leaves 69 of the 100 KB of "T". A fold
// inside it becomes one blank.
const std::vector<CHeaderCase>& HeaderCases() {
    static const std::vector<CHeaderCase> cases = {
        {"Gmail, all pass", kGmailPass, "", FA_ACCEPT, ""},
        {"Gmail, all pass, its authserv-id named", kGmailPass, "mx.google.com", FA_ACCEPT, ""},
        {"Gmail, forged sender fails DMARC", kGmailPhish, "", FA_QUERY,
         kAuthFailed + "dmarc=fail spf=softfail received-spf=softfail)"},
        {"Microsoft 365, everything fails and SCL 5", kMicrosoftFail, "", FA_QUERY,
         kAuthFailed + "dmarc=fail spf=fail dkim=none received-spf=fail)"},
        {"Microsoft 365, pass, SCL 1", Microsoft(kMicrosoftPassResults, "Pass", "1"), "", FA_ACCEPT,
         ""},
        {"Microsoft 365, trusted sender, SCL -1", Microsoft(kMicrosoftPassResults, "Pass", "-1"),
         "", FA_ACCEPT, ""},
        {"Microsoft 365, pass but SCL 6", Microsoft(kMicrosoftPassResults, "Pass", "6"), "",
         FA_QUERY, kMarked + "X-MS-Exchange-Organization-SCL: 6)"},
        {"Microsoft 365, SCL 9", Microsoft(kMicrosoftPassResults, "Pass", "9"), "", FA_QUERY,
         kMarked + "X-MS-Exchange-Organization-SCL: 9)"},
        {"Microsoft 365, SCL not a number", Microsoft(kMicrosoftPassResults, "Pass", "high"), "",
         FA_ACCEPT, ""},
        {"Microsoft 365, SCL 4", Microsoft(kMicrosoftPassResults, "Pass", "4"), "", FA_ACCEPT, ""},
        {"SpamAssassin said yes", kSpamAssassinYes, "", FA_QUERY, kMarked + "X-Spam-Flag: YES)"},
        {"SpamAssassin said no", kSpamAssassinNo, "", FA_ACCEPT, ""},
        {"SpamAssassin status alone, cut to 80",
         "X-Spam-Status: Yes, score=12.3 required=5.0 tests=BAYES_99,FREEMAIL_FROM,HTML_MESSAGE,"
         "\n\tMIME_HTML_ONLY,RDNS_NONE,URIBL_ABUSE_SURBL autolearn=spam version=3.4.6\n",
         "", FA_QUERY,
         kMarked + "X-Spam-Status: Yes, score=12.3 required=5.0 tests=BAYES_99,FREEMAIL_FROM,"
                   "HTML_MESSAGE, MIME_HTM)"},
        {"X-Spam yes", "X-Spam: Yes\n", "", FA_QUERY, kMarked + "X-Spam: Yes)"},
        {"X-Spam no", "X-Spam: no\n", "", FA_ACCEPT, ""},
        {"a word that begins with yes", "X-Spam-Flag: YESTERDAY\n", "", FA_ACCEPT, ""},
        {"Postfix, OpenDMARC fails", Postfix("fail", "fail", "Fail"), "", FA_QUERY,
         kAuthFailed + "dmarc=fail received-spf=fail)"},
        {"Postfix, OpenDMARC passes", Postfix("pass", "pass", "Pass"), "", FA_ACCEPT, ""},
        {"Postfix, DMARC none and SPF softfail", Postfix("none", "none", "Softfail"), "", FA_ACCEPT,
         ""},
        {"Postfix, temporary errors", Postfix("temperror", "temperror", "Temperror"), "", FA_ACCEPT,
         ""},
        // DMARC passed, so the signature in the line below passed.
        {"Postfix, SPF fails below a DMARC pass", Postfix("pass", "pass", "Fail"), "", FA_ACCEPT,
         ""},
        {"Postfix, SPF and DKIM fail, DMARC none", Postfix("none", "fail", "Fail"), "", FA_QUERY,
         kAuthFailed + "dmarc=none received-spf=fail)"},
        {"SPF fails with a passing signature",
         "Authentication-Results: mx.isp.example; spf=fail smtp.mailfrom=example.com;\n"
         " dkim=pass header.d=example.com\n",
         "", FA_ACCEPT, ""},
        {"SPF fails, one of two signatures passes",
         "Authentication-Results: mx.isp.example; spf=fail smtp.mailfrom=example.com;\n"
         " dkim=fail header.d=example.net; dkim=pass header.d=example.com\n",
         "", FA_ACCEPT, ""},
        {"SPF fails, signature fails",
         "Authentication-Results: mx.isp.example; spf=fail smtp.mailfrom=example.com;\n"
         " dkim=fail (bad signature) header.d=example.com\n",
         "", FA_QUERY, kAuthFailed + "spf=fail dkim=fail)"},
        {"SPF fails, signature neutral",
         "Authentication-Results: mx.isp.example; spf=fail; dkim=neutral (no key)\n", "", FA_QUERY,
         kAuthFailed + "spf=fail dkim=neutral)"},
        {"SPF fails, no signature result",
         "Authentication-Results: mx.isp.example; spf=fail smtp.mailfrom=example.com\n", "",
         FA_QUERY, kAuthFailed + "spf=fail)"},
        {"SPF softfail only",
         "Authentication-Results: mx.isp.example; spf=softfail smtp.mailfrom=example.com;\n"
         " dkim=none\n",
         "", FA_ACCEPT, ""},
        {"everything none",
         "Authentication-Results: mx.isp.example; spf=none; dkim=none; dmarc=none\n", "", FA_ACCEPT,
         ""},
        {"no results at all", "Authentication-Results: mx.isp.example; none\n", "", FA_ACCEPT, ""},
        {"Received-SPF fails without a signature",
         "Received-SPF: fail (mx.isp.example: 203.0.113.9 is not allowed) client-ip=203.0.113.9\n",
         "", FA_QUERY, kAuthFailed + "received-spf=fail)"},
        {"Received-SPF fails with a passing signature",
         "Authentication-Results: mx.isp.example; dkim=pass header.d=example.com\n"
         "Received-SPF: fail (mx.isp.example: 203.0.113.9 is not allowed)\n",
         "", FA_ACCEPT, ""},
        {"forged failure under a passing topmost line",
         "Authentication-Results: mx.isp.example; spf=pass; dkim=pass; dmarc=pass\n"
         "Received: from attacker.example\n"
         "Authentication-Results: mx.isp.example; dmarc=fail; spf=fail\n",
         "", FA_ACCEPT, ""},
        {"forged pass under a failing topmost line",
         "Authentication-Results: mx.isp.example; dmarc=fail header.from=example.com\n"
         "Authentication-Results: mx.isp.example; spf=pass; dkim=pass; dmarc=pass\n",
         "", FA_QUERY, kAuthFailed + "dmarc=fail)"},
        {"forged spam flag under the server's own", "X-Spam-Flag: NO\nX-Spam-Flag: YES\n", "",
         FA_ACCEPT, ""},
        {"sender's denial under the server's spam flag", "X-Spam-Flag: YES\nX-Spam-Flag: NO\n", "",
         FA_QUERY, kMarked + "X-Spam-Flag: YES)"},
        {"another server's failure does not count when the id is named",
         "Authentication-Results: evil.example; dmarc=fail\n", "mx.isp.example", FA_ACCEPT, ""},
        {"the named id counts in any letter case",
         "Authentication-Results: MX.ISP.Example; dmarc=fail\n", "mx.isp.example", FA_QUERY,
         kAuthFailed + "dmarc=fail)"},
        {"a lower line with the named id does not count",
         "Authentication-Results: relay.example; spf=pass\n"
         "Authentication-Results: mx.isp.example; dmarc=fail\n",
         "mx.isp.example", FA_ACCEPT, ""},
        {"Microsoft's line has no id to match, its Received-SPF still counts", kMicrosoftFail,
         "mx.isp.example", FA_QUERY, kAuthFailed + "received-spf=fail)"},
        {"malformed values", "Authentication-Results: ;;;==;(((\nX-Spam-Flag: (yes)\n", "",
         FA_ACCEPT, ""},
        {"endless comment hides a failure",
         "Authentication-Results: mx.isp.example; spf=pass (open; dmarc=fail\n", "", FA_ACCEPT, ""},
        {"comments and blanks around a failure",
         "Authentication-Results: mx.isp.example (v1) ; dmarc (policy) = (yes) fail\n", "",
         FA_QUERY, kAuthFailed + "dmarc=fail)"},
        {"100 KB value before a failure",
         "Authentication-Results: mx.isp.example; dmarc=fail; x=y (" +
             std::string(100 * 1024, 'z') + ")\n",
         "", FA_QUERY, kAuthFailed + "dmarc=fail)"},
        {"100 KB spam status", "X-Spam-Status: Yes, tests=" + std::string(100 * 1024, 'T') + "\n",
         "", FA_QUERY, kMarked + "X-Spam-Status: Yes, tests=" + std::string(69, 'T') + ")"},
        {"the failure decides before the spam mark",
         "X-Spam-Flag: YES\nAuthentication-Results: mx.isp.example; dmarc=fail\n", "", FA_QUERY,
         kAuthFailed + "dmarc=fail)"},
    };
    return cases;
}

TEST(ProviderVerdict, RealHeaderBlocks) {
    CSettings settings;
    // One engine serves all the cases. It has no rules, friends or blacklist entries of its own,
    // so with the default settings nothing but the header block differs between two runs.
    CFilterEngine engine(settings);
    for (const CHeaderCase& c : HeaderCases()) {
        // The server's lines go on top of the sender's, as in delivered mail, because the topmost
        // line is the one that counts. The size of 2000 lies between the limits of 100 and 25000
        // bytes, and Alice writing to Bob gives the address tests nothing to object to, so the run
        // reaches the provider tests.
        const CSpamVerdict verdict =
            engine.CheckMessage(Message(c.header + kSenderPart), 2000, c.authservId);
        EXPECT_EQ(Stored(verdict.eAction), c.verdict) << c.label;
        // The reason of an accept is not compared. For such a case the left side is "", which only
        // checks that the table's own reason is empty.
        EXPECT_EQ(verdict.eAction == FilterAction::Accept ? "" : verdict.strReason, c.reason)
            << c.label;
    }
}

TEST(ProviderVerdict, CutKeepsCharactersWhole) {
    // A text shorter than the limit comes back unchanged, with nothing added to show where a cut
    // would be.
    EXPECT_EQ(CProviderVerdict::Cut("abc", 80), "abc");
    // "é" is two bytes; a cut between them takes neither.
    const std::string text = std::string(79, 'a') + "\xC3\xA9" + "b";
    // The limit counts bytes. The two bytes of the letter are at offsets 79 and 80, so a limit of
    // 80 would include just the first; the result is 79 bytes long instead of ending in half a
    // character.
    EXPECT_EQ(CProviderVerdict::Cut(text, 80), std::string(79, 'a'));
    // With 81 both bytes fit, and only the "b" at offset 81 is left out.
    EXPECT_EQ(CProviderVerdict::Cut(text, 81), std::string(79, 'a') + "\xC3\xA9");
}

// Settings turn each test off or make it delete; earlier stages still decide first.
TEST(ProviderVerdict, SettingsAndStageOrder) {
    // Both provider tests would object to this message. Turning the first one off must therefore
    // bring out the second one's reason, and any accept shows that something ended the run earlier
    // or that both tests are off.
    const std::string both =
        "Authentication-Results: mx.isp.example; dmarc=fail\nX-Spam-Flag: YES\n" + kSenderPart;
    // The size is given per case because it alone triggers the size test: 99 is just below the
    // minimum of 100, whatever the length of the text.
    struct CCase {
        const char* label;
        std::function<void(CSettings&, CFilterEngine&)> setUp;
        std::uint32_t size;
        std::int32_t verdict;
        std::string reason;
    };
    const std::vector<CCase> cases = {
        {"defaults query", [](CSettings&, CFilterEngine&) {}, 2000, FA_QUERY,
         kAuthFailed + "dmarc=fail)"},
        {"authentication test deletes", [](CSettings& s, CFilterEngine&) { s.AuthFailAction = 2; },
         2000, FA_DELETE, kAuthFailed + "dmarc=fail)"},
        {"authentication test off leaves the spam mark",
         [](CSettings& s, CFilterEngine&) { s.AuthFailCheck = 0; }, 2000, FA_QUERY,
         kMarked + "X-Spam-Flag: YES)"},
        {"spam mark deletes",
         [](CSettings& s, CFilterEngine&) {
             // The authentication test has to be off here, since it would otherwise decide first
             // and the action set for the spam mark would never be used.
             s.AuthFailCheck = 0;
             // The value 2 is the delete action, as for AuthFailAction above; the defaults query.
             s.ProviderSpamAction = 2;
         },
         2000, FA_DELETE, kMarked + "X-Spam-Flag: YES)"},
        {"both off",
         [](CSettings& s, CFilterEngine&) { s.AuthFailCheck = s.ProviderSpamCheck = 0; }, 2000,
         FA_ACCEPT, ""},
        {"a friend is accepted",
         [](CSettings&, CFilterEngine& e) { e.AddFriend("alice@example.com"); }, 2000, FA_ACCEPT,
         ""},
        {"a header rule decides first",
         [](CSettings&, CFilterEngine& e) {
             CFilterElement* rule = e.NewRule(e.m_arrHeader);
             // With -1 the rule takes its header from m_strHeader instead of from the engine's
             // list of known headers.
             rule->m_nHeader = -1;
             rule->m_strHeader = "X-Spam-Flag";
             // This condition needs no value, so m_strValue stays unset and the expected reason
             // ends with "Is present " and a blank, without a quoted text.
             rule->m_nCondition = FC_IS_PRESENT;
             rule->m_nAction = FA_DELETE;
         },
         2000, FA_DELETE, "Header-X-Spam-Flag Is present "},
        {"the size test decides first", [](CSettings&, CFilterEngine&) {}, 99, FA_QUERY,
         "Email is less than 100 bytes  "},
        {"an earlier test's accept still ends the run",
         [](CSettings& s, CFilterEngine&) { s.SmallMsgAction = 0; }, 99, FA_ACCEPT, ""},
    };
    for (const CCase& c : cases) {
        // Settings and engine are new for each case, so a changed action, an added friend or a new
        // rule can't reach the next one.
        CSettings settings;
        CFilterEngine engine(settings);
        // The engine already exists when the settings are changed, yet the cases expect the
        // changes to take effect. The engine must therefore read the settings when it checks a
        // message, and settings has to live as long as the engine does.
        c.setUp(settings, engine);
        const CSpamVerdict verdict = engine.CheckMessage(Message(both), c.size);
        EXPECT_EQ(Stored(verdict.eAction), c.verdict) << c.label;
        // This comparison also covers the small message whose action is 0. It is accepted at once,
        // although the dmarc=fail further on would have led to a query.
        EXPECT_EQ(verdict.eAction == FilterAction::Accept ? "" : verdict.strReason, c.reason)
            << c.label;
    }
}

TEST(ProviderVerdict, TestAMessageNamesTheTest) {
    CSettings settings;
    CFilterEngine engine(settings);
    // The dry run takes the same engine, message and size as a real check, but returns its verdict
    // as text and adds the name of the stage that decided.
    const CSpamDryRun::CResult failed = CSpamDryRun::Run(
        engine, Message("Authentication-Results: mx.isp.example; dmarc=fail\n" + kSenderPart),
        2000);
    EXPECT_EQ(failed.strVerdict, "Query");
    // The part before the colon names the stage and the part behind it the test within it. Both
    // provider tests share the first part, so the second is what tells them apart.
    EXPECT_EQ(failed.strDecidedBy, "Provider's verdict: Authentication failed");
    // Without any authentication results the first provider test finds nothing, and the X-Spam
    // line is left to decide.
    const CSpamDryRun::CResult marked =
        CSpamDryRun::Run(engine, Message("X-Spam: yes\n" + kSenderPart), 2000);
    EXPECT_EQ(marked.strDecidedBy, "Provider's verdict: Marked as spam by the provider");
    // The mailbox's id goes into the dry run.
    EXPECT_EQ(CSpamDryRun::Run(
                  engine,
                  Message("Authentication-Results: other.example; dmarc=fail\n" + kSenderPart),
                  2000, "mx.isp.example")
                  .strVerdict,
              "Accept");
}

} // namespace
