#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CTestedText.h"

class CRawMessage;

// The header look-ups of one check of one message, answered from one pass
// over its header instead of one search per rule.
//
// The answers are CRawMessage's own: a header line named N is a line of the
// header (every CR LF starts one, and the header ends at the first CR LF
// CR LF) that holds N, letter case folded, directly before its first colon;
// its value runs to the first CR LF not followed by a space or tab, with
// every CR LF removed, tabs turned into spaces and white space trimmed.
// Names holding a colon, CR or LF are outside what the pass can answer and
// are asked of the message itself.
class CHeaderLookup {
public:
    explicit CHeaderLookup(const CRawMessage& message) : m_pMessage(&message) {}
    CHeaderLookup(const CHeaderLookup&) = delete;
    CHeaderLookup& operator=(const CHeaderLookup&) = delete;

    // Starts over on another message (or the same one with a new text),
    // keeping the memory of the previous look-up for reuse. Every reference
    // handed out before becomes invalid.
    void Reset(const CRawMessage& message);

    // The value of the first line with that name ("" when absent), ready for
    // testing. The reference stays valid as long as the look-up.
    const CTestedText& Value(const std::string& name);
    // Whether a header line with that name exists.
    bool Has(const std::string& name);
    // The first non-empty value of Reply-To, From, Sender and Return-Path.
    std::string ReplyAddress();
    // ReplyAddress, valid as long as the look-up.
    std::string_view ReplyValue();
    // CRawMessage::HasAttachment: a Content-Type value, up to the first
    // empty or missing one, mentions multipart/mixed, application, image,
    // audio or video. Worked out once per look-up.
    bool HasAttachment();

private:
    // A line holding a colon. Small and trivially copied: the index of a
    // header with many lines is built for every message.
    struct CEntry {
        std::uint64_t m_nKey = 0;      // NameKey of the name
        std::string_view m_name;       // as in the header, into m_strLined
        std::size_t m_nValueStart = 0; // just after the colon
        int m_nText = -1;              // into m_arrTexts once made
        int m_nNext = -1;              // the next line in the same bucket
    };
    // Lines are chained by their key's bucket, in header order, so a look-up
    // visits only lines whose key may match.
    static constexpr std::size_t kBuckets = 64; // Bucket gives 6 bits

    static bool AnsweredByIndex(std::string_view name);
    // Length and folded first and last bytes: names with different keys differ.
    static std::uint64_t NameKey(std::string_view name);
    static std::size_t Bucket(std::uint64_t key);
    void BuildIndex();
    // The entry of occurrence `index` of the name, or nullptr.
    CEntry* Find(std::string_view name, int index = 0);
    const CTestedText& TextOf(CEntry& entry);
    const CTestedText& Asked(const std::string& name);
    bool ScanForAttachment();

    const CRawMessage* m_pMessage;
    bool m_bIndexed = false;
    std::string m_strLined;         // CR LF + the header
    std::vector<CEntry> m_arrLines; // every line holding a colon, in order
    // At most one text per line, and room for all of them is reserved before
    // the first, so references handed out stay valid.
    std::vector<CTestedText> m_arrTexts;
    int m_arrHead[kBuckets];
    int m_arrTail[kBuckets];
    // A list, so that references handed out stay valid as it grows.
    std::list<std::pair<std::string, CTestedText>> m_arrAsked;
    const CTestedText m_empty;
    // HasAttachment's answer: 0 not worked out yet, 1 yes, -1 no.
    signed char m_nAttachment = 0;
};
