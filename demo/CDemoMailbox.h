#pragma once

#include <string>
#include <vector>

// The demo mailbox: a few dozen messages of our own, made to show every
// kind of verdict with the demo's rules, friends and blacklist
// (scripts/demo.sh sets them): ordinary mail, a friend's attachment, mail
// from blacklisted senders and a blacklisted domain, subjects and senders
// that the demo rules catch, oversized mail, attachments, a malformed
// sender. Each message knows the verdict it should get.
class CDemoMailbox {
public:
    enum class Verdict { Accept, Query, Delete };

    struct CMessage {
        std::string m_strFrom;    // the From value as written in the header
        std::string m_strSubject; // the Subject value as written in the header
        Verdict m_verdict = Verdict::Accept;
        std::string m_strText; // the whole message, lines ended by CR LF
    };

    static std::vector<CMessage> Make();
    static const char* VerdictName(Verdict verdict);
};
