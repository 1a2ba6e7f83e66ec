/*
 * Boils the verdict lines of a message header down to one short text, where an empty text means
 * nothing was found. Both checks fetch their values through the caller's CHeaderLookup, which
 * gives "" for an absent line, so absence needs no branch of its own. The authentication check
 * weighs several results together, while the spam check stops at the first mark. Nothing is kept
 * here between calls.
 */
#include "CProviderVerdict.h"

#include "CAuthResults.h"
#include "CFilterText.h"
#include "CHeaderLookup.h"

namespace {

const std::string kAuthenticationResults = "Authentication-Results";
const std::string kReceivedSpf = "Received-SPF";
const std::string kSpamFlag = "X-Spam-Flag";
const std::string kSpamStatus = "X-Spam-Status";
const std::string kSpam = "X-Spam";
const std::string kConfidence = "X-MS-Exchange-Organization-SCL";

// A whole number of at most three digits with an optional minus sign,
// blanks around it; false for anything else.
bool ReadConfidence(std::string_view text, int& value) {
    text = CFilterText::Trim(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    // A lone "-" is empty by now and is refused. The limit counts digits only, so "-100" is read,
    // and it keeps the sum below far from overflow.
    if (text.empty() || text.size() > 3)
        return false;
    // From here on a refused text may leave a partial number behind ("12x" leaves 12), so use the
    // value only after true.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    return true;
}

void AddResult(std::string& text, std::string_view method, std::string_view result) {
    if (!text.empty())
        text += ' ';
    text.append(method).append("=").append(result);
}

} // namespace

std::string CProviderVerdict::FirstWord(std::string_view value) {
    value = CFilterText::Trim(value);
    std::size_t end = 0;
    // Stopping at '(' as well makes "fail(reason)" give "fail".
    while (end < value.size() && end < 32 && value[end] != ' ' && value[end] != ',' &&
           value[end] != ';' && value[end] != '(')
        ++end;
    return CFilterText::ToLower(value.substr(0, end));
}

std::string_view CProviderVerdict::Cut(std::string_view text, std::size_t length) {
    if (text.size() <= length)
        return text;
    // Back off continuation bytes so that a character is kept whole or not at all.
    std::size_t end = length;
    // text[end] is the first byte dropped and exists because the text is longer than length. If a
    // two-byte character starts at byte 79 and length is 80, end steps back to 79.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string CProviderVerdict::AuthenticationFailure(CHeaderLookup& headers,
                                                    std::string_view authservId) {
    CAuthResults results;
    const std::string_view written = headers.Value(kAuthenticationResults).Value();
    if (!written.empty()) {
        results = CAuthResults::Read(written);
        if (!authservId.empty() && !CFilterText::EqualsNoCase(results.m_strAuthservId, authservId))
            results = CAuthResults();
    }
    const std::string receivedSpf = FirstWord(headers.Value(kReceivedSpf).Value());
    const CAuthResults::CResult* dmarc = results.Find("dmarc");
    const CAuthResults::CResult* spf = results.Find("spf");
    const CAuthResults::CResult* dkim = results.Find("dkim");
    // One good signature of several is a passing DKIM.
    const bool dkimPassed = results.Has("dkim", "pass");
    // DMARC passes only on an aligned SPF or DKIM pass: a failed SPF then
    // had a good signature beside it, maybe in a line below the one read.
    const bool dmarcPassed = dmarc && dmarc->strResult == "pass";
    const bool spfFailed = (spf && spf->strResult == "fail") || receivedSpf == "fail";
    // dmarc=fail decides alone, even beside a DKIM pass. With spf=fail and dkim=pass but no DMARC
    // result, nothing is reported.
    const bool failed =
        (dmarc && dmarc->strResult == "fail") || (spfFailed && !dkimPassed && !dmarcPassed);
    if (!failed)
        return {};
    std::string found;
    if (dmarc)
        AddResult(found, "dmarc", dmarc->strResult);
    if (spf)
        AddResult(found, "spf", spf->strResult);
    // Shows the pass that counted above, even when the entry Find returned holds another result.
    if (dkim)
        AddResult(found, "dkim", dkimPassed ? "pass" : dkim->strResult);
    if (!receivedSpf.empty())
        AddResult(found, "received-spf", receivedSpf);
    return found;
}

std::string CProviderVerdict::SpamMark(CHeaderLookup& headers) {
    auto mark = [](const std::string& name, std::string_view value) {
        return name + ": " + std::string(Cut(value, kMarkValue));
    };
    // "Yes, score=7" marks the message; any other first word just moves on to the next name.
    for (const std::string* name : {&kSpamFlag, &kSpamStatus, &kSpam}) {
        const std::string_view value = headers.Value(*name).Value();
        if (FirstWord(value) == "yes")
            return mark(*name, value);
    }
    const std::string_view confidence = headers.Value(kConfidence).Value();
    int level = 0;
    if (ReadConfidence(confidence, level) && level >= kSpamConfidence)
        return mark(kConfidence, confidence);
    return {};
}
