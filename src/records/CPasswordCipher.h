#pragma once

#include <string>

// Protects mailbox passwords for the data file with AES-256-GCM under the
// per-user key of CUserKey.
//
// Protected form: the version tag "TWP1", a 12-byte random nonce, the
// ciphertext (as long as the password) and the 16-byte tag; the version tag is
// also authenticated. The older form, still read, is every byte of the
// password combined by exclusive-or with kOlderFormKey.
class CPasswordCipher {
public:
    static constexpr unsigned char kOlderFormKey = 0xA5;

    // The protected bytes of `plain` in `out`. False with a one-line reason
    // when the key cannot be had or the cipher fails; `out` is then untouched.
    //
    // A `context` is authenticated with the version tag, so that bytes
    // protected for one use (e.g. kSecretsContext) never open for another
    // and never as a password in a reader that knows only passwords.
    static bool Protect(const std::string& plain, std::string& out, std::string& error,
                        const std::string& context = {});
    // The plain text of protected bytes; false when they do not authenticate
    // under the user's key and context (or the key cannot be had).
    static bool Unprotect(const std::string& stored, std::string& plain,
                          const std::string& context = {});
    // The context of a mailbox's encoded CMailboxSecrets in the data file.
    static constexpr const char* kSecretsContext = "mailbox secrets";
    // True when the field has the shape of the protected form (its version tag
    // and room for nonce and tag). Such a field is never read as the older
    // form: when it does not authenticate (the key file was lost or replaced)
    // it stays as it is, so the password is not turned into garbage for good.
    static bool HasProtectedShape(const std::string& stored);
    // The plain text of a field in the older form.
    static std::string DecodeOlderForm(const std::string& stored);
    // The older form of a plain text (for reading old files in tests).
    static std::string EncodeOlderForm(const std::string& plain);
};
