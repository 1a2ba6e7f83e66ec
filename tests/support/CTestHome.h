#pragma once

#include <string>

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR (mode 0700)
// at folders inside one new temporary folder, so that no test touches the real
// home folder. The folder is removed when the object goes.
class CTestHome {
public:
    CTestHome();
    ~CTestHome();
    CTestHome(const CTestHome&) = delete;
    CTestHome& operator=(const CTestHome&) = delete;

    const std::string& Root() const { return m_strRoot; }
    std::string Home() const { return m_strRoot + "/home"; }
    std::string ConfigHome() const { return m_strRoot + "/config"; }
    std::string DataHome() const { return m_strRoot + "/data"; }
    std::string RuntimeDir() const { return m_strRoot + "/runtime"; }

    // Removes a folder tree (used for the home and by fixtures).
    static void RemoveTree(const std::string& path);

private:
    std::string m_strRoot;
};
