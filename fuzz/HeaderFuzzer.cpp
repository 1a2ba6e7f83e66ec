// A message text as TOP or RETR gives it: the header look-ups of the raw
// message and of the one-pass look-up must agree, and the spam check with
// rules of every kind must come to a verdict; read as an
// Authentication-Results value, it must give a bounded result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "filter/CAuthResults.h"
#include "filter/CFilterElement.h"
#include "filter/CFilterEngine.h"
#include "filter/CHeaderLookup.h"
#include "pop3/CRawMessage.h"
#include "services/CSettings.h"

namespace {

// An engine with a friend, a blacklist and rules on the subject, the sender
// and other headers; a fresh one per input, so that hit counts stay small.
void SetUp(CFilterEngine* e) {
    e->SetBlacklist("spam@bad.example\r\n@worse.example\r\n");
    e->AddFriend("mum@home.example");
    CFilterElement* rule = e->NewRule(e->m_arrSubject);
    rule->m_nCondition = FC_CONTAINS_WORD;
    rule->m_strValue = "cheap";
    rule = e->NewRule(e->m_arrSender);
    rule->m_nAddressPart = AP_DOMAIN_NAME;
    rule->m_nCondition = FC_ENDS_WITH;
    rule->m_strValue = ".biz";
    rule = e->NewRule(e->m_arrHeader);
    rule->m_nHeader = -1;
    rule->m_strHeader = "X-Spam-Flag";
    rule->m_nCondition = FC_IS_PRESENT;
    rule = e->NewRule(e->m_arrHeader);
    rule->m_nHeader = -1;
    rule->m_strHeader = "Received";
    rule->m_nCondition = FC_STARTS_WITH_NUMBER;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CRawMessage message;
    message.SetText(std::string(reinterpret_cast<const char*>(data), size));
    CHeaderLookup headers(message);
    for (const char* name : {"From", "To", "Subject", "Date", "Reply-To", "Content-Type",
                             "Received", "X-Spam-Flag", "Authentication-Results", "Received-SPF"}) {
        if (std::string(headers.Value(name).Value()) != message.HeaderValue(name, 0))
            std::abort();
        if (headers.Has(name) != message.HasHeader(name, 0))
            std::abort();
    }
    if (headers.HasAttachment() != message.HasAttachment())
        std::abort();
    if (headers.ReplyAddress() != message.ReplyAddress())
        std::abort();
    if (message.HeaderText().size() > message.Text().size())
        std::abort();
    message.BodyText();

    const CSettings settings;
    CFilterEngine engine(settings);
    SetUp(&engine);
    const CSpamVerdict byMessage = engine.CheckMessage(message, static_cast<std::uint32_t>(size));
    headers.Reset(message);
    const CSpamVerdict byLookup = engine.CheckMessage(headers, static_cast<std::uint32_t>(size));
    if (byMessage.eAction != byLookup.eAction)
        std::abort();

    // The whole input as one Authentication-Results value: a bounded read.
    const CAuthResults results =
        CAuthResults::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (results.m_arrResults.size() > CAuthResults::kMaxResults)
        std::abort();
    for (const CAuthResults::CResult& result : results.m_arrResults)
        if (result.strMethod.size() > CAuthResults::kMaxValue ||
            result.strResult.size() > CAuthResults::kMaxValue)
            std::abort();
    return 0;
}
