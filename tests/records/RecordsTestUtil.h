#pragma once

#include <cstdlib>
#include <string>

#include "HexBytes.h"
#include "records/CSafeFile.h"

// A length-prefixed short string as hex (below 255 bytes).
inline std::string HexString(const std::string& text) {
    return Hex(std::string(1, static_cast<char>(text.size())) + text);
}

inline std::string TempDataPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "/tmp") + "/TarnwickData";
}
