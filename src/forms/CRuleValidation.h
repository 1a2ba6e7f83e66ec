#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/CFilterElement.h"
#include "filter/CFilterNames.h"

// What the user chose for one rule in the Filter Setup dialog, or gave on the
// command line, before it is stored in the rule.
struct CRuleEntry {
    std::int32_t nCondition = FC_CONTAINS;
    std::string strValue;
    bool bCaseMatters = false;
    std::int32_t nAction = FA_DELETE;
    // Sender and Friends lists only.
    std::int32_t nAddressPart = AP_EMAIL_ADDRESS;
    // Header list only: the header name as chosen or typed.
    std::string strHeader = "Cc";
};

// The rules for editing one rule, the same for the Filter Setup dialog and
// tarnwick-cli: which conditions a list offers, which fields it uses, the one
// refusal, and how an accepted entry is stored.
class CRuleValidation {
public:
    // The base name of the list's file (CFilterNames::BaseName).
    static const char* BaseName(FilterList list) { return CFilterNames::BaseName(list); }

    // The conditions the list offers, in the order they are offered: friends
    // only "Equals" and "Contains"; the subject and sender lists all but "Is
    // present" and "Is missing"; the header list all fifteen.
    static std::vector<std::int32_t> OfferedConditions(FilterList list);
    static bool IsOffered(FilterList list, std::int32_t condition);
    // Conditions "Is blank" to "Is missing" compare with nothing: the dialog
    // hides the comparison text and "Case Matters" for them.
    static bool ComparesText(std::int32_t condition);
    // Friends have no action; only sender and friends rules have an address
    // part; only header rules name a header.
    static bool HasAction(FilterList list) { return list != FilterList::Friends; }
    static bool HasAddressPart(FilterList list) {
        return list == FilterList::Sender || list == FilterList::Friends;
    }
    static bool HasHeader(FilterList list) { return list == FilterList::Header; }

    // "" when the entry may be stored; otherwise the text that refuses it
    // (shown with the exclamation icon; the dialog stays open): a header
    // rule whose header name is blank, "The Header line cannot be blank", or
    // is no header name (kHeaderNameRefusal); a friend without a comparison
    // text, "The Email Address line cannot be blank" or "The Domain Name line
    // cannot be blank"; any other rule whose condition compares text and
    // whose comparison text is empty (kBlankValueRefusal). Rules already in
    // the files are loaded as they are; only a new entry is refused.
    static std::string Refusal(FilterList list, const CRuleEntry& entry);
    // Whether the text can be the name of a header line: printable ASCII
    // without blanks or a colon.
    static bool IsHeaderName(std::string_view name);
    static constexpr const char* kHeaderNameRefusal =
        "The Header line must be a header name alone, such as X-Spam-Flag, without a colon, "
        "blanks or line breaks";
    static constexpr const char* kBlankValueRefusal =
        "The text to compare with cannot be blank: such a rule would match every message, or "
        "none. Type the text to look for, or choose \"Is blank\" or \"Is not blank\" to test "
        "for an empty line.";

    // Stores an accepted entry into the rule as the dialog's OK does: the
    // condition and the case flag; for the header list the header name
    // trimmed of white space, as a table index or, when it is not in the
    // table, as the rule's own name; for the others the address part; the
    // comparison text, "" for conditions that compare with nothing; the action.
    static void Store(FilterList list, const CRuleEntry& entry, CFilterElement& rule);
};
