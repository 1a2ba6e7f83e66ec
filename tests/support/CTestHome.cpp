/*
 * Builds the temporary home and redirects the environment in the constructor, then removes the
 * tree in the destructor unless TARNWICK_KEEP_TEST_HOME is set, even to an empty value.
 */
#include "CTestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

CTestHome::CTestHome() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnwick-test-XXXXXX";
    // Throws before the environment is touched.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    m_strRoot = pattern;
    for (const std::string& dir : {Home(), ConfigHome(), DataHome(), RuntimeDir()})
        ::mkdir(dir.c_str(), 0700);
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
}

CTestHome::~CTestHome() {
    if (!std::getenv("TARNWICK_KEEP_TEST_HOME"))
        RemoveTree(m_strRoot);
}

void CTestHome::RemoveTree(const std::string& path) {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
