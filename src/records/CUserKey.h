#pragma once

#include <string>

// The random 256-bit key that protects this user's passwords.
//
// It lives in Osterlund/Tarnwick.key under the per-user config folder
// ($XDG_CONFIG_HOME, else ~/.config), a file of mode 0600 in a folder of mode
// 0700. The first use creates it: the bytes go to a private temporary file
// that is linked into place only if no key exists yet, and the key is then read
// back, so two programs starting at once end up with the same key.
class CUserKey {
public:
    static constexpr std::size_t kKeySize = 32;

    // The key in `key` (kKeySize bytes). False with a one-line reason when it
    // can be neither read nor created, or the file is not a private key file of
    // the right size (such a file is left alone, never replaced).
    static bool Get(std::string& key, std::string& error);
    // Where the key file is (or would be).
    static std::string KeyPath();
    static std::string FolderPath();
};
