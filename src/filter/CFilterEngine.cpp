#include "CFilterEngine.h"

#include <array>
#include <new>

#include "CFilterFiles.h"
#include "CFilterTables.h"
#include "CFilterText.h"
#include "CHeaderLookup.h"
#include "CRuleFile.h"
#include "CTestedText.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageSink.h"
#include "services/CSettings.h"

namespace {

const char* const kListNames[] = {"Subject", "Sender", "Header", "Friend"};

std::string RuleFilePath(const std::string& dataFolder, const std::string& baseName) {
    return dataFolder + baseName + ".flt";
}

// Conditions that compare the value with the rule's text after folding case.
bool FoldsPattern(std::int32_t condition) {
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

} // namespace

CFilterEngine::CFilterEngine(const CSettings& settings) : m_pSettings(&settings) {}

// ---- Name tables

std::string CFilterEngine::HeaderName(std::int32_t index, const CFilterElement* rule) const {
    if (index == -1)
        return rule ? rule->m_strHeader : std::string();
    return std::string(CFilterTables::NameAt(CFilterTables::kHeaderNames, index));
}

std::int32_t CFilterEngine::HeaderIndex(const std::string& name) const {
    const auto& table = CFilterTables::kHeaderNames;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::string CFilterEngine::ConditionName(std::int32_t index) const {
    return std::string(CFilterTables::NameAt(CFilterTables::kConditionNames, index));
}

std::string CFilterEngine::ActionName(std::int32_t index) const {
    return std::string(CFilterTables::NameAt(CFilterTables::kActionNames, index));
}

std::string CFilterEngine::AddressPartName(std::int32_t value) const {
    if (value == AP_EMAIL_ADDRESS || value == AP_DOMAIN_NAME)
        return std::string(CFilterTables::kAddressPartNames[value]);
    return std::string(CFilterTables::kAddressPartNames[2]);
}

// ---- Rule lists

CFilterElement* CFilterEngine::NewRule(CRuleList& list, CMessageSink* sink) {
    try {
        return list.Append(std::make_unique<CFilterElement>());
    } catch (const std::bad_alloc&) {
        if (sink)
            sink->ShowMessage("Out of memory", CMessageSink::Icon::Stop);
        return nullptr;
    }
}

void CFilterEngine::RemoveRule(CRuleList& list, std::ptrdiff_t index) {
    list.RemoveAt(index);
}

CFilterElement* CFilterEngine::RuleAt(CRuleList& list, std::ptrdiff_t index) const {
    return list.At(index);
}

CRuleList* CFilterEngine::ListByName(const std::string& baseName) {
    CRuleList* lists[] = {&m_arrSubject, &m_arrSender, &m_arrHeader, &m_arrFriend};
    for (std::size_t i = 0; i < 4; ++i)
        if (baseName == kListNames[i])
            return lists[i];
    return nullptr;
}

bool CFilterEngine::LoadRuleList(const std::string& dataFolder, const std::string& baseName,
                                 CRuleList& list, CMessageSink& sink) {
    return m_files.LoadRuleList(RuleFilePath(dataFolder, baseName), list,
                                m_pSettings->ZeroHitCount == 0, sink);
}

bool CFilterEngine::SaveRuleList(const std::string& dataFolder, const std::string& baseName,
                                 const CRuleList& list, CMessageSink& sink) {
    return m_files.SaveRuleList(RuleFilePath(dataFolder, baseName), list, sink);
}

std::string CFilterEngine::RuleListBytes(const CRuleList& list) {
    return CRuleFile::Bytes(list);
}

bool CFilterEngine::LoadFilters(const std::string& dataFolder, CMessageSink& sink) {
    bool ok = true;
    for (const char* name : kListNames)
        ok = LoadRuleList(dataFolder, name, *ListByName(name), sink) && ok;
    LoadBlacklist(dataFolder);
    return ok;
}

bool CFilterEngine::SaveFilters(const std::string& dataFolder, CMessageSink& sink) {
    bool ok = true;
    for (const char* name : kListNames)
        ok = SaveRuleList(dataFolder, name, *ListByName(name), sink) && ok;
    return SaveBlacklist(dataFolder, sink) && ok;
}

// ---- Matching

bool CFilterEngine::MatchCondition(std::string value, const CFilterElement& rule) {
    const bool matched = Match(CTestedText(value), rule);
    FlushMatchValue();
    return matched;
}

void CFilterEngine::FlushMatchValue() {
    switch (m_ePending) {
    case PatternRecord::Nothing:
        return;
    case PatternRecord::Empty:
        m_strMatchValue.clear();
        break;
    case PatternRecord::AsTyped:
        m_strMatchValue = m_pPendingRule->m_strValue;
        break;
    case PatternRecord::Folded:
        m_strMatchValue = m_pPendingRule->m_strValue;
        CFilterText::LowerInPlace(m_strMatchValue);
        break;
    }
    m_ePending = PatternRecord::Nothing;
}

bool CFilterEngine::Match(const CTestedText& text, const CFilterElement& rule) {
    m_pPendingRule = &rule;
    m_ePending = PatternRecord::Empty;
    const std::int32_t condition = rule.m_nCondition;
    m_nMatchCondition = condition;
    const bool fold = rule.m_bCaseMatters == 0;
    const std::string_view value = text.Value();
    const std::string_view pattern = rule.m_strValue;

    switch (condition) {
    case FC_EQUALS:
    case FC_NOT_EQUALS: {
        m_ePending = PatternRecord::AsTyped;
        const bool equal = fold ? CFilterText::EqualsNoCase(value, pattern) : value == pattern;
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
    if ((condition == FC_ENDS_WITH || condition == FC_NOT_ENDS_WITH) &&
        value.size() < pattern.size())
        return condition == FC_NOT_ENDS_WITH;
    if (fold)
        m_ePending = PatternRecord::Folded;
    // A folded rule compares the folded text with its pattern folded on the fly.
    const std::string_view tested = fold ? text.Lower() : value;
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

bool CFilterEngine::ContainsWord(const std::string& pattern, const std::string& value) {
    return CFilterText::ContainsWord(pattern, value);
}

std::string CFilterEngine::ExtractAddress(const std::string& text) {
    return CFilterText::ExtractAddress(text);
}

std::string CFilterEngine::SenderDomain(const std::string& address) {
    return CFilterText::SenderDomain(address);
}

std::ptrdiff_t CFilterEngine::FindFrom(const std::string& text, const std::string& pattern,
                                       std::ptrdiff_t start) {
    return CFilterText::FindFrom(text, pattern, start);
}

std::ptrdiff_t CFilterEngine::FindNoCase(const std::string& text, const std::string& pattern,
                                         std::ptrdiff_t start) {
    return CFilterText::FindNoCase(text, pattern, start);
}

std::ptrdiff_t CFilterEngine::FindCharFrom(const std::string& text, char character,
                                           std::ptrdiff_t start) {
    return CFilterText::FindCharFrom(text, character, start);
}

std::ptrdiff_t CFilterEngine::CountTokens(const std::string& text, const std::string& delimiter) {
    return CFilterText::CountTokens(text, delimiter);
}

std::string CFilterEngine::GetToken(const std::string& text, const std::string& delimiter,
                                    std::ptrdiff_t n) {
    return CFilterText::GetToken(text, delimiter, n);
}

// ---- Scans

bool CFilterEngine::IsFriend(const CRawMessage& message) {
    const std::string address = ExtractAddress(message.FromValue());
    return IsFriendAddress(CTestedText(address), CTestedText(SenderDomain(address)));
}

bool CFilterEngine::IsFriendAddress(const CTestedText& whole, const CTestedText& domain) {
    for (const auto& rule : m_arrFriend) {
        if (Match(rule->m_nAddressPart == AP_EMAIL_ADDRESS ? whole : domain, *rule)) {
            ++rule->m_nHits;
            FlushMatchValue();
            return true;
        }
    }
    FlushMatchValue();
    return false;
}

std::int32_t CFilterEngine::ScanSenderRules(const CRawMessage& message) {
    const std::string address = ExtractAddress(message.FromValue());
    return ScanSenderAddress(CTestedText(address), CTestedText(SenderDomain(address)));
}

std::int32_t CFilterEngine::ScanSenderAddress(const CTestedText& whole, const CTestedText& domain) {
    for (const auto& rule : m_arrSender) {
        const std::int32_t part = rule->m_nAddressPart;
        m_strMatchField.assign(CFilterTables::kAddressPartNames[part == AP_EMAIL_ADDRESS ? 0
                                                                : part == AP_DOMAIN_NAME ? 1
                                                                                         : 2]);
        if (Match(rule->m_nAddressPart == AP_EMAIL_ADDRESS ? whole : domain, *rule)) {
            ++rule->m_nHits;
            FlushMatchValue();
            return rule->m_nAction;
        }
    }
    FlushMatchValue();
    return FA_ACCEPT;
}

std::int32_t CFilterEngine::ScanSubjectRules(const CRawMessage& message) {
    return ScanSubject(CTestedText(message.SubjectValue()));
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

std::int32_t CFilterEngine::ScanHeaderRules(const CRawMessage& message) {
    CHeaderLookup headers(message);
    return ScanHeaders(headers);
}

std::int32_t CFilterEngine::ScanHeaders(CHeaderLookup& headers) {
    // Rules naming a header of the table share one answer per table entry.
    constexpr std::size_t kTable = CFilterTables::kHeaderNames.size();
    std::array<const CTestedText*, kTable> values{};
    std::array<signed char, kTable> presence{};
    for (const auto& rule : m_arrHeader) {
        if (rule->m_nHeader == -1)
            m_strMatchField.assign(rule->m_strHeader);
        else
            m_strMatchField.assign(
                CFilterTables::NameAt(CFilterTables::kHeaderNames, rule->m_nHeader));
        const std::string& name = m_strMatchField;
        const bool inTable = rule->m_nHeader >= 0 && std::size_t(rule->m_nHeader) < kTable;
        const std::size_t slot = inTable ? std::size_t(rule->m_nHeader) : 0;
        bool matched = false;
        if (rule->m_nCondition == FC_IS_PRESENT || rule->m_nCondition == FC_IS_MISSING) {
            m_nMatchCondition = rule->m_nCondition;
            m_ePending = PatternRecord::Empty;
            bool present = false;
            if (!inTable)
                present = headers.Has(name);
            else if (presence[slot] != 0)
                present = presence[slot] > 0;
            else
                presence[slot] = (present = headers.Has(name)) ? 1 : -1;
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

// ---- Blacklist

void CFilterEngine::LoadBlacklist(const std::string& dataFolder) {
    m_strBlacklist = m_files.ReadBlacklist(dataFolder + CFilterEngine::kBlacklistFile);
}

bool CFilterEngine::SaveBlacklist(const std::string& dataFolder, CMessageSink& sink) {
    return m_files.WriteBlacklist(dataFolder + CFilterEngine::kBlacklistFile, m_strBlacklist, sink);
}

bool CFilterEngine::BlacklistContains(const std::string& text) const {
    return CFilterText::FindNoCase(m_strBlacklist, text, 0) != -1;
}

bool CFilterEngine::BlacklistContainsAddress(const std::string& address) const {
    return BlacklistContains(address);
}

bool CFilterEngine::BlacklistContainsDomain(const std::string& domain) const {
    return BlacklistContains("@" + domain);
}

void CFilterEngine::AddToBlacklist(const std::string& address) {
    m_strBlacklist.insert(0, address + "\r\n");
}

CFilterElement* CFilterEngine::AddFriend(const std::string& address, CMessageSink* sink) {
    CFilterElement* rule = NewRule(m_arrFriend, sink);
    if (rule) {
        rule->m_strValue = address;
        rule->m_nCondition = FC_CONTAINS;
        rule->m_nAddressPart = AP_EMAIL_ADDRESS;
    }
    return rule;
}

// ---- The check

void CFilterEngine::SetReason(const std::string& subject, const std::string& condition,
                              const std::string& compared) {
    const std::string quoted = compared.empty() ? compared : "\"" + compared + "\"";
    m_strSpamReason = subject + " " + condition + " " + quoted;
}

bool CFilterEngine::IsInvalidAddress(const std::string& address) {
    return IsInvalidAddressText(address);
}

bool CFilterEngine::IsInvalidAddressText(std::string_view address) {
    return address.size() < 5 || address.find('.') == std::string_view::npos ||
           CFilterText::CountTokens(address, "@") != 2;
}

bool CFilterEngine::BlacklistHas(std::string_view text) const {
    return CFilterText::FindNoCase(m_strBlacklist, text, 0) != -1;
}

std::int32_t CFilterEngine::CheckMessage(const CRawMessage& message, std::uint32_t size) {
    // One pass over the header answers every look-up of this check.
    CHeaderLookup headers(message);
    return CheckMessage(headers, size);
}

std::int32_t CFilterEngine::CheckMessage(CHeaderLookup& headers, std::uint32_t size) {
    const CSettings& settings = *m_pSettings;
    // Views into the look-up, which keeps every value it handed out.
    const std::string_view from = headers.Value("From").Value();
    const std::string_view fromAddress = CFilterText::AddressPart(from);
    // The folded forms are only made for lists that will test them.
    CTestedText testedAddress;
    CTestedText testedDomain;
    if (!m_arrFriend.Empty() || !m_arrSender.Empty()) {
        testedAddress = CTestedText(fromAddress);
        testedDomain = CTestedText(CFilterText::SenderDomain(fromAddress));
    }
    if (IsFriendAddress(testedAddress, testedDomain))
        return FA_ACCEPT;

    const std::string_view sender = fromAddress.empty() ? from : fromAddress;
    if (settings.BlacklistCheck != 0 && !sender.empty()) {
        if (BlacklistHas(sender)) {
            SetReason("Senders Email Address '" + std::string(sender) + "' is blacklisted", "", "");
            return settings.BlacklistAction;
        }
        if (settings.BlacklistDomainCheck != 0) {
            const std::string domain = CFilterText::SenderDomain(sender);
            if (!domain.empty() && BlacklistContainsDomain(domain)) {
                SetReason("Senders Domain Name '" + domain + "' is blacklisted", "", "");
                // A whole domain is a coarse net: it queries where an
                // address match would delete.
                if (settings.BListDomainQuery == 1 && settings.BlacklistAction == FA_DELETE)
                    return FA_QUERY;
                return settings.BlacklistAction;
            }
        }
    }

    if (const std::int32_t v = ScanSenderAddress(testedAddress, testedDomain); v != FA_ACCEPT) {
        SetReason("Sender-" + m_strMatchField, ConditionName(m_nMatchCondition), m_strMatchValue);
        return v;
    }
    // An empty list tests nothing, so the subject need not be made ready.
    if (!m_arrSubject.Empty()) {
        if (const std::int32_t v = ScanSubject(headers.Value("Subject")); v != FA_ACCEPT) {
            SetReason("Subject", ConditionName(m_nMatchCondition), m_strMatchValue);
            return v;
        }
    }
    if (const std::int32_t v = ScanHeaders(headers); v != FA_ACCEPT) {
        SetReason("Header-" + m_strMatchField, ConditionName(m_nMatchCondition), m_strMatchValue);
        return v;
    }
    return CheckSizeAndAddresses(headers, size, sender);
}

std::int32_t CFilterEngine::CheckSizeAndAddresses(CHeaderLookup& headers, std::uint32_t size,
                                                  std::string_view sender) {
    const CSettings& settings = *m_pSettings;
    if (settings.SmallMsgCheck != 0 && size < settings.MinSize) {
        SetReason("Email is less than " + std::to_string(settings.MinSize) + " bytes", "", "");
        return settings.SmallMsgAction;
    }
    if (settings.LargeMsgCheck != 0 && size > settings.MaxSize) {
        SetReason("Email is greater than " + std::to_string(settings.MaxSize) + " bytes", "", "");
        return settings.LargeMsgAction;
    }
    if (settings.AttachmentCheck != 0 && headers.HasAttachment()) {
        SetReason("Email has 1 or more attachments", "", "");
        return settings.AttachmentAction;
    }
    if (settings.InvalidAction != 0 && IsInvalidAddressText(sender)) {
        SetReason("Sender Address '" + std::string(sender) + "' is an invalid format", "", "");
        return settings.InvalidAction;
    }
    if (settings.NotEqualsAction != 0) {
        const std::string_view reply = CFilterText::AddressPart(headers.ReplyValue());
        if (sender != reply) {
            SetReason("Sender Address '" + std::string(sender) +
                          "' does not equal Reply Address '" + std::string(reply) + "'",
                      "", "");
            return settings.NotEqualsAction;
        }
    }
    if (settings.EqualsAction != 0) {
        const std::string_view recipient = CFilterText::AddressPart(headers.Value("To").Value());
        if (sender == recipient) {
            SetReason("Sender Address '" + std::string(sender) + "' equals Recipient Address '" +
                          std::string(recipient) + "'",
                      "", "");
            return settings.EqualsAction;
        }
    }
    return FA_ACCEPT;
}
