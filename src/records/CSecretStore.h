#pragma once

#include <string>

// Where the secrets of a mailbox are kept outside the data file: the
// desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC), which the
// front ends reach through QtKeychain. The core is given one and only asks.
//
// One entry per mailbox, named by a key the account record keeps (see
// CPopAccounts); its value is the encoded CMailboxSecrets. Every call blocks
// until the store has answered.
class CSecretStore {
public:
    virtual ~CSecretStore() = default;

    // Whether a Secret Service answers at all; false makes every mailbox
    // keep its secrets protected with the key file (CPasswordCipher).
    virtual bool IsAvailable() = 0;
    // The entry in `value`. `found` is false (and the call true) when the
    // store has no such entry; false with a one-line reason when it cannot
    // answer (locked, refused, gone).
    virtual bool Read(const std::string& key, std::string& value, bool& found,
                      std::string& error) = 0;
    // Creates or replaces the entry.
    virtual bool Write(const std::string& key, const std::string& value, std::string& error) = 0;
    // Deletes the entry; true when there was none.
    virtual bool Remove(const std::string& key, std::string& error) = 0;

    // The store of this process (nullptr: none was given, as in the tests
    // of the data file and on a desktop without a Secret Service).
    static CSecretStore* Current() { return s_pCurrent; }
    static void SetCurrent(CSecretStore* store) { s_pCurrent = store; }

private:
    static inline CSecretStore* s_pCurrent = nullptr;
};
