/*
 * Seals and opens short secrets with AES-256-GCM through OpenSSL's EVP calls. Protect fetches the
 * key into a CKeyHold, then Seal lays out version tag, nonce, ciphertext and authentication tag in
 * one string; Unprotect checks the shape before Open takes the same pieces apart. Version tag and
 * context are fed in as associated data, in the same order on both sides. Results are handed out
 * only once the last cipher step has succeeded.
 */
#include "CPasswordCipher.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "CSecureWipe.h"
#include "CUserKey.h"

namespace {

constexpr char kVersionTag[] = "TWP1";
// Leaves out the terminating zero: the array has 5 bytes, the stored tag 4.
constexpr std::size_t kTagSize = sizeof kVersionTag - 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kAuthSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// Holds the key for one operation and wipes it after.
class CKeyHold {
public:
    // m_strKey and m_strError are declared before m_bOk, so they already exist when Get fills
    // them; the order of the members must stay so.
    CKeyHold() : m_bOk(CUserKey::Get(m_strKey, m_strError)) {}
    ~CKeyHold() { CSecureWipe::Wipe(m_strKey); }
    CKeyHold(const CKeyHold&) = delete;
    CKeyHold& operator=(const CKeyHold&) = delete;
    bool Ok() const { return m_bOk; }
    const unsigned char* Key() const { return Bytes(m_strKey); }
    const std::string& Error() const { return m_strError; }

private:
    std::string m_strKey;
    std::string m_strError;
    bool m_bOk;
};

// `context` is authenticated with the version tag: bytes sealed for one use
// do not open for another (and not in a reader that knows no context).
bool Seal(const unsigned char* key, const std::string& plain, std::string& out,
          const std::string& context) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // A 10-byte password gives 4 + 12 + 10 + 16 = 42 bytes; GCM adds no padding.
    std::string sealed(kTagSize + kNonceSize + plain.size() + kAuthSize, '\0');
    sealed.replace(0, kTagSize, kVersionTag, kTagSize);
    // Both pointers lead into the buffer of `sealed`, which must not be resized until the last EVP
    // call is done.
    unsigned char* nonce = Bytes(sealed) + kTagSize;
    unsigned char* body = nonce + kNonceSize;
    int length = 0;
    int final = 0;
    // The order matters: nonce length before key and nonce, associated data (null output) before
    // the text, and the authentication tag only after the final call.
    const bool ok =
        ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, Bytes(sealed), kTagSize) == 1 &&
        (context.empty() || EVP_EncryptUpdate(ctx.get(), nullptr, &length, Bytes(context),
                                              static_cast<int>(context.size())) == 1) &&
        EVP_EncryptUpdate(ctx.get(), body, &length, Bytes(plain), static_cast<int>(plain.size())) ==
            1 &&
        EVP_EncryptFinal_ex(ctx.get(), body + length, &final) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kAuthSize, body + plain.size()) == 1;
    if (ok)
        out = std::move(sealed);
    return ok;
}

// Needs a field that passed HasProtectedShape: the size subtraction is unsigned and would wrap
// round below 32 bytes.
bool Open(const unsigned char* key, const std::string& stored, std::string& plain,
          const std::string& context) {
    const std::size_t textSize = stored.size() - kTagSize - kNonceSize - kAuthSize;
    const unsigned char* nonce = Bytes(stored) + kTagSize;
    const unsigned char* body = nonce + kNonceSize;
    std::string text(textSize, '\0');
    std::string tag(stored, stored.size() - kAuthSize);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int final = 0;
    // The decrypted bytes are unproven until the final call has compared the tag, so `plain` gets
    // them only after that; on failure they are wiped.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, Bytes(stored), kTagSize) == 1 &&
        (context.empty() || EVP_DecryptUpdate(ctx.get(), nullptr, &length, Bytes(context),
                                              static_cast<int>(context.size())) == 1) &&
        EVP_DecryptUpdate(ctx.get(), Bytes(text), &length, body, static_cast<int>(textSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kAuthSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), Bytes(text) + length, &final) == 1;
    if (ok)
        plain = std::move(text);
    else
        CSecureWipe::Wipe(text);
    return ok;
}

} // namespace

bool CPasswordCipher::Protect(const std::string& plain, std::string& out, std::string& error,
                              const std::string& context) {
    CKeyHold key;
    if (!key.Ok()) {
        error = key.Error();
        return false;
    }
    if (!Seal(key.Key(), plain, out, context)) {
        error = "the password could not be protected";
        return false;
    }
    return true;
}

bool CPasswordCipher::HasProtectedShape(const std::string& stored) {
    // The smallest field is 4 + 12 + 16 = 32 bytes, which is an empty password.
    return stored.size() >= kTagSize + kNonceSize + kAuthSize &&
           stored.compare(0, kTagSize, kVersionTag) == 0;
}

bool CPasswordCipher::Unprotect(const std::string& stored, std::string& plain,
                                const std::string& context) {
    // Guards the size arithmetic in Open, and spares fetching the key for a field that cannot be
    // opened.
    if (!HasProtectedShape(stored))
        return false;
    CKeyHold key;
    return key.Ok() && Open(key.Key(), stored, plain, context);
}

std::string CPasswordCipher::DecodeOlderForm(const std::string& stored) {
    std::string plain(stored);
    for (char& c : plain)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kOlderFormKey);
    return plain;
}

std::string CPasswordCipher::EncodeOlderForm(const std::string& plain) {
    // Exclusive-or with the same byte undoes itself, 0xE4 back to 0x41, so one routine serves both
    // directions.
    return DecodeOlderForm(plain);
}
