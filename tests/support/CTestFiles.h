#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

// Files as the tests look at them: the whole content read or written in one
// go, and whether a path exists.
class CTestFiles {
public:
    // Every byte of the file; "" when it cannot be read.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the file with `bytes`; false when they could not all be written.
    static bool Write(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return static_cast<bool>(out.flush());
    }
    static bool Exists(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }
};
