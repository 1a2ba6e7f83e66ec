#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CBlacklistIndex.h"
#include "CBlacklistText.h"
#include "CFilterElement.h"
#include "CFilterFiles.h"
#include "CFilterNames.h"
#include "CRuleList.h"

class CMessageSink;
class CRawMessage;
class CSettings;
class CHeaderLookup;
class CTestedText;

// What the spam check decided about one message: the verdict and, for Query
// and Delete, the one-line reason.
struct CSpamVerdict {
    FilterAction eAction = FilterAction::Accept;
    std::string strReason;

    bool operator==(const CSpamVerdict&) const = default;
};

// The last rule test of a scan: what was tested ("Email Address", "Domain
// Name" or a header name), the pattern as compared, and the condition. A
// reason is worded from it after a scan has matched.
struct CLastTest {
    std::string strField;
    std::string strValue;
    std::int32_t nCondition = 0;
};

// The spam check: it gives every new message its verdict from the friends
// list, the blacklist, the three rule lists and the built-in tests. It owns
// the four rule lists and the blacklist text; the names of the rule numbers
// are CFilterNames, the rule files CFilterFiles, the blacklist's rules
// CBlacklistText, the text operations CFilterText.
//
// The engine reads the settings it was given at every check, so changes to
// them take effect at once; the settings must outlive the engine.
//
// Dry runs: the engine is copyable (the rule lists are deep copies), so a
// caller that wants a verdict without touching hit counts or the last-test
// record runs CheckMessage on a copy and throws the copy away.
//
// Everything runs on one thread; the last-test record is shared state, so one
// check must finish before the next starts.
class CFilterEngine {
public:
    explicit CFilterEngine(const CSettings& settings);

    // ---- Name tables (CFilterNames), under the names the rest of the program uses.
    std::string HeaderName(std::int32_t index, const CFilterElement* rule = nullptr) const {
        return CFilterNames::HeaderName(index, rule);
    }
    std::int32_t HeaderIndex(const std::string& name) const {
        return CFilterNames::HeaderIndex(name);
    }
    std::string ConditionName(std::int32_t index) const {
        return CFilterNames::ConditionName(index);
    }
    std::string ActionName(std::int32_t index) const { return CFilterNames::ActionName(index); }
    std::string ActionName(FilterAction action) const { return CFilterNames::ActionName(action); }
    std::string AddressPartName(std::int32_t value) const {
        return CFilterNames::AddressPartName(value);
    }

    // ---- Rule lists.
    // A rule with the defaults appended to the list; nullptr (after "Out of
    // memory" to the sink, when one is given) if it cannot be made.
    CFilterElement* NewRule(CRuleList& list, CMessageSink* sink = nullptr) {
        return list.New(sink);
    }
    // Removes and destroys the rule; an index out of range does nothing.
    void RemoveRule(CRuleList& list, std::ptrdiff_t index) { list.RemoveAt(index); }
    // The rule at the index, or nullptr (negative or out of range).
    CFilterElement* RuleAt(CRuleList& list, std::ptrdiff_t index) const { return list.At(index); }
    // The list stored as baseName ("Subject", "Sender", "Header", "Friend"), or nullptr.
    CRuleList* ListByName(const std::string& baseName);
    CRuleList& List(FilterList list);

    // ---- Files (CFilterFiles). dataFolder ends with '/'.
    // Appends the rules of dataFolder + baseName + ".flt" to the list. A missing
    // file leaves the list as it is and is not an error. A file that cannot be
    // read, or is damaged (another class, another schema, an impossible count,
    // shorter than its count), goes to sink.ShowFileError naming the file;
    // the rules read before the damage stay in the list, and the damaged file
    // is moved aside as NAME.flt.damaged before the next save of that list.
    // With ZeroHitCount on, stored hit counts are not taken. Returns false
    // when something was reported.
    bool LoadRuleList(const std::string& dataFolder, const std::string& baseName, CRuleList& list,
                      CMessageSink& sink);
    // Replaces the list's file crash-safely (temporary file, fsync, rename);
    // a failure goes to sink.ShowFileError and leaves the old file whole.
    bool SaveRuleList(const std::string& dataFolder, const std::string& baseName,
                      const CRuleList& list, CMessageSink& sink);
    // Subject, Sender, Header, Friend, then the blacklist (BList.lst: whatever
    // its line ends, a UTF-16 file turned into UTF-8; missing or unreadable
    // gives an empty blacklist).
    bool LoadFilters(const std::string& dataFolder, CMessageSink& sink);
    bool SaveFilters(const std::string& dataFolder, CMessageSink& sink);
    // The rule files and blacklist as the last loads found them.
    const CFilterFiles& Files() const { return m_files; }

    // ---- Matching.
    // Whether the rule's condition holds for the value (trimmed first); fills
    // the last-test record's value and condition. Conditions 14, 15 and
    // unknown ones never match here.
    bool MatchCondition(std::string value, const CFilterElement& rule);
    const CLastTest& LastTest() const { return m_lastTest; }

    // ---- Scans. The first matching rule decides and gets one more hit.
    bool IsFriend(const CRawMessage& message);
    // The action of the first matching rule, or Accept when none matches.
    FilterAction ScanSenderRules(const CRawMessage& message);
    FilterAction ScanSubjectRules(const CRawMessage& message);
    FilterAction ScanHeaderRules(const CRawMessage& message);

    // ---- Blacklist.
    static constexpr const char* kBlacklistFile = CFilterFiles::kBlacklistFile;
    // Reads the data folder's blacklist file into the blacklist (see
    // LoadFilters); writes the blacklist unchanged, crash-safely, failures
    // to the sink.
    void LoadBlacklist(const std::string& dataFolder);
    bool SaveBlacklist(const std::string& dataFolder, CMessageSink& sink);
    // The blacklist text: lines each ending CR LF, the newest first.
    const std::string& Blacklist() const { return m_strBlacklist; }
    void SetBlacklist(std::string text);
    // The text occurs anywhere in the blacklist, ASCII case ignored. Loading
    // the blacklist indexes it, and so does the first look-up after any other
    // change; copies of the engine share the index until one of them changes
    // its blacklist.
    bool BlacklistContains(std::string_view text) const;
    // Puts the address in front of the blacklist, followed by CR LF.
    void AddToBlacklist(const std::string& address);
    // A friend rule for the address: "Contains", whole address, case ignored.
    CFilterElement* AddFriend(const std::string& address, CMessageSink* sink = nullptr);

    // ---- The check.
    // The verdict for a message whose header has just been read. `size` is
    // the message's size in bytes on the server. `authservId`: the mailbox's
    // server as it names itself in Authentication-Results, "" when the
    // mailbox names none (CProviderVerdict).
    CSpamVerdict CheckMessage(const CRawMessage& message, std::uint32_t size,
                              std::string_view authservId = {});
    // The same check on a look-up the caller made for the message, so that
    // the caller can ask it more afterwards without another pass over the
    // header.
    CSpamVerdict CheckMessage(CHeaderLookup& headers, std::uint32_t size,
                              std::string_view authservId = {});
    // subject + " " + condition + " " + compared, the compared text in double
    // quotes unless it is "".
    static std::string Reason(const std::string& subject, const std::string& condition,
                              const std::string& compared);
    // Shorter than 5 bytes, no '@', no '.', or more than one '@'.
    static bool IsInvalidAddress(std::string_view address);

    // The four lists, in the order they are loaded and saved.
    CRuleList m_arrSubject;
    CRuleList m_arrSender;
    CRuleList m_arrHeader;
    CRuleList m_arrFriend;

private:
    // What the last-test record's value is to hold after the rule last tested.
    enum class PatternRecord { Nothing, Empty, AsTyped, Folded };
    // MatchCondition on a text already trimmed and folded. It sets the
    // record's condition but leaves its value to FlushMatchValue, so that a
    // scan copies a pattern once, not once per rule.
    bool Match(const CTestedText& text, const CFilterElement& rule);
    void FlushMatchValue();
    // The verdict of a matching scan, with the reason worded from the record.
    CSpamVerdict RuleVerdict(std::int32_t action, const std::string& subject) const;
    // The scans on the sender's address (ExtractAddress of From, no fallback)
    // and its domain.
    bool IsFriendAddress(const CTestedText& address, const CTestedText& domain);
    std::int32_t ScanSenderAddress(const CTestedText& address, const CTestedText& domain);
    std::int32_t ScanSubject(const CTestedText& subject);
    std::int32_t ScanHeaders(CHeaderLookup& headers);
    // The checks after the rule scans, on the sender's, reply and recipient
    // addresses; nothing when none of them reached a verdict.
    std::optional<CSpamVerdict> CheckSizeAndAddresses(CHeaderLookup& headers, std::uint32_t size,
                                                      std::string_view sender);
    // The last tests: what the user's mail server judged (CProviderVerdict).
    CSpamVerdict CheckProviderVerdicts(CHeaderLookup& headers, std::string_view authservId);
    CFilterFiles::CLists Lists();

    const CSettings* m_pSettings;
    CLastTest m_lastTest;
    const CFilterElement* m_pPendingRule = nullptr;
    PatternRecord m_ePending = PatternRecord::Nothing;
    // Indexes the blacklist unless its index is up to date.
    void IndexBlacklist() const;
    // The index counts positions in 32 bits; a longer text (which no
    // blacklist file reaches) is searched as it stands.
    static constexpr std::size_t kLargestIndexed = std::size_t{1} << 31;

    CFilterFiles m_files;
    std::string m_strBlacklist;
    // The index of m_strBlacklist, or none while it has not been asked since
    // the text last changed.
    mutable std::shared_ptr<const CBlacklistIndex> m_pBlacklistIndex;
};
