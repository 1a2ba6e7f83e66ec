#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CTestedText.h"

class CRawMessage;

// The header look-ups of one scan of the Header list. Several rules usually
// name the same header; each name is looked up in the message once and the
// answer reused, which gives the same answers because a message's header
// does not change during a scan. Names are compared exactly, as given.
//
// Most names a rule list holds are absent from a given message. A header line
// named N exists exactly when some line of the header, with letter case
// folded, holds N before its first colon (N itself free of colons, CR and
// LF), so one pass over the header collecting those names answers every
// absent name without asking the message again.
class CHeaderLookup {
public:
    explicit CHeaderLookup(const CRawMessage& message) : m_message(message) {}

    // The first value of the named header ("" when absent), ready for testing.
    const CTestedText& Value(const std::string& name);
    // Whether a header line with that name exists.
    bool Has(const std::string& name);

private:
    // False only when the name is certainly absent from the header.
    bool MayBePresent(const std::string& name);
    void CollectNames();

    const CRawMessage& m_message;
    bool m_bNamesCollected = false;
    std::string m_strLowerHeader;             // CR LF + the header, lower case
    std::vector<std::string_view> m_arrNames; // into m_strLowerHeader
    std::vector<std::pair<std::string, CTestedText>> m_arrValues;
    std::vector<std::pair<std::string, bool>> m_arrPresence;
};
