#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CMailboxSecrets.h"
#include "CMessageInfo.h"
#include "COwnedList.h"

class CArchiveReader;
class CArchiveWriter;
class CMessageSink;

// One POP3 mailbox: how to reach the server, the state of its last check and
// the records of the messages waiting there, oldest first. The account owns
// its records; removing one destroys it.
//
// The password is kept only in protected form (CPasswordCipher); GetPassword
// hands out a plain copy that the caller should wipe when done.
class CPopAccounts {
public:
    static constexpr const char* kClassName = "CPopAccounts";

    const std::string& GetAccountName() const { return m_strAccountName; }
    void SetAccountName(std::string text) { m_strAccountName = std::move(text); }
    const std::string& GetServer() const { return m_strServer; }
    void SetServer(std::string text) { m_strServer = std::move(text); }
    const std::string& GetUserName() const { return m_strUserName; }
    void SetUserName(std::string text) { m_strUserName = std::move(text); }
    const std::string& GetError() const { return m_strError; }
    void SetError(std::string text) { m_strError = std::move(text); }

    // Protects the plain password and keeps only the protected bytes. Returns
    // false with a one-line reason when the per-user key cannot be had; the
    // stored password is then left as it was.
    bool SetPassword(const std::string& plain, std::string* error = nullptr);
    // The plain password ("" when none is stored).
    std::string GetPassword() const;
    // The plain password into `plain`; false with a one-line reason when a
    // password is stored but cannot be opened (the key file is refused or
    // missing, or it is not the key the password was protected with).
    bool ReadPassword(std::string& plain, std::string& error) const;
    // The bytes that go to the data file.
    const std::string& GetProtectedPassword() const { return m_strPassword; }
    // True when the stored field is in the older form, which the next
    // SetPassword (done by Load whenever the key is available) replaces.
    bool PasswordInOlderForm() const;

    // All the secrets of the mailbox: the password and any OAuth2 tokens.
    //
    // With a Secret Service (CSecretStore::Current() available) they live in
    // one entry of it, and the password field of the data file holds only a
    // marker naming that entry: "TWP1keyring:" and a random id of 24 hex
    // digits. A reader that knows no keyring takes the marker for a password
    // protected with another key, and sends no password at all. Without a
    // Secret Service the password is protected with the key file as before,
    // and a mailbox that also has tokens keeps all of them protected in that
    // field under the context CPasswordCipher::kSecretsContext, which such a
    // reader cannot open either.
    //
    // False with a one-line reason when they are stored but cannot be read.
    bool ReadSecrets(CMailboxSecrets& secrets, std::string& error) const;
    // Replaces all of them. False with a reason when neither the Secret
    // Service nor the key file can keep them; the field is then unchanged.
    bool WriteSecrets(const CMailboxSecrets& secrets, std::string* error = nullptr);
    // Deletes the Secret Service entry (when there is one) and empties the
    // field: for a mailbox that is removed.
    bool ForgetSecrets(std::string* error = nullptr);
    // Moves secrets kept in the data file into the Secret Service, when one
    // is available. True when they moved (the data file should be saved).
    bool MoveSecretsToStore(std::string* error = nullptr);
    // The Secret Service entry's id ("" when the field holds none).
    std::string SecretKey() const;
    static constexpr const char* kKeyringMarker = "TWP1keyring:";

    // Appends a record with the defaults and returns it. On lack of memory
    // shows "Out of memory - cannot store POP3 Mail info" (stop icon) and
    // returns nullptr.
    CMessageInfo* AddMessage(CMessageSink& sink);
    // The record at the index; nullptr for an index outside the list.
    CMessageInfo* MessageAt(int index);
    const CMessageInfo* MessageAt(int index) const;
    // Removes and destroys the record; later records move down by one.
    // False (and nothing happens) for an index outside the list.
    bool RemoveMessage(int index);
    void RemoveAllMessages() {
        m_arrMessages.Clear();
        m_version.Renew();
    }
    int MessageCount() const { return static_cast<int>(m_arrMessages.Count()); }
    // Records without MI_SEEN.
    int UnseenCount() const;

    // The object tag and the account's fields in file order; the message
    // count and records are written by the account list.
    void Store(CArchiveWriter& writer) const;
    // Reads what Store wrote; false when the archive is short or damaged. An
    // older-form password is protected anew at once when the key is available.
    bool Load(CArchiveReader& reader);
    // Appends an already made record (used while loading).
    void AppendMessage(std::unique_ptr<CMessageInfo> message);
    void ReserveMessages(std::size_t count) { m_arrMessages.Reserve(count); }
    // A number that changes whenever a record is added or removed, and that
    // no other account and no earlier state of this one had (a copy gets a
    // number of its own), so what was worked out from the record list can
    // tell whether it still holds.
    std::uint64_t RecordsVersion() const { return m_version.m_nValue; }

    std::int32_t m_nPort = 110;
    std::uint32_t m_dwTimeout = 30000; // milliseconds the client waits for more of a reply
    std::int32_t m_bError = 0;         // the last check of this mailbox failed
    std::int32_t m_bAlwaysFilter = 1;  // new messages go through the spam checks
    // How the connection to the server is protected: SECURITY_NONE (the value
    // of every older file), SECURITY_STARTTLS or SECURITY_TLS (names, ports
    // and the rules of the choice: CMailboxSecurity). Kept in the file where
    // older versions wrote a reserved 0, so the layout is unchanged.
    std::int32_t m_nSecurity = SECURITY_NONE;

    static constexpr std::int32_t SECURITY_NONE = 0;
    static constexpr std::int32_t SECURITY_STARTTLS = 1;
    static constexpr std::int32_t SECURITY_TLS = 2;

private:
    std::string m_strAccountName;
    std::string m_strServer;
    std::string m_strUserName;
    std::string m_strPassword; // protected bytes
    std::string m_strError;    // kept when m_bError is cleared
    COwnedList<CMessageInfo> m_arrMessages;

    struct CVersion {
        CVersion() { Renew(); }
        CVersion(const CVersion&) { Renew(); }
        CVersion& operator=(const CVersion&) {
            Renew();
            return *this;
        }
        void Renew();
        std::uint64_t m_nValue = 0;
    };
    CVersion m_version;
};
