#pragma once

#include <string>
#include <vector>

// One generated message and what a correct header parser must see in it.
struct CTestMail {
    // The whole message, lines ended by CR LF: what RETR gives back once the
    // transfer's dot-stuffing is undone.
    std::string m_strText;
    // The header alone, each line ended by CR LF: what TOP n 0 gives back.
    std::string m_strHeader;
    // The values unfolded, tabs turned to spaces, trimmed.
    std::string m_strFrom;
    std::string m_strTo;
    std::string m_strSubject;
    std::string m_strDate;
    bool m_bAttachment = false;
    // The body holds lines that begin with a dot (one of them a lone dot).
    bool m_bDotLines = false;
};

// Makes varied, deterministic test messages cheaply (hundreds per
// millisecond). Message i takes shape i % 4:
//   0: a plain text message;
//   1: folded Subject (tab continuation) and To (space continuation) lines,
//      and a folded Received line;
//   2: multipart/mixed with a base64 attachment;
//   3: body lines that begin with ".", "..", ".x" and a body line "From: ..."
//      that a parser must not take for a header.
// The same seed gives the same messages.
class CTestMailGenerator {
public:
    explicit CTestMailGenerator(unsigned seed = 1) : m_nSeed(seed) {}

    CTestMail Next();
    std::vector<CTestMail> Make(int count);
    // Only the texts, ready for CDovecotServer::DeliverAll.
    static std::vector<std::string> Texts(const std::vector<CTestMail>& mails);

private:
    unsigned NextRandom();
    std::string Words(int count);

    unsigned m_nSeed;
    int m_nIndex = 0;
};
