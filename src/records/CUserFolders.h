#pragma once

#include <string>

// The per-user base folders, by the XDG rules: an absolute XDG_CONFIG_HOME or
// XDG_DATA_HOME wins (a relative one is ignored), else ~/.config and
// ~/.local/share. "" when there is no home folder at all.
class CUserFolders {
public:
    static std::string Home();
    static std::string ConfigHome();
    static std::string DataHome();
};
