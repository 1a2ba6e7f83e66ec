#pragma once

#include <string>
#include <vector>

// What one desktop notification after a check tells: the mailboxes that
// received new mail, each with its count and the first few senders and
// subjects (as the server sent them; the front end decodes them for
// reading), and the mailboxes whose check failed with an error they did not
// have before. Mailboxes are named by their index in the account list.
struct CDesktopNotice {
    struct CMessage {
        std::string m_strFrom;
        std::string m_strSubject;
        bool operator==(const CMessage&) const = default;
    };
    struct CNewMail {
        int m_nMailbox = 0;
        std::string m_strName;
        int m_nNew = 0;
        std::vector<CMessage> m_arrFirst; // at most kFirstMessages, oldest first
        bool operator==(const CNewMail&) const = default;
    };
    struct CFailure {
        int m_nMailbox = 0;
        std::string m_strName;
        std::string m_strError;
        bool operator==(const CFailure&) const = default;
    };

    static constexpr int kFirstMessages = 3;

    std::vector<CNewMail> m_arrNewMail;
    std::vector<CFailure> m_arrFailures;

    bool Empty() const { return m_arrNewMail.empty() && m_arrFailures.empty(); }
    int TotalNew() const {
        int total = 0;
        for (const CNewMail& mailbox : m_arrNewMail)
            total += mailbox.m_nNew;
        return total;
    }
    // The mailbox a "Show" opens: the first with new mail, else the first
    // that failed; -1 when there is neither.
    int FirstMailbox() const {
        if (!m_arrNewMail.empty())
            return m_arrNewMail.front().m_nMailbox;
        return m_arrFailures.empty() ? -1 : m_arrFailures.front().m_nMailbox;
    }
};
