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
    // Keeps the process's memory, and with it every password it holds for a
    // moment (typed, decrypted, in the PASS line), out of core dumps: the
    // process is no longer dumpable. Lasts until the process ends or runs
    // another program. False when the system refuses.
    static bool KeepOutOfCoreDumps();
};
