/*
 * Overwrites secrets in memory with OPENSSL_cleanse and clears the process's dumpable flag.
 */
#include "CSecureWipe.h"

#include <openssl/crypto.h>
#include <sys/prctl.h>

void CSecureWipe::Wipe(void* data, std::size_t size) {
    if (size > 0)
        OPENSSL_cleanse(data, size);
}

void CSecureWipe::Wipe(std::string& text) {
    // Wiped before clear(), while size() still covers the bytes.
    Wipe(text.data(), text.size());
    text.clear();
}

bool CSecureWipe::KeepOutOfCoreDumps() {
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
