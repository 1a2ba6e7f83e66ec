/*
 * Keeps one mailbox's secrets and message records, and moves its fields to and from an archive.
 * The secrets turn on m_strPassword, which is empty or holds a keyring marker, sealed bytes or the
 * older form: ReadSecrets tells these apart, and WriteSecrets tries the keyring first and the key
 * file after it. The password calls and the move to the keyring are built on those two, and Load
 * uses them to renew an older field. Changes to the record list take a fresh version number from a
 * counter shared by all accounts.
 */
#include "CPopAccounts.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <openssl/rand.h>

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CMessageSink.h"
#include "CPasswordCipher.h"
#include "CSecretStore.h"
#include "CSecureWipe.h"
#include "CUserKey.h"

namespace {

// Two hex digits for each random byte, so 24 digits come from 12 bytes; SecretKey relies on this
// exact length.
constexpr std::size_t kKeyDigits = 24;

// Empty when the random generator fails, which sends WriteSecrets to the key file.
std::string NewSecretKey() {
    unsigned char bytes[kKeyDigits / 2];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    std::string key;
    for (unsigned char b : bytes) {
        const char* digits = "0123456789abcdef";
        // High half first: the byte 0xA7 gives "a7".
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    return key;
}

// For callers to whom the keyring is optional. ReadSecrets and ForgetSecrets ask Current()
// themselves, because a field that already names an entry makes a missing store an error.
CSecretStore* AvailableStore() {
    CSecretStore* store = CSecretStore::Current();
    return store && store->IsAvailable() ? store : nullptr;
}

} // namespace

std::string CPopAccounts::SecretKey() const {
    const std::string marker = kKeyringMarker;
    // A marker is exactly 12 + 24 = 36 bytes; length and prefix decide, the digits are not
    // examined.
    if (m_strPassword.size() != marker.size() + kKeyDigits ||
        m_strPassword.compare(0, marker.size(), marker) != 0)
        return {};
    return m_strPassword.substr(marker.size());
}

bool CPopAccounts::ReadSecrets(CMailboxSecrets& secrets, std::string& error) const {
    // Cleared up front, so that the early returns leave nothing from a previous call behind. An
    // empty field then succeeds with empty secrets.
    secrets.Wipe();
    if (m_strPassword.empty())
        return true;
    // The marker has to be recognised before the cipher is tried: it begins with the cipher's
    // version tag and its 36 bytes pass the 32-byte minimum, so HasProtectedShape accepts it too.
    const std::string key = SecretKey();
    if (!key.empty()) {
        CSecretStore* store = CSecretStore::Current();
        std::string value;
        bool found = false;
        if (!store) {
            error = "it is kept in the desktop's keyring, which this program was not given";
            return false;
        }
        if (!store->Read(key, value, found, error)) {
            error = "the desktop's keyring did not give it: " + error;
            return false;
        }
        // Decoding comes before the checks so that the raw value is wiped once for every outcome.
        const bool decoded = found && CMailboxSecrets::Decode(value, secrets);
        CSecureWipe::Wipe(value);
        if (!found) {
            error = "the desktop's keyring has no entry for this mailbox";
            return false;
        }
        if (!decoded)
            error = "the desktop's keyring entry of this mailbox is damaged";
        return decoded;
    }
    // Tries a lone password first, then a whole set sealed under kSecretsContext. The context is
    // part of what is authenticated, so bytes of one kind fail the other's attempt.
    if (CPasswordCipher::Unprotect(m_strPassword, secrets.m_strPassword))
        return true;
    std::string encoded;
    if (CPasswordCipher::Unprotect(m_strPassword, encoded, CPasswordCipher::kSecretsContext)) {
        const bool decoded = CMailboxSecrets::Decode(encoded, secrets);
        CSecureWipe::Wipe(encoded);
        if (!decoded)
            error = "the stored secrets are damaged";
        return decoded;
    }
    // DecodeOlderForm takes any bytes and cannot report failure, so this test alone separates an
    // older field from a sealed one that did not open.
    if (!CPasswordCipher::HasProtectedShape(m_strPassword)) {
        secrets.m_strPassword = CPasswordCipher::DecodeOlderForm(m_strPassword);
        return true;
    }
    // Unprotect gives no reason, so the key is fetched once more to tell an unusable key file from
    // a key that does not fit.
    std::string userKey;
    if (!CUserKey::Get(userKey, error))
        error = "the key file " + CUserKey::KeyPath() + " cannot be used: " + error;
    else
        error = "it was protected with another key than " + CUserKey::KeyPath();
    CSecureWipe::Wipe(userKey);
    return false;
}

bool CPopAccounts::WriteSecrets(const CMailboxSecrets& secrets, std::string* error) {
    std::string reason;
    if (CSecretStore* store = AvailableStore()) {
        // An id already in the field is used again; a new one is made only when there is none.
        std::string key = SecretKey();
        if (key.empty())
            key = NewSecretKey();
        std::string value = secrets.Encode();
        const bool written = !key.empty() && store->Write(key, value, reason);
        CSecureWipe::Wipe(value);
        if (written) {
            // Set only after the write succeeded, so the field never starts naming an entry that
            // was not stored.
            m_strPassword = kKeyringMarker + key;
            return true;
        }
        // The key file keeps them instead; the entry that may be left is
        // no longer named by the field.
        store->Remove(key, reason);
    }
    std::string protectedBytes;
    bool ok = false;
    // A set with tokens is sealed whole under the context; a lone password goes without one, as
    // the first attempt in ReadSecrets expects.
    if (secrets.HasTokens()) {
        std::string encoded = secrets.Encode();
        ok = CPasswordCipher::Protect(encoded, protectedBytes, reason,
                                      CPasswordCipher::kSecretsContext);
        CSecureWipe::Wipe(encoded);
    } else {
        ok = CPasswordCipher::Protect(secrets.m_strPassword, protectedBytes, reason);
    }
    if (!ok) {
        if (error)
            *error = reason;
        return false;
    }
    m_strPassword = std::move(protectedBytes);
    return true;
}

bool CPopAccounts::ForgetSecrets(std::string* error) {
    const std::string key = SecretKey();
    std::string reason;
    // Without a marker there is no entry to delete. When deletion fails the field stays, since its
    // id is needed for another attempt.
    if (!key.empty()) {
        CSecretStore* store = CSecretStore::Current();
        if (!store || !store->Remove(key, reason)) {
            if (error)
                *error = store ? reason : "the desktop's keyring was not given";
            return false;
        }
    }
    // Wiped before clear(), which resets the length but need not erase the bytes.
    CSecureWipe::Wipe(m_strPassword);
    m_strPassword.clear();
    return true;
}

bool CPopAccounts::MoveSecretsToStore(std::string* error) {
    // Nothing stored, already in the keyring, or no keyring to take it: false, with `error` left
    // alone.
    if (m_strPassword.empty() || !SecretKey().empty() || !AvailableStore())
        return false;
    CMailboxSecrets secrets;
    std::string reason;
    // WriteSecrets also returns true after falling back to the key file, so only a marker in the
    // field proves the move.
    if (!ReadSecrets(secrets, reason) || !WriteSecrets(secrets, &reason) || SecretKey().empty()) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool CPopAccounts::SetPassword(const std::string& plain, std::string* error) {
    // The tokens stay as they are; unreadable ones are given up, since the
    // new password is what the user asked to keep.
    CMailboxSecrets secrets;
    std::string ignored;
    if (!ReadSecrets(secrets, ignored))
        secrets.Wipe();
    // WriteSecrets replaces the whole set, so the password is changed within the set just read; a
    // new set would lose the tokens.
    secrets.m_strPassword = plain;
    return WriteSecrets(secrets, error);
}

std::string CPopAccounts::GetPassword() const {
    // A field that no longer opens gives no password at all: the login then
    // fails visibly instead of sending garbage.
    CMailboxSecrets secrets;
    std::string error;
    if (!ReadSecrets(secrets, error))
        return {};
    return secrets.m_strPassword;
}

// `plain` is empty both when no password is stored and when it cannot be opened; the return value
// tells the two apart.
bool CPopAccounts::ReadPassword(std::string& plain, std::string& error) const {
    plain.clear();
    CMailboxSecrets secrets;
    if (!ReadSecrets(secrets, error))
        return false;
    plain = secrets.m_strPassword;
    return true;
}

bool CPopAccounts::PasswordInOlderForm() const {
    if (m_strPassword.empty())
        return false;
    std::string plain;
    const bool current = CPasswordCipher::Unprotect(m_strPassword, plain);
    CSecureWipe::Wipe(plain);
    // A keyring marker and a set sealed with tokens both fail the attempt above, which passes no
    // context; their shape keeps them from counting as the older form.
    return !current && !CPasswordCipher::HasProtectedShape(m_strPassword);
}

void CPopAccounts::CVersion::Renew() {
    // One thread works on the records; the counter is atomic all the same,
    // so that accounts made elsewhere (a test, a dry run) never share one.
    static std::atomic<std::uint64_t> s_nLast{0};
    // Increment and read are one atomic step, so two threads cannot get the same number; the first
    // is 1.
    m_nValue = ++s_nLast;
}

CMessageInfo* CPopAccounts::AddMessage(CMessageSink& sink) {
    CMessageInfo* record = m_arrMessages.New(&sink, "Out of memory - cannot store POP3 Mail info");
    m_version.Renew();
    return record;
}

CMessageInfo* CPopAccounts::MessageAt(int index) {
    return m_arrMessages.At(index);
}

const CMessageInfo* CPopAccounts::MessageAt(int index) const {
    return m_arrMessages.At(index);
}

bool CPopAccounts::RemoveMessage(int index) {
    m_version.Renew();
    return m_arrMessages.RemoveAt(index);
}

int CPopAccounts::UnseenCount() const {
    return static_cast<int>(std::count_if(m_arrMessages.begin(), m_arrMessages.end(),
                                          [](const auto& m) { return !m->HasFlag(MI_SEEN); }));
}

void CPopAccounts::AppendMessage(std::unique_ptr<CMessageInfo> message) {
    m_arrMessages.Append(std::move(message));
    m_version.Renew();
}

void CPopAccounts::Store(CArchiveWriter& writer) const {
    // This order is the file layout and Load reads the same sequence, so a change here needs the
    // same change there. The password field is written as it stands, which needs no key.
    writer.WriteObjectTag(kClassName);
    writer.WriteString(m_strAccountName);
    writer.WriteString(m_strServer);
    writer.WriteString(m_strUserName);
    writer.WriteString(m_strPassword);
    writer.WriteInt32(m_nPort);
    writer.WriteUInt32(m_dwTimeout);
    writer.WriteInt32(m_bError);
    writer.WriteString(m_strError);
    writer.WriteInt32(m_bAlwaysFilter);
    writer.WriteInt32(m_nSecurity);
}

bool CPopAccounts::Load(CArchiveReader& reader) {
    // Stops at the first field that fails; the fields read before it have by then been replaced.
    const bool ok = reader.ReadObjectTag(kClassName) && reader.ReadString(m_strAccountName) &&
                    reader.ReadString(m_strServer) && reader.ReadString(m_strUserName) &&
                    reader.ReadString(m_strPassword) && reader.ReadInt32(m_nPort) &&
                    reader.ReadUInt32(m_dwTimeout) && reader.ReadInt32(m_bError) &&
                    reader.ReadString(m_strError) && reader.ReadInt32(m_bAlwaysFilter) &&
                    reader.ReadInt32(m_nSecurity);
    if (ok && !m_strPassword.empty()) {
        std::string plain;
        if (!CPasswordCipher::Unprotect(m_strPassword, plain) &&
            !CPasswordCipher::HasProtectedShape(m_strPassword)) {
            // The older form: protect it anew so that the next save stores the
            // current form. Without a key the field stays as it is.
            plain = CPasswordCipher::DecodeOlderForm(m_strPassword);
            // SetPassword reads the older field again through ReadSecrets and may put the result
            // in the keyring. Its result is not checked, so a failed renewal does not fail the
            // load.
            SetPassword(plain);
        }
        CSecureWipe::Wipe(plain);
    }
    return ok;
}
