#pragma once

#include <cstddef>
#include <string>

// Wipes secrets (plain passwords, key bytes, the PASS command line) before
// their memory is given back, in a way the compiler may not leave out.
class CSecureWipe {
public:
    static void Wipe(void* data, std::size_t size);
    // Every byte of the text, which is left empty.
    static void Wipe(std::string& text);
};
