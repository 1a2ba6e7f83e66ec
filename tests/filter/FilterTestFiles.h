#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// File helpers shared by the filter tests: a fresh data folder inside the
// test's temporary home, and whole-file reads and writes.
namespace filtertest {

inline std::string FreshDataFolder() {
    const char* base = std::getenv("XDG_DATA_HOME");
    std::string pattern = std::string(base ? base : "/tmp") + "/filter-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp failed";
    return pattern + "/";
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Fixture(const std::string& name) {
    return ReadBytes(TARNWICK_TEST_DATA + name);
}

inline bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

} // namespace filtertest
