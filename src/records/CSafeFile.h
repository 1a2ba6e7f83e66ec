#pragma once

#include <string>

// Whole-file reads and crash-safe whole-file writes.
//
// Write puts the bytes into a temporary file in the same folder, flushes it to
// disk and renames it over the target, so a failed or interrupted save leaves
// the previous file whole. Both return false on failure with a one-line reason
// (the system's error text) in `error`.
class CSafeFile {
public:
    static bool Write(const std::string& path, const std::string& bytes, std::string& error);
    static bool Read(const std::string& path, std::string& bytes, std::string& error);
    static bool Exists(const std::string& path);
    // Moves a damaged file aside as path + ".damaged", replacing an older one.
    static bool MoveAside(const std::string& path, std::string& error);
};
