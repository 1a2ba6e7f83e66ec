/*
 * Derives the config and data folders from the environment, falling back to a fixed subfolder of
 * the home folder.
 */
#include "CUserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string FromEnvironment(const char* name, const char* underHome) {
    const char* value = std::getenv(name);
    // An empty value fails this test too, since its first character is the terminating zero.
    if (value && *value == '/')
        return value;
    const std::string home = CUserFolders::Home();
    return home.empty() ? std::string() : home + underHome;
}

} // namespace

std::string CUserFolders::Home() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // The password database answers when HOME is unset or empty.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

std::string CUserFolders::ConfigHome() {
    return FromEnvironment("XDG_CONFIG_HOME", "/.config");
}

std::string CUserFolders::DataHome() {
    return FromEnvironment("XDG_DATA_HOME", "/.local/share");
}
