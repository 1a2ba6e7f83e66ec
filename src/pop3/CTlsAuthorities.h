#pragma once

#include <cstdint>

struct x509_store_st;

// The system's certificate authorities as one store that every connection
// shares while the files it came from are unchanged. Reading the bundle and
// listing the certificate folder take longer than a local handshake, and
// they would otherwise be done again for every connection.
//
// The files are the library's defaults or SSL_CERT_FILE and SSL_CERT_DIR
// (a list of folders separated by colons) as they are at the moment of the
// call. The store is loaded anew when one of those names changes, or when
// the file or a folder is replaced, changed, made or removed (its device,
// inode, size or modification time differ); a certificate changed in place
// inside a folder without the folder changing is the one change not seen.
//
// One thread uses the store at a time (the program has one).
class CTlsAuthorities {
public:
    // The store for a new connection: a reference the caller owns (hand it
    // to SSL_CTX_set1_cert_store, then X509_STORE_free it), or nullptr when
    // the library cannot load the authorities.
    static x509_store_st* Store();
    // How many times a store has been loaded in this process.
    static std::uint64_t Loads();
};
