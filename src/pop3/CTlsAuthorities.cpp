/*
 * Keeps one process-wide certificate store and rebuilds it only when its sources look different.
 * Each request resolves the file and folder names, stamps them with stat and compares the result
 * with the snapshot saved at the last successful load. A match hands out another reference to the
 * cached store; a mismatch loads a new one first. The cache has no lock.
 */
#include "CTlsAuthorities.h"

#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a look at one file or folder shows; two looks that agree mean no
// change (as far as a stat can tell).
struct CStamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    long ctimeSec = 0;
    long ctimeNsec = 0;

    bool operator==(const CStamp&) const = default;
};

CStamp StampOf(const std::string& path) {
    CStamp stamp;
    struct stat info {};
    // An absent path keeps the default stamp, so two failed looks compare equal and a file that
    // appears later does not.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.present = true;
    stamp.dev = info.st_dev;
    stamp.ino = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtimeSec = info.st_mtim.tv_sec;
    stamp.mtimeNsec = info.st_mtim.tv_nsec;
    // The change time also reveals a rewrite that kept the size and had its modification time set
    // back.
    stamp.ctimeSec = info.st_ctim.tv_sec;
    stamp.ctimeNsec = info.st_ctim.tv_nsec;
    return stamp;
}

// Only an unset variable falls back; one set to an empty value is used as it is.
std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// The names the library's defaults resolve to now, with what each shows.
struct CSources {
    std::string file;
    std::string folders;
    std::vector<CStamp> stamps;

    bool operator==(const CSources&) const = default;
};

CSources CurrentSources() {
    CSources sources;
    sources.file = FromEnvironment(X509_get_default_cert_file_env(), X509_get_default_cert_file());
    sources.folders = FromEnvironment(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
    sources.stamps.push_back(StampOf(sources.file));
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = sources.folders.find(':', start);
        // For "a:b" the first pass takes "a" (0, length 1); the last starts at 2 with colon at
        // npos, and substr clamps the huge count to "b".
        sources.stamps.push_back(StampOf(sources.folders.substr(start, colon - start)));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return sources;
}

struct CLoaded {
    CSources sources;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store{nullptr, X509_STORE_free};
    std::uint64_t loads = 0;
};

CLoaded& Loaded() {
    static CLoaded loaded;
    return loaded;
}

} // namespace

x509_store_st* CTlsAuthorities::Store() {
    CLoaded& loaded = Loaded();
    // Stamped before loading, so a file changed during the load differs at the next call.
    CSources sources = CurrentSources();
    if (!loaded.store || !(sources == loaded.sources)) {
        std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                      X509_STORE_free);
        // A failure leaves the old store and snapshot in place, so the next call tries again.
        if (!store || X509_STORE_set_default_paths(store.get()) != 1)
            return nullptr;
        // This drops only the cache's reference to the old store; holders of their own references
        // keep it alive.
        loaded.store = std::move(store);
        loaded.sources = std::move(sources);
        ++loaded.loads;
    }
    return X509_STORE_up_ref(loaded.store.get()) == 1 ? loaded.store.get() : nullptr;
}

std::uint64_t CTlsAuthorities::Loads() {
    return Loaded().loads;
}
