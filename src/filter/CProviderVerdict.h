#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CHeaderLookup;

// What the user's own mail server already judged about a message, read from
// the header lines it wrote: whether the sender's authentication failed
// (Authentication-Results, Received-SPF) and whether its spam filter marked
// the message (X-Spam-Flag, X-Spam-Status, X-Spam,
// X-MS-Exchange-Organization-SCL).
//
// A sender can write any of these lines itself; the server adds its own on
// top of the header. Only the topmost line of each name is therefore read.
// When the mailbox names its server's authserv-id, the topmost
// Authentication-Results counts only when it carries that id.
class CProviderVerdict {
public:
    // The results a failed authentication stands on, such as "dmarc=fail
    // spf=fail dkim=none", "" when the authentication did not fail. It fails
    // on dmarc=fail; on spf=fail, or a Received-SPF of fail, unless a DKIM
    // signature passed or DMARC passed (which needs one of them to pass).
    static std::string AuthenticationFailure(CHeaderLookup& headers, std::string_view authservId);
    // The first spam mark as "Name: value", the value cut to kMarkValue
    // bytes; "" when no line marks the message as spam.
    static std::string SpamMark(CHeaderLookup& headers);

    static constexpr std::size_t kMarkValue = 80;
    // An SCL of this or more is spam.
    static constexpr int kSpamConfidence = 5;

    // The first word of a value (up to a blank, ',' or ';'), lower case, at
    // most 32 bytes.
    static std::string FirstWord(std::string_view value);
    // At most `length` bytes of the text, not ending inside a UTF-8 sequence.
    static std::string_view Cut(std::string_view text, std::size_t length);
};
