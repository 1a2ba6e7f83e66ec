/*
 * Tells what the spam check would do with a message and which rule or test decides it, without
 * changing the caller's rules. Run lets a copy of the engine check the message, then looks for the
 * rule whose hit count differs from the original's. If there is none, it works out the test from
 * the wording of the verdict's reason. The other functions prepare messages: text with CR LF line
 * ends, the header and size of a message file, or a header rebuilt from a stored record.
 */
#include "CSpamDryRun.h"

#include <array>
#include <cstring>

#include "filter/CFilterEngine.h"
#include "pop3/CPop3Connection.h"
#include "records/CMessageInfo.h"
#include "records/CSafeFile.h"

namespace {

// The rule a check hit is the one whose hit count the copy raised.
std::ptrdiff_t HitRule(const CRuleList& before, const CRuleList& after) {
    // Rules are paired by position, so this holds only while the check neither adds nor moves
    // rules in the copy. The index counts from 0; -1 means no rule of this list was hit.
    std::ptrdiff_t index = 0;
    for (const auto& rule : after) {
        const CFilterElement* old = before.At(index);
        if (old && rule->m_nHits != old->m_nHits)
            return index;
        ++index;
    }
    return -1;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string DescribeRule(const CFilterEngine& engine, const std::string& list,
                         const CFilterElement& rule, std::ptrdiff_t index) {
    // The index counts from 0 but the text from 1: index 2 of the Friend list begins "Friends rule
    // 3: ".
    std::string what;
    if (list == "Sender" || list == "Friend")
        what = engine.AddressPartName(rule.m_nAddressPart) + " ";
    else if (list == "Header")
        what = engine.HeaderName(rule.m_nHeader, &rule) + " ";
    std::string text = (list == "Friend" ? std::string("Friends") : list) + " rule " +
                       std::to_string(index + 1) + ": " + what +
                       engine.ConditionName(rule.m_nCondition);
    if (rule.m_nCondition < FC_IS_BLANK)
        text += " " + Quoted(rule.m_strValue);
    return text;
}

} // namespace

CSpamDryRun::CResult CSpamDryRun::Run(const CFilterEngine& engine, const CRawMessage& message,
                                      std::uint32_t size, std::string_view authservId) {
    CFilterEngine copy = engine;
    CResult result;
    CSpamVerdict verdict = copy.CheckMessage(message, size, authservId);
    result.nVerdict = Stored(verdict.eAction);
    result.strVerdict = CFilterNames::ActionName(verdict.eAction);
    if (verdict.eAction != FilterAction::Accept)
        result.strReason = std::move(verdict.strReason);

    // Friends are tested first; then the rule lists in the order the check
    // scans them. At most one rule of all of them gets a hit.
    struct CList {
        const char* name;
        CRuleList CFilterEngine::*list;
    };
    const std::array<CList, 4> lists = {{{"Friend", &CFilterEngine::m_arrFriend},
                                         {"Sender", &CFilterEngine::m_arrSender},
                                         {"Subject", &CFilterEngine::m_arrSubject},
                                         {"Header", &CFilterEngine::m_arrHeader}}};
    for (const CList& list : lists) {
        const CRuleList& after = copy.*list.list;
        const std::ptrdiff_t index = HitRule(engine.*list.list, after);
        if (index < 0)
            continue;
        // A hit ends the search even for accepted mail, so a friend rule that let the message
        // through is named too.
        result.strList = list.name;
        result.nRule = index;
        result.strDecidedBy = DescribeRule(engine, list.name, *after.At(index), index);
        return result;
    }
    // Accepted mail without a hit has no reason to look up. It leaves strDecidedBy empty, as does
    // a reason TestOfReason does not know, and both get the text below.
    if (result.nVerdict != FA_ACCEPT)
        result.strDecidedBy = TestOfReason(result.strReason);
    if (result.strDecidedBy.empty())
        result.strDecidedBy = "No rule or test matched";
    return result;
}

std::string CSpamDryRun::TestOfReason(std::string_view reason) {
    // The prefixes must match the engine's reasons letter for letter: a reworded reason falls
    // through to the empty result.
    auto starts = [reason](std::string_view prefix) { return reason.rfind(prefix, 0) == 0; };
    auto has = [reason](std::string_view part) { return reason.find(part) != reason.npos; };
    if (starts("Senders Email Address '"))
        return "Blacklist: the sender's address";
    if (starts("Senders Domain Name '"))
        return "Blacklist: the sender's domain";
    if (starts("Email is less than "))
        return "Minimum email size";
    if (starts("Email is greater than "))
        return "Maximum email size";
    if (starts("Email has 1 or more attachments"))
        return "Attachments";
    // Three tests begin their reason with the same words, so the part after the address tells them
    // apart.
    if (starts("Sender Address '") && has("' is an invalid format"))
        return "Senders Address: Is Invalid";
    if (starts("Sender Address '") && has("' does not equal Reply Address '"))
        return "Senders Address: Not equal to reply address";
    if (starts("Sender Address '") && has("' equals Recipient Address '"))
        return "Senders Address: Equals recipient address";
    if (starts("Sender authentication failed ("))
        return "Provider's verdict: Authentication failed";
    if (starts("The mail server marked this email as spam ("))
        return "Provider's verdict: Marked as spam by the provider";
    return {};
}

std::string CSpamDryRun::ServerText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only an LF without a CR before it gains one: "a", LF, "b", CR LF becomes "a", CR LF,
        // "b", CR LF.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            text += '\r';
        text += bytes[i];
    }
    return text;
}

// Keeps the header but only counts the body, so a large message is not held in memory. A file with
// no empty line is taken as header throughout. After a failure, message may hold the part of the
// header read so far, so use it only when the result is true.
bool CSpamDryRun::ReadMessageFile(const std::string& path, CMessageFile& message,
                                  std::string& error) {
    constexpr std::string_view kHeaderEnd = "\r\n\r\n";
    const std::string largest =
        std::to_string(kMaxMessageSize) + " bytes of the largest message Tarnwick screens";
    message = {};
    std::uint64_t fileSize = 0;
    std::uint64_t size = 0; // with CR LF line ends
    // These two values outlive a piece, since a line end or the header's empty line may be split
    // between two pieces.
    bool inHeader = true;
    char last = 0;
    std::string problem;
    const auto take = [&](std::string_view piece) {
        if (fileSize > kMaxMessageSize) {
            problem =
                "the file is " + std::to_string(fileSize) + " bytes, larger than the " + largest;
            return false;
        }
        std::size_t i = 0;
        // The header, line ends made CR LF, up to and with its empty line.
        for (; inHeader && i < piece.size(); ++i) {
            if (piece[i] == '\n' && last != '\r') {
                message.strHeader += '\r';
                ++size;
            }
            message.strHeader += piece[i];
            ++size;
            last = piece[i];
            inHeader = !message.strHeader.ends_with(kHeaderEnd);
            if (inHeader && message.strHeader.size() > CPop3Connection::kMaxHeaderText) {
                problem = "the header is larger than the " +
                          std::to_string(CPop3Connection::kMaxHeaderText) +
                          " bytes Tarnwick reads of a message's header";
                return false;
            }
        }
        // The body only counts: each LF without a CR before it gains one.
        size += piece.size() - i;
        for (const char* lf = nullptr; i < piece.size(); i = lf - piece.data() + 1) {
            lf = static_cast<const char*>(std::memchr(piece.data() + i, '\n', piece.size() - i));
            if (!lf)
                break;
            // An LF that opens a piece has its neighbour in the piece before, held in last, so a
            // CR and LF split between pieces still count as one line end. A body of "a", LF, "b",
            // LF counts as 6 bytes, not 4.
            if ((lf == piece.data() ? last : lf[-1]) != '\r')
                ++size;
        }
        if (!piece.empty())
            last = piece.back();
        // Checked again because the added CRs can carry a file that was within the limit past it.
        if (size > kMaxMessageSize) {
            problem = "with CR LF line ends the message is larger than the " + largest;
            return false;
        }
        return true;
    };
    if (!CSafeFile::ReadPieces(path, fileSize, take, error))
        return false;
    if (!problem.empty()) {
        error = problem;
        return false;
    }
    message.nSize = static_cast<std::uint32_t>(size);
    return true;
}

std::string CSpamDryRun::RecordHeader(const CMessageInfo& record) {
    std::string header;
    auto line = [&header](const char* name, std::string_view value) {
        if (value.empty())
            return;
        header += name;
        header += ": ";
        header += value;
        header += "\r\n";
    };
    line("From", record.GetFrom());
    line("To", record.GetTo());
    line("Subject", record.GetSubject());
    line("Date", record.GetDate());
    line("Reply-To", record.GetReplyTo());
    // The record has only a flag for attachments, so a multipart type stands in for the message's
    // structure.
    if (record.HasFlag(MI_ATTACHMENT))
        header += "Content-Type: multipart/mixed\r\n";
    // The empty line ends the header, so a record with no values and no flag still gives CR LF.
    return header + "\r\n";
}
