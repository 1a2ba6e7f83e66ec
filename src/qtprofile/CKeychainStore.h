#pragma once

#include "records/CSecretStore.h"

// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC) through
// QtKeychain, for the tray program and tarnwick-cli alike.
//
// Entries belong to the service "Tarnwick", one per mailbox, keyed by the
// mailbox's entry id. A call waits for the service's answer in a local event
// loop, at most kTimeoutMs. Whether a service answers is asked once, on the
// session bus (running or activatable org.freedesktop.secrets), and kept for
// the run; a read the service answered (found or not) answers it too, so it
// is not asked then. A write that fails leaves the mailbox's secrets with the
// key file, and no further write is tried in that run.
class CKeychainStore : public CSecretStore {
public:
    static constexpr const char* kService = "Tarnwick";
    static constexpr int kTimeoutMs = 20000;
    // The one notice a user gets when no service answers.
    static constexpr const char* kFallbackNotice =
        "No Secret Service (GNOME Keyring, KWallet, KeePassXC) answers on this desktop: "
        "Tarnwick keeps mailbox passwords and sign-in tokens in its own encrypted file, whose "
        "key is ~/.config/Osterlund/Tarnwick.key";

    bool IsAvailable() override;
    bool Read(const std::string& key, std::string& value, bool& found, std::string& error) override;
    bool Write(const std::string& key, const std::string& value, std::string& error) override;
    bool Remove(const std::string& key, std::string& error) override;

private:
    int m_nAvailable = -1; // not yet asked
};
