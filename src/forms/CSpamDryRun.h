#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CFilterEngine;
class CMessageInfo;
class CRawMessage;

// What the spam check would decide about a message with the rules and
// settings as they are, without changing anything: the check runs on a copy
// of the engine, so hit counts, the last-test record, the last reason and
// the files stay as they were.
class CSpamDryRun {
public:
    struct CResult {
        std::int32_t nVerdict = 0; // FA_ACCEPT, FA_QUERY or FA_DELETE
        std::string strVerdict;    // "Accept", "Query" or "Delete"
        std::string strReason;     // the check's reason; "" for Accept
        // Which rule or built-in test decided, in words ("Sender rule 2:
        // Email Address Contains \"spam\"", "Blacklist", ...), or "No rule or
        // test matched".
        std::string strDecidedBy;
        // The deciding rule: list ("Subject", "Sender", "Header", "Friend")
        // and index from 0; "" and -1 when a built-in test or nothing decided.
        std::string strList;
        std::ptrdiff_t nRule = -1;
    };

    // `authservId` as CFilterEngine::CheckMessage takes it.
    static CResult Run(const CFilterEngine& engine, const CRawMessage& message, std::uint32_t size,
                       std::string_view authservId = {});
    // A header as a file or the clipboard holds it, in the form a POP3
    // server sends it: bare LF line ends become CR LF; CR LF stays.
    static std::string ServerText(std::string_view bytes);

    // The largest message the size tests can judge: sizes are 32 bits, as a
    // POP3 server's listing gives them.
    static constexpr std::uint64_t kMaxMessageSize = 0xFFFFFFFF;
    // A message in a file, as the screen sees it: the header in server form
    // (through its empty line, when it has one) and the size of the whole
    // text with CR LF line ends.
    struct CMessageFile {
        std::string strHeader;
        std::uint32_t nSize = 0;
    };
    // Reads the message in the file at `path` as far as the screen looks:
    // the header, at most CPop3Connection::kMaxHeaderText bytes as a TOP
    // reply is, and the size. False with a one-line reason when the file
    // cannot be read, is larger than kMaxMessageSize (refused at its first
    // piece), grows past it with CR LF line ends, or its header is longer.
    // Memory stays within the header's bound whatever the file holds.
    static bool ReadMessageFile(const std::string& path, CMessageFile& message, std::string& error);
    // A header for a message record: its From, To, Subject, Date and
    // Reply-To lines as the check stored them, and a multipart Content-Type
    // line when it has attachments. Other header lines are not kept in a
    // record, so header rules on them cannot match.
    static std::string RecordHeader(const CMessageInfo& record);
    // The built-in test that a reason names, or "" for a reason of a rule.
    static std::string TestOfReason(std::string_view reason);
};
