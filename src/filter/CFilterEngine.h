#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CFilterElement.h"
#include "CFilterFiles.h"
#include "CRuleList.h"

class CMessageSink;
class CRawMessage;
class CSettings;
class CHeaderLookup;
class CTestedText;

// The spam screen: the rule vocabulary, the four rule lists, the blacklist and
// the check that gives every new message its verdict (FA_ACCEPT, FA_QUERY or
// FA_DELETE) with a one-line reason.
//
// The engine reads the settings it was given at every check, so changes to
// them take effect at once; the settings must outlive the engine.
//
// Dry runs: the engine is copyable (the rule lists are deep copies), so a
// caller that wants a verdict without touching hit counts, the last-test record
// or m_strSpamReason runs CheckMessage on a copy and throws the copy away.
//
// Everything runs on one thread; the last-test record is shared state, so one
// check must finish before the next starts.
class CFilterEngine {
public:
    explicit CFilterEngine(const CSettings& settings);

    // ---- Name tables. The order of each table is part of the file format.
    // Index 0..28: the table's name; -1 with a rule: the rule's m_strHeader;
    // anything else: "".
    std::string HeaderName(std::int32_t index, const CFilterElement* rule = nullptr) const;
    // The first table index whose name equals `name` exactly (case counts), or -1.
    std::int32_t HeaderIndex(const std::string& name) const;
    // The table's name, or "" for an index outside the table.
    std::string ConditionName(std::int32_t index) const;
    std::string ActionName(std::int32_t index) const;
    // 0 "Email Address", 1 "Domain Name", anything else "Undefined".
    std::string AddressPartName(std::int32_t value) const;

    // ---- Rule lists.
    // A rule with the defaults appended to the list; nullptr (after "Out of
    // memory" to the sink, when one is given) if it cannot be made.
    CFilterElement* NewRule(CRuleList& list, CMessageSink* sink = nullptr);
    // Removes and destroys the rule; an index out of range does nothing.
    void RemoveRule(CRuleList& list, std::ptrdiff_t index);
    // The rule at the index, or nullptr (negative or out of range).
    CFilterElement* RuleAt(CRuleList& list, std::ptrdiff_t index) const;
    // The list stored as baseName ("Subject", "Sender", "Header", "Friend"), or nullptr.
    CRuleList* ListByName(const std::string& baseName);

    // Appends the rules of dataFolder + baseName + ".flt" to the list. A missing
    // file leaves the list as it is and is not an error. A file that cannot be
    // read, or is damaged (another class, another schema, an impossible count,
    // shorter than its count), goes to sink.ShowFileError naming the file;
    // the rules read before the damage stay in the list, and the damaged file
    // is moved aside as NAME.flt.damaged before the next save of that list.
    // With ZeroHitCount on, stored hit counts are not taken. dataFolder ends
    // with '/'. Returns false when something was reported.
    bool LoadRuleList(const std::string& dataFolder, const std::string& baseName, CRuleList& list,
                      CMessageSink& sink);
    // Replaces the list's file crash-safely (temporary file, fsync, rename);
    // a failure goes to sink.ShowFileError and leaves the old file whole.
    bool SaveRuleList(const std::string& dataFolder, const std::string& baseName,
                      const CRuleList& list, CMessageSink& sink);
    // The bytes SaveRuleList writes for a list.
    static std::string RuleListBytes(const CRuleList& list);
    // Subject, Sender, Header, Friend, then the blacklist.
    bool LoadFilters(const std::string& dataFolder, CMessageSink& sink);
    bool SaveFilters(const std::string& dataFolder, CMessageSink& sink);

    // ---- Matching.
    // Whether the rule's condition holds for the value (trimmed first); fills
    // m_strMatchValue and m_nMatchCondition. Conditions 14, 15 and unknown
    // ones never match here.
    bool MatchCondition(std::string value, const CFilterElement& rule);
    // Whether the pattern occurs in the value as a whole word; ASCII letters
    // and digits are word characters, every other byte a delimiter.
    static bool ContainsWord(const std::string& pattern, const std::string& value);
    // The part between the first '<' and the next '>' (or the end); the text
    // itself when it holds no '<'.
    static std::string ExtractAddress(const std::string& text);
    // What follows the '@' of an address with exactly one '@'; otherwise "".
    static std::string SenderDomain(const std::string& address);
    // First index of pattern at or after start, or -1; "" is found at start.
    // A start beyond the text gives -1.
    static std::ptrdiff_t FindFrom(const std::string& text, const std::string& pattern,
                                   std::ptrdiff_t start);
    // FindFrom ignoring ASCII letter case.
    static std::ptrdiff_t FindNoCase(const std::string& text, const std::string& pattern,
                                     std::ptrdiff_t start);
    static std::ptrdiff_t FindCharFrom(const std::string& text, char character,
                                       std::ptrdiff_t start);
    // 1 + the non-overlapping occurrences of the delimiter ("" counts none).
    static std::ptrdiff_t CountTokens(const std::string& text, const std::string& delimiter);
    // Piece n (from 0) between delimiters; "" when there are fewer pieces.
    static std::string GetToken(const std::string& text, const std::string& delimiter,
                                std::ptrdiff_t n);

    // ---- Scans. The first matching rule decides and gets one more hit.
    bool IsFriend(const CRawMessage& message);
    // The action of the first matching rule, or FA_ACCEPT when none matches.
    std::int32_t ScanSenderRules(const CRawMessage& message);
    std::int32_t ScanSubjectRules(const CRawMessage& message);
    std::int32_t ScanHeaderRules(const CRawMessage& message);

    // ---- Blacklist (BList.lst).
    static constexpr const char* kBlacklistFile = "BList.lst";
    // Reads the file into m_strBlacklist (every line ending CR LF), whatever
    // its line ends, with a UTF-16 file (either byte order) turned into UTF-8
    // and a UTF-8 mark skipped. A missing or unreadable file gives "".
    void LoadBlacklist(const std::string& dataFolder);
    // Writes m_strBlacklist unchanged, crash-safely; failures go to the sink.
    bool SaveBlacklist(const std::string& dataFolder, CMessageSink& sink);
    // The text occurs anywhere in the blacklist, ASCII case ignored.
    bool BlacklistContains(const std::string& text) const;
    bool BlacklistContainsAddress(const std::string& address) const;
    // Looks up '@' + domain.
    bool BlacklistContainsDomain(const std::string& domain) const;
    // Puts the address in front of the blacklist, followed by CR LF.
    void AddToBlacklist(const std::string& address);
    // A friend rule for the address: "Contains", whole address, case ignored.
    CFilterElement* AddFriend(const std::string& address, CMessageSink* sink = nullptr);

    // ---- The check.
    // The verdict for a message whose header has just been read; for a
    // non-zero verdict m_strSpamReason says why. `size` is the message's size
    // in bytes on the server.
    std::int32_t CheckMessage(const CRawMessage& message, std::uint32_t size);
    // The same check on a look-up the caller made for the message, so that
    // the caller can ask it more afterwards without another pass over the
    // header.
    std::int32_t CheckMessage(CHeaderLookup& headers, std::uint32_t size);
    // m_strSpamReason = subject + " " + condition + " " + compared, the
    // compared text in double quotes unless it is "".
    void SetReason(const std::string& subject, const std::string& condition,
                   const std::string& compared);
    // Shorter than 5 bytes, no '@', no '.', or more than one '@'.
    static bool IsInvalidAddress(const std::string& address);

    // The four lists, in the order they are loaded and saved.
    CRuleList m_arrSubject;
    CRuleList m_arrSender;
    CRuleList m_arrHeader;
    CRuleList m_arrFriend;
    // The blacklist text: lines each ending CR LF.
    std::string m_strBlacklist;

    // The last rule test: what was tested, the pattern as compared, and the
    // condition. Read after a scan has matched to word the reason.
    std::string m_strMatchField;
    std::string m_strMatchValue;
    std::int32_t m_nMatchCondition = 0;

    // The reason of the last non-zero verdict; not cleared by a verdict of 0.
    std::string m_strSpamReason;

private:
    // What m_strMatchValue is to hold after the rule last tested.
    enum class PatternRecord { Nothing, Empty, AsTyped, Folded };
    // MatchCondition on a text already trimmed and folded. It sets
    // m_nMatchCondition but leaves m_strMatchValue to FlushMatchValue, so
    // that a scan copies a pattern once, not once per rule.
    bool Match(const CTestedText& text, const CFilterElement& rule);
    void FlushMatchValue();
    // The scans on the sender's address (ExtractAddress of From, no fallback)
    // and its domain.
    bool IsFriendAddress(const CTestedText& address, const CTestedText& domain);
    std::int32_t ScanSenderAddress(const CTestedText& address, const CTestedText& domain);
    std::int32_t ScanSubject(const CTestedText& subject);
    std::int32_t ScanHeaders(CHeaderLookup& headers);
    // The checks after the rule scans, on the sender's, reply and recipient
    // addresses.
    std::int32_t CheckSizeAndAddresses(CHeaderLookup& headers, std::uint32_t size,
                                       std::string_view sender);
    bool BlacklistHas(std::string_view text) const;
    static bool IsInvalidAddressText(std::string_view address);

    const CSettings* m_pSettings;
    const CFilterElement* m_pPendingRule = nullptr;
    PatternRecord m_ePending = PatternRecord::Nothing;
    CFilterFiles m_files;
};
