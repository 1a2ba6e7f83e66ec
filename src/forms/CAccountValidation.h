#pragma once

#include <cstdint>
#include <string>

class CAccountList;

// The rules a mailbox's fields must pass before they are stored, shared by
// the mailbox dialogs, the New Mailbox Wizard and tarnwick-cli. Every check
// is on bytes; blanks are space, tab, CR and LF.
class CAccountValidation {
public:
    static constexpr std::int64_t kMinPort = 1;
    static constexpr std::int64_t kMaxPort = 65535;
    static constexpr std::int64_t kMinTimeoutSeconds = 1;
    static constexpr std::int64_t kMaxTimeoutSeconds = 600;

    // Leading and trailing blanks removed.
    static std::string Trim(const std::string& text);
    // A whole decimal number (an optional '-' and at most 12 digits, nothing
    // else) within [lower, upper]. False for anything else, `value` untouched.
    static bool ParseNumber(const std::string& text, std::int64_t lower, std::int64_t upper,
                            std::int64_t& value);
    // True when an account other than the one at `self` (-1: none) has
    // exactly this name; case counts.
    static bool NameInUse(const CAccountList& accounts, const std::string& name, int self);
    // A byte below 0x20 or 0x7F: a pasted line break or tab inside a name,
    // a server or a user name.
    static bool HasControl(const std::string& text);
    // A blank or a control character inside an already trimmed server name:
    // no host name has one.
    static bool ServerHasBlank(const std::string& server);
    // A colon in a server name that is not an IPv6 literal: a port written
    // after the name ("pop.example.com:995"), which belongs in the port field.
    static bool ServerHasPort(const std::string& server);
    // The POP3 client sends the password as one command line, which a CR, LF
    // or NUL would end or cut.
    static bool PasswordSendable(const std::string& password);
    // The message for a text that a field must not hold, "" when it may:
    // the name, server and user name as trimmed, the password as typed.
    static std::string NameProblem(const std::string& name);
    static std::string ServerProblem(const std::string& server);
    static std::string UserProblem(const std::string& user);
    static std::string PasswordProblem(const std::string& password);
    // The standard message for a number field out of range or not a number:
    // "Please enter an integer between L and U."
    static std::string RangeMessage(std::int64_t lower, std::int64_t upper);
};
