#include "CPopAccounts.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CMessageSink.h"
#include "CPasswordCipher.h"
#include "CSecureWipe.h"
#include "CUserKey.h"

bool CPopAccounts::SetPassword(const std::string& plain, std::string* error) {
    std::string protectedBytes;
    std::string reason;
    if (!CPasswordCipher::Protect(plain, protectedBytes, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    m_strPassword = std::move(protectedBytes);
    return true;
}

std::string CPopAccounts::GetPassword() const {
    if (m_strPassword.empty())
        return {};
    std::string plain;
    if (CPasswordCipher::Unprotect(m_strPassword, plain))
        return plain;
    // A protected field that no longer opens gives no password at all: the
    // login then fails visibly instead of sending the decoded garbage.
    if (CPasswordCipher::HasProtectedShape(m_strPassword))
        return {};
    return CPasswordCipher::DecodeOlderForm(m_strPassword);
}

bool CPopAccounts::ReadPassword(std::string& plain, std::string& error) const {
    plain.clear();
    if (m_strPassword.empty())
        return true;
    if (CPasswordCipher::Unprotect(m_strPassword, plain))
        return true;
    if (!CPasswordCipher::HasProtectedShape(m_strPassword)) {
        plain = CPasswordCipher::DecodeOlderForm(m_strPassword);
        return true;
    }
    std::string key;
    if (!CUserKey::Get(key, error))
        error = "the key file " + CUserKey::KeyPath() + " cannot be used: " + error;
    else
        error = "it was protected with another key than " + CUserKey::KeyPath();
    CSecureWipe::Wipe(key);
    return false;
}

bool CPopAccounts::PasswordInOlderForm() const {
    if (m_strPassword.empty())
        return false;
    std::string plain;
    const bool current = CPasswordCipher::Unprotect(m_strPassword, plain);
    CSecureWipe::Wipe(plain);
    return !current && !CPasswordCipher::HasProtectedShape(m_strPassword);
}

void CPopAccounts::CVersion::Renew() {
    // One thread works on the records; the counter is atomic all the same,
    // so that accounts made elsewhere (a test, a dry run) never share one.
    static std::atomic<std::uint64_t> s_nLast{0};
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
            SetPassword(plain);
        }
        CSecureWipe::Wipe(plain);
    }
    return ok;
}
