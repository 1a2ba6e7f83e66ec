#pragma once

#include <cstdint>
#include <string>

class CAccountList;
class CPopAccounts;

// The Amend Mailbox dialog without its widgets: the fields as the user sees
// and types them, the checks OK makes, and what it stores. Nothing reaches
// the account before Store().
class CAmendMailbox {
public:
    CAmendMailbox() = default;
    CAmendMailbox(const CAmendMailbox&) = default;
    CAmendMailbox& operator=(const CAmendMailbox&) = default;
    // The typed password is not left behind in freed memory.
    ~CAmendMailbox();

    // Copies the account in: the timeout in whole seconds (rounded down), the
    // plain password, and the name again as the name at opening.
    void Load(const CPopAccounts& account);

    // The field a refusal is about, for the dialog to put the cursor in.
    enum class Field { None, Name, Server, User, Password, Port, Timeout };

    // "" when OK may close the dialog, else the one message to show. The
    // field checks come first (port, timeout, then the texts), then the
    // name: empty after trimming, or changed and used by any account.
    // `field`, when given, is set to the field the message is about.
    std::string Validate(const CAccountList& accounts, Field* field = nullptr) const;

    // Stores into the account the name, server and user name trimmed, the
    // password exactly as typed, the port, the security, the timeout in
    // milliseconds and the spam flag. Call after Validate() passed. False, with the account
    // untouched, when the password cannot be protected (`error` says why).
    bool Store(CPopAccounts& account, std::string* error = nullptr) const;

    std::string m_strAccountName;
    std::string m_strServer;
    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strPort = "110";
    std::string m_strTimeout = "30";
    std::int32_t m_bAlwaysFilter = 1;
    std::int32_t m_nSecurity = 0;
    std::string m_strNameAtOpening;
    // The mailbox's own new-mail sound, "" for the global one. Kept in the
    // profile by mailbox (CMailboxValues), not in the account: Load and
    // Store leave it alone.
    std::string m_strSound;

    // The user chose another security: the port field follows to the
    // choice's usual port when it held the usual port of the old one (or
    // nothing); a port the user typed stays.
    void ChooseSecurity(std::int32_t security);

    static constexpr const char* kNameMissing = "Account name missing";
    static constexpr const char* kNameInUse = "Account name already in use, please amend";

private:
    std::string Check(const CAccountList& accounts, Field& field) const;
};
