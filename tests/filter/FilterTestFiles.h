#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CTestFiles.h"

// File helpers shared by the filter tests: a fresh data folder inside the
// test's temporary home, and the fixtures of tests/data.
namespace filtertest {

inline std::string FreshDataFolder() {
    const char* base = std::getenv("XDG_DATA_HOME");
    std::string pattern = std::string(base ? base : "/tmp") + "/filter-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp failed";
    return pattern + "/";
}

inline std::string Fixture(const std::string& name) {
    return CTestFiles::Read(TARNWICK_TEST_DATA + name);
}

} // namespace filtertest
