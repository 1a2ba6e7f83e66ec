#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A whole file read into private anonymous memory, for parsers that walk it
// once from front to back. The front a parser has finished with can be handed
// back to the system, so that turning a large file into records never holds
// the whole file and all the records at the same time.
class CFileBuffer {
public:
    CFileBuffer() = default;
    ~CFileBuffer();
    CFileBuffer(const CFileBuffer&) = delete;
    CFileBuffer& operator=(const CFileBuffer&) = delete;

    // Reads the file; false with the system's error text.
    bool Read(const std::string& path, std::string& error);
    std::string_view View() const { return {m_pData, m_nSize}; }
    // Gives back the whole pages before `offset`. Bytes there must not be
    // looked at again (they read as zeros afterwards).
    void ReleaseBefore(std::size_t offset);

private:
    void Free();

    char* m_pData = nullptr;
    std::size_t m_nSize = 0;     // bytes of the file
    std::size_t m_nMapped = 0;   // bytes mapped (at least one page)
    std::size_t m_nReleased = 0; // bytes already given back
};
