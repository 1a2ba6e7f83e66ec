/*
 * Checks and cleans the texts typed for a mailbox before they are stored. The predicates give
 * plain yes or no answers, and the Problem methods turn them into the message to show, with an
 * empty string meaning the text is accepted. Nothing here trims on its own except Trim, so callers
 * pass names and servers already trimmed; otherwise a trailing space in a server would be refused.
 */
#include "CAccountValidation.h"

#include "records/CAccountList.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {
constexpr const char* kBlanks = " \t\r\n";
}

std::string CAccountValidation::Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Text of blanks alone ends here; substr would throw if it were given npos as its start.
    if (first == std::string::npos)
        return "";
    // For "  ab " first is 2 and the last non-blank is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool CAccountValidation::ParseNumber(const std::string& text, std::int64_t lower,
                                     std::int64_t upper, std::int64_t& value) {
    std::size_t pos = 0;
    bool bNegative = false;
    if (pos < text.size() && text[pos] == '-') {
        bNegative = true;
        ++pos;
    }
    // Twelve digits stay far inside 64 bits, so the sum below cannot overflow.
    if (pos == text.size() || text.size() - pos > 12)
        return false;
    std::int64_t result = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return false;
        result = result * 10 + (text[pos] - '0');
    }
    if (bNegative)
        result = -result;
    if (result < lower || result > upper)
        return false;
    value = result;
    return true;
}

bool CAccountValidation::NameInUse(const CAccountList& accounts, const std::string& name,
                                   int self) {
    // With self at -1 no index equals it, so every account is compared.
    for (int i = 0; i < accounts.Count(); ++i)
        if (i != self && accounts.AccountAt(i)->GetAccountName() == name)
            return true;
    return false;
}

bool CAccountValidation::HasControl(const std::string& text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool CAccountValidation::ServerHasBlank(const std::string& server) {
    return server.find(' ') != std::string::npos || HasControl(server);
}

bool CAccountValidation::ServerHasPort(const std::string& server) {
    in6_addr address{};
    // "::1" has colons but parses as an IPv6 address, so it passes; "mail:995" does not parse and
    // is reported.
    return server.find(':') != std::string::npos &&
           ::inet_pton(AF_INET6, server.c_str(), &address) != 1;
}

bool CAccountValidation::PasswordSendable(const std::string& password) {
    // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
    // string would end before it.
    return password.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string CAccountValidation::RangeMessage(std::int64_t lower, std::int64_t upper) {
    return "Please enter an integer between " + std::to_string(lower) + " and " +
           std::to_string(upper) + ".";
}

std::string CAccountValidation::NameProblem(const std::string& name) {
    return HasControl(name) ? "The account name must not contain line breaks or tabs." : "";
}

std::string CAccountValidation::ServerProblem(const std::string& server) {
    // Blanks are tested first, so a server with both a blank and a colon gets the message about
    // blanks.
    if (ServerHasBlank(server))
        return "The POP3 server name must not contain blanks, line breaks or tabs.";
    if (ServerHasPort(server))
        return "The POP3 server name must not contain a colon: the port is set apart from it, "
               "in Server Port.";
    return "";
}

std::string CAccountValidation::UserProblem(const std::string& user) {
    return HasControl(user) ? "The user name must not contain line breaks or tabs." : "";
}

std::string CAccountValidation::PasswordProblem(const std::string& password) {
    return PasswordSendable(password)
               ? ""
               : "The password must not contain a line break: the POP3 server could not be "
                 "sent it.";
}
