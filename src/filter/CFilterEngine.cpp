/*
 * Reaches a verdict on a message by running checks in a fixed order until one decides: friends,
 * blacklist, the sender, subject and header rules, the size and address tests, then the mail
 * server's own findings. The scans share one matcher, Match, which only notes the rule it tested;
 * FlushMatchValue later copies that rule's pattern into m_lastTest, and RuleVerdict words the
 * reason from there, so it must run before another scan. The blacklist is a text with an index
 * derived from it: a change to the text drops the index, and a load or the next look-up builds it
 * again. Reading and writing files is left to m_files.
 */
#include "CFilterEngine.h"

#include <array>

#include "CFilterTables.h"
#include "CFilterText.h"
#include "CHeaderLookup.h"
#include "CProviderVerdict.h"
#include "CTestedText.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageSink.h"
#include "services/CSettings.h"

namespace {

// Conditions that compare the value with the rule's text after folding case.
bool FoldsPattern(std::int32_t condition) {
    // Match relies on this list twice: a condition missing here never matches in its second
    // switch, and one added here needs its own case there, or it falls into the default and acts
    // as FC_NOT_ENDS_WITH.
    switch (condition) {
    case FC_CONTAINS:
    case FC_NOT_CONTAINS:
    case FC_CONTAINS_WORD:
    case FC_STARTS_WITH:
    case FC_NOT_STARTS_WITH:
    case FC_ENDS_WITH:
    case FC_NOT_ENDS_WITH:
        return true;
    default:
        return false;
    }
}

FilterAction AsAction(std::int32_t stored) {
    return static_cast<FilterAction>(stored);
}

// A verdict whose reason has no condition and no compared text.
CSpamVerdict Verdict(std::int32_t action, const std::string& subject) {
    // Reason still puts in its two separating blanks, so these texts end with two spaces. The
    // verdicts of CheckProviderVerdicts are built without Reason and have none.
    return {AsAction(action), CFilterEngine::Reason(subject, "", "")};
}

} // namespace

CFilterEngine::CFilterEngine(const CSettings& settings) : m_pSettings(&settings) {}

// ---- Rule lists and their files

CRuleList* CFilterEngine::ListByName(const std::string& baseName) {
    // The bound is the number of FilterList values; a fifth list would need it raised and a case
    // of its own in List, whose default hands out the friends list.
    for (int i = 0; i < 4; ++i)
        if (baseName == CFilterNames::BaseName(static_cast<FilterList>(i)))
            return &List(static_cast<FilterList>(i));
    return nullptr;
}

CRuleList& CFilterEngine::List(FilterList list) {
    switch (list) {
    case FilterList::Subject:
        return m_arrSubject;
    case FilterList::Sender:
        return m_arrSender;
    case FilterList::Header:
        return m_arrHeader;
    default:
        return m_arrFriend;
    }
}

CFilterFiles::CLists CFilterEngine::Lists() {
    // The order is positional and has to agree with the members of CLists; all four have the same
    // type, so the compiler would not notice a swap.
    return {m_arrSubject, m_arrSender, m_arrHeader, m_arrFriend};
}

bool CFilterEngine::LoadRuleList(const std::string& dataFolder, const std::string& baseName,
                                 CRuleList& list, CMessageSink& sink) {
    return m_files.LoadRuleList(CFilterFiles::RuleFilePath(dataFolder, baseName), list,
                                m_pSettings->ZeroHitCount == 0, sink);
}

bool CFilterEngine::SaveRuleList(const std::string& dataFolder, const std::string& baseName,
                                 const CRuleList& list, CMessageSink& sink) {
    return m_files.SaveRuleList(CFilterFiles::RuleFilePath(dataFolder, baseName), list, sink);
}

bool CFilterEngine::LoadFilters(const std::string& dataFolder, CMessageSink& sink) {
    // The blacklist text is filled in directly here, not through SetBlacklist, so the index has to
    // be dropped by hand below. IndexBlacklist returns early while an index is set and would
    // otherwise keep answering for the previous text.
    const bool loaded = m_files.LoadFilters(dataFolder, Lists(), m_strBlacklist,
                                            m_pSettings->ZeroHitCount == 0, sink);
    // Indexed now, so that no check pays for it.
    m_pBlacklistIndex.reset();
    IndexBlacklist();
    return loaded;
}

void CFilterEngine::LoadBlacklist(const std::string& dataFolder) {
    SetBlacklist(m_files.ReadBlacklist(dataFolder + kBlacklistFile));
    IndexBlacklist();
}

void CFilterEngine::SetBlacklist(std::string text) {
    m_strBlacklist = std::move(text);
    // Drops only this engine's hold on the index; a copy of the engine that shares it keeps its
    // own pointer, which still fits its own text.
    m_pBlacklistIndex.reset();
}

void CFilterEngine::AddToBlacklist(const std::string& address) {
    CBlacklistText::Prepend(m_strBlacklist, address);
    // The new line shifts every position the index holds. Dropping it without rebuilding lets a
    // run of additions cost one build, at the next look-up.
    m_pBlacklistIndex.reset();
}

bool CFilterEngine::BlacklistContains(std::string_view text) const {
    if (m_strBlacklist.size() >= kLargestIndexed)
        return CBlacklistText::Contains(m_strBlacklist, text);
    // Afterwards the pointer is set: the one case in which IndexBlacklist leaves it empty, a text
    // of kLargestIndexed bytes or more, has already returned above. The two size tests must stay
    // the same.
    IndexBlacklist();
    return m_pBlacklistIndex->Contains(text);
}

void CFilterEngine::IndexBlacklist() const {
    if (m_pBlacklistIndex || m_strBlacklist.size() >= kLargestIndexed)
        return;
    // Built in a local and published only when complete, so a build that throws leaves no index
    // behind and the next look-up tries again. Once published it is const, which is what lets
    // copies of the engine share it.
    auto index = std::make_shared<CBlacklistIndex>();
    index->Build(m_strBlacklist);
    m_pBlacklistIndex = std::move(index);
}

bool CFilterEngine::SaveBlacklist(const std::string& dataFolder, CMessageSink& sink) {
    return m_files.WriteBlacklist(dataFolder + kBlacklistFile, m_strBlacklist, sink);
}

bool CFilterEngine::SaveFilters(const std::string& dataFolder, CMessageSink& sink) {
    return m_files.SaveFilters(dataFolder, Lists(), m_strBlacklist, sink);
}

// ---- Matching

bool CFilterEngine::MatchCondition(std::string value, const CFilterElement& rule) {
    const bool matched = Match(CTestedText(value), rule);
    // Flushed at once because the caller may change or destroy the rule after this returns, and
    // the record still holds only a pointer to it.
    FlushMatchValue();
    return matched;
}

// Reads the rule last given to Match, so it must run while that rule still exists and is
// unchanged. A second call does nothing, as the state is then Nothing. A scan over an empty list
// therefore leaves the record of the scan before it in place.
void CFilterEngine::FlushMatchValue() {
    switch (m_ePending) {
    case PatternRecord::Nothing:
        return;
    case PatternRecord::Empty:
        m_lastTest.strValue.clear();
        break;
    case PatternRecord::AsTyped:
        m_lastTest.strValue = m_pPendingRule->m_strValue;
        break;
    case PatternRecord::Folded:
        m_lastTest.strValue = m_pPendingRule->m_strValue;
        CFilterText::LowerInPlace(m_lastTest.strValue);
        break;
    }
    m_ePending = PatternRecord::Nothing;
}

bool CFilterEngine::Match(const CTestedText& text, const CFilterElement& rule) {
    m_pPendingRule = &rule;
    // The default for conditions that compare no pattern: the record's value becomes empty, and
    // Reason then leaves out the quotes. The branches that do use the pattern overwrite this.
    m_ePending = PatternRecord::Empty;
    const std::int32_t condition = rule.m_nCondition;
    m_lastTest.nCondition = condition;
    const bool fold = rule.m_bCaseMatters == 0;
    const std::string_view value = text.Value();
    const std::string_view pattern = rule.m_strValue;

    switch (condition) {
    case FC_EQUALS:
    case FC_NOT_EQUALS: {
        m_ePending = PatternRecord::AsTyped;
        const bool equal = fold ? CFilterText::EqualsNoCase(value, pattern) : value == pattern;
        // One comparison serves both conditions: for FC_NOT_EQUALS the right side is false, so
        // "abc" against "abd" gives false == false, a match. The pattern is recorded as typed even
        // when case is ignored.
        return equal == (condition == FC_EQUALS);
    }
    case FC_IS_BLANK:
        return value.empty();
    case FC_IS_NOT_BLANK:
        return !value.empty();
    case FC_IS_UPPERCASE:
        return !value.empty() && CFilterText::IsUpperCase(value);
    case FC_STARTS_WITH_NUMBER:
        return CFilterText::StartsWithNonZeroNumber(value);
    default:
        break;
    }
    if (!FoldsPattern(condition))
        return false; // 14, 15 and numbers without a meaning

    m_ePending = PatternRecord::AsTyped;
    // A text shorter than the pattern cannot end with it, so the answer is known without asking
    // for the folded text. The record then keeps the pattern as typed: "abc" tested for not ending
    // with "Example" matches, and the reason quotes "Example", not "example".
    if ((condition == FC_ENDS_WITH || condition == FC_NOT_ENDS_WITH) &&
        value.size() < pattern.size())
        return condition == FC_NOT_ENDS_WITH;
    if (fold)
        m_ePending = PatternRecord::Folded;
    // A folded rule compares the folded text with its pattern folded on the fly.
    const std::string_view tested = fold ? text.Lower() : value;
    // FoldsPattern has let only seven conditions through; six have a case here, which leaves
    // exactly one for the default.
    switch (condition) {
    case FC_CONTAINS:
        return CFilterText::FindFrom(tested, pattern, 0, fold) != -1;
    case FC_NOT_CONTAINS:
        return CFilterText::FindFrom(tested, pattern, 0, fold) == -1;
    case FC_CONTAINS_WORD:
        return CFilterText::ContainsWord(pattern, tested, fold);
    case FC_STARTS_WITH:
        return CFilterText::StartsWith(tested, pattern, fold);
    case FC_NOT_STARTS_WITH:
        return !CFilterText::StartsWith(tested, pattern, fold);
    case FC_ENDS_WITH:
        return CFilterText::EndsWith(tested, pattern, fold);
    default: // FC_NOT_ENDS_WITH
        return !CFilterText::EndsWith(tested, pattern, fold);
    }
}

// ---- Scans

bool CFilterEngine::IsFriend(const CRawMessage& message) {
    const std::string address = CFilterText::ExtractAddress(message.FromValue());
    return IsFriendAddress(CTestedText(address), CTestedText(CFilterText::SenderDomain(address)));
}

bool CFilterEngine::IsFriendAddress(const CTestedText& whole, const CTestedText& domain) {
    for (const auto& rule : m_arrFriend) {
        // Any stored address part other than AP_EMAIL_ADDRESS tests the domain. The rule's action
        // is not looked at, since a match alone makes the sender a friend.
        if (Match(rule->m_nAddressPart == AP_EMAIL_ADDRESS ? whole : domain, *rule)) {
            ++rule->m_nHits;
            FlushMatchValue();
            return true;
        }
    }
    // Without a match the record describes the last rule tested, so it is only fit for a reason
    // after a scan that matched.
    FlushMatchValue();
    return false;
}

FilterAction CFilterEngine::ScanSenderRules(const CRawMessage& message) {
    const std::string address = CFilterText::ExtractAddress(message.FromValue());
    return AsAction(
        ScanSenderAddress(CTestedText(address), CTestedText(CFilterText::SenderDomain(address))));
}

std::int32_t CFilterEngine::ScanSenderAddress(const CTestedText& whole, const CTestedText& domain) {
    for (const auto& rule : m_arrSender) {
        const std::int32_t part = rule->m_nAddressPart;
        // Set before the test so that a match finds its field already named. A stored part of 7,
        // say, takes the third name although the test below treats it as the domain.
        m_lastTest.strField.assign(CFilterTables::kAddressPartNames[part == AP_EMAIL_ADDRESS ? 0
                                                                    : part == AP_DOMAIN_NAME ? 1
                                                                                             : 2]);
        if (Match(rule->m_nAddressPart == AP_EMAIL_ADDRESS ? whole : domain, *rule)) {
            ++rule->m_nHits;
            FlushMatchValue();
            return rule->m_nAction;
        }
    }
    FlushMatchValue();
    // The same value a matching rule with the action Accept returns. To the caller the two look
    // alike; the difference is that the matching rule has gained a hit and kept the later rules of
    // this list from being tested.
    return FA_ACCEPT;
}

FilterAction CFilterEngine::ScanSubjectRules(const CRawMessage& message) {
    return AsAction(ScanSubject(CTestedText(message.SubjectValue())));
}

std::int32_t CFilterEngine::ScanSubject(const CTestedText& subject) {
    for (const auto& rule : m_arrSubject) {
        if (Match(subject, *rule)) {
            ++rule->m_nHits;
            FlushMatchValue();
            return rule->m_nAction;
        }
    }
    FlushMatchValue();
    return FA_ACCEPT;
}

FilterAction CFilterEngine::ScanHeaderRules(const CRawMessage& message) {
    CHeaderLookup headers(message);
    return AsAction(ScanHeaders(headers));
}

std::int32_t CFilterEngine::ScanHeaders(CHeaderLookup& headers) {
    // Rules naming a header of the table share one answer per table entry.
    constexpr std::size_t kTable = CFilterTables::kHeaderNames.size();
    // Pointers into the look-up, which keeps its values for as long as it lives; a null entry has
    // not been asked for yet.
    std::array<const CTestedText*, kTable> values{};
    // Three states: 0 not asked yet, 1 present, -1 missing. With only two, a missing header would
    // be looked up again for every rule that names it.
    std::array<signed char, kTable> presence{};
    for (const auto& rule : m_arrHeader) {
        if (rule->m_nHeader == -1)
            m_lastTest.strField.assign(rule->m_strHeader);
        else
            m_lastTest.strField.assign(
                CFilterTables::NameAt(CFilterTables::kHeaderNames, rule->m_nHeader));
        // A reference to the record's field, not a copy, so the field must be assigned first and
        // stay unchanged until the look-ups below are done.
        const std::string& name = m_lastTest.strField;
        const bool inTable = rule->m_nHeader >= 0 && std::size_t(rule->m_nHeader) < kTable;
        // Outside the table the slot is a mere placeholder; every use of it is guarded by inTable,
        // or such a rule would read and overwrite the answers of the first table entry.
        const std::size_t slot = inTable ? std::size_t(rule->m_nHeader) : 0;
        bool matched = false;
        // Presence is decided here because Match sees only a value and answers false for both
        // conditions. As Match is bypassed, the record's condition and pending state have to be
        // set by hand.
        if (rule->m_nCondition == FC_IS_PRESENT || rule->m_nCondition == FC_IS_MISSING) {
            m_lastTest.nCondition = rule->m_nCondition;
            m_ePending = PatternRecord::Empty;
            bool present = false;
            if (!inTable)
                present = headers.Has(name);
            else if (presence[slot] != 0)
                present = presence[slot] > 0;
            else
                presence[slot] = (present = headers.Has(name)) ? 1 : -1;
            // For FC_IS_MISSING the right side is false, so an absent header gives false == false
            // and matches.
            matched = present == (rule->m_nCondition == FC_IS_PRESENT);
        } else {
            const CTestedText* value = inTable ? values[slot] : nullptr;
            if (!value)
                value = &headers.Value(name);
            if (inTable)
                values[slot] = value;
            matched = Match(*value, *rule);
        }
        if (matched) {
            ++rule->m_nHits;
            FlushMatchValue();
            return rule->m_nAction;
        }
    }
    FlushMatchValue();
    return FA_ACCEPT;
}

// ---- Blacklist and friends

CFilterElement* CFilterEngine::AddFriend(const std::string& address, CMessageSink* sink) {
    // The other fields keep their defaults: case is ignored, and the action stays Delete, which
    // the friends scan never reads.
    CFilterElement* rule = NewRule(m_arrFriend, sink);
    if (rule) {
        rule->m_strValue = address;
        rule->m_nCondition = FC_CONTAINS;
        rule->m_nAddressPart = AP_EMAIL_ADDRESS;
    }
    return rule;
}

// ---- The check

std::string CFilterEngine::Reason(const std::string& subject, const std::string& condition,
                                  const std::string& compared) {
    // Reason("Subject", "Contains", "free") gives: Subject Contains "free".
    const std::string quoted = compared.empty() ? compared : "\"" + compared + "\"";
    return subject + " " + condition + " " + quoted;
}

bool CFilterEngine::IsInvalidAddress(std::string_view address) {
    return address.size() < 5 || address.find('.') == std::string_view::npos ||
           CFilterText::CountTokens(address, "@") != 2;
}

CSpamVerdict CFilterEngine::RuleVerdict(std::int32_t action, const std::string& subject) const {
    // Valid only straight after a scan that matched and flushed, since it takes both the condition
    // and the pattern from m_lastTest.
    return {AsAction(action), Reason(subject, CFilterNames::ConditionName(m_lastTest.nCondition),
                                     m_lastTest.strValue)};
}

CSpamVerdict CFilterEngine::CheckMessage(const CRawMessage& message, std::uint32_t size,
                                         std::string_view authservId) {
    // One pass over the header answers every look-up of this check.
    CHeaderLookup headers(message);
    return CheckMessage(headers, size, authservId);
}

CSpamVerdict CFilterEngine::CheckMessage(CHeaderLookup& headers, std::uint32_t size,
                                         std::string_view authservId) {
    const CSettings& settings = *m_pSettings;
    // Views into the look-up, which keeps every value it handed out.
    const std::string_view from = headers.Value("From").Value();
    const std::string_view fromAddress = CFilterText::AddressPart(from);
    // The folded forms are only made for lists that will test them.
    CTestedText testedAddress;
    CTestedText testedDomain;
    // With both lists empty the two scans have no rule to test and never look at these texts, so
    // they may stay default-made.
    if (!m_arrFriend.Empty() || !m_arrSender.Empty()) {
        testedAddress = CTestedText(fromAddress);
        testedDomain = CTestedText(CFilterText::SenderDomain(fromAddress));
    }
    if (IsFriendAddress(testedAddress, testedDomain))
        return {};

    // When no address can be taken out of From, the blacklist and the address tests work on the
    // whole value instead. The friend and sender rules do not get this fallback.
    const std::string_view sender = fromAddress.empty() ? from : fromAddress;
    // The empty test is needed because BlacklistContains finds the empty text in any blacklist, so
    // every message without a From value would count as blacklisted.
    if (settings.BlacklistCheck != 0 && !sender.empty()) {
        if (BlacklistContains(sender))
            return Verdict(settings.BlacklistAction,
                           "Senders Email Address '" + std::string(sender) + "' is blacklisted");
        if (settings.BlacklistDomainCheck != 0) {
            const std::string domain = CFilterText::SenderDomain(sender);
            if (!domain.empty() && BlacklistContains("@" + domain)) {
                // A whole domain is a coarse net: it queries where an
                // address match would delete.
                const bool query =
                    settings.BListDomainQuery == 1 && settings.BlacklistAction == FA_DELETE;
                return Verdict(query ? FA_QUERY : settings.BlacklistAction,
                               "Senders Domain Name '" + domain + "' is blacklisted");
            }
        }
    }

    // An Accept from a rule does not settle the message; it only ends this list. A sender rule
    // that accepts can still be followed by a subject rule that deletes. Only the friends list
    // lets a message past all later checks.
    if (const std::int32_t v = ScanSenderAddress(testedAddress, testedDomain); v != FA_ACCEPT)
        return RuleVerdict(v, "Sender-" + m_lastTest.strField);
    // An empty list tests nothing, so the subject need not be made ready.
    if (!m_arrSubject.Empty()) {
        if (const std::int32_t v = ScanSubject(headers.Value("Subject")); v != FA_ACCEPT)
            return RuleVerdict(v, "Subject");
    }
    if (const std::int32_t v = ScanHeaders(headers); v != FA_ACCEPT)
        return RuleVerdict(v, "Header-" + m_lastTest.strField);
    if (std::optional<CSpamVerdict> verdict = CheckSizeAndAddresses(headers, size, sender))
        return std::move(*verdict);
    return CheckProviderVerdicts(headers, authservId);
}

CSpamVerdict CFilterEngine::CheckProviderVerdicts(CHeaderLookup& headers,
                                                  std::string_view authservId) {
    const CSettings& settings = *m_pSettings;
    if (settings.AuthFailCheck != 0) {
        // An empty text means no failure was found; otherwise it goes into the reason. A failure
        // found here returns before the spam mark is looked at, so its action wins when both
        // apply.
        const std::string failure = CProviderVerdict::AuthenticationFailure(headers, authservId);
        if (!failure.empty())
            return {AsAction(settings.AuthFailAction),
                    "Sender authentication failed (" + failure + ")"};
    }
    if (settings.ProviderSpamCheck != 0) {
        const std::string mark = CProviderVerdict::SpamMark(headers);
        if (!mark.empty())
            return {AsAction(settings.ProviderSpamAction),
                    "The mail server marked this email as spam (" + mark + ")"};
    }
    return {};
}

std::optional<CSpamVerdict> CFilterEngine::CheckSizeAndAddresses(CHeaderLookup& headers,
                                                                 std::uint32_t size,
                                                                 std::string_view sender) {
    const CSettings& settings = *m_pSettings;
    // Both limits are themselves allowed: with MinSize 500, a message of 499 bytes is caught and
    // one of 500 passes.
    if (settings.SmallMsgCheck != 0 && size < settings.MinSize)
        return Verdict(settings.SmallMsgAction,
                       "Email is less than " + std::to_string(settings.MinSize) + " bytes");
    if (settings.LargeMsgCheck != 0 && size > settings.MaxSize)
        return Verdict(settings.LargeMsgAction,
                       "Email is greater than " + std::to_string(settings.MaxSize) + " bytes");
    if (settings.AttachmentCheck != 0 && headers.HasAttachment())
        return Verdict(settings.AttachmentAction, "Email has 1 or more attachments");
    // This and the two tests below have no separate switch: the stored action is the switch, and
    // 0, which is Accept, turns the test off.
    if (settings.InvalidAction != 0 && IsInvalidAddress(sender))
        return Verdict(settings.InvalidAction,
                       "Sender Address '" + std::string(sender) + "' is an invalid format");
    if (settings.NotEqualsAction != 0) {
        const std::string_view reply = CFilterText::AddressPart(headers.ReplyValue());
        if (sender != reply)
            return Verdict(settings.NotEqualsAction, "Sender Address '" + std::string(sender) +
                                                         "' does not equal Reply Address '" +
                                                         std::string(reply) + "'");
    }
    if (settings.EqualsAction != 0) {
        const std::string_view recipient = CFilterText::AddressPart(headers.Value("To").Value());
        if (sender == recipient)
            return Verdict(settings.EqualsAction, "Sender Address '" + std::string(sender) +
                                                      "' equals Recipient Address '" +
                                                      std::string(recipient) + "'");
    }
    // No value means undecided, and CheckMessage goes on to the mail server's findings; returning
    // an Accept verdict instead would end the check before them.
    return std::nullopt;
}
