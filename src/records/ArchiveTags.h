#pragma once

#include <cstdint>

// The tag words of the object archive, shared by its reader and writer.
namespace ArchiveTags {
constexpr std::uint16_t kNewClassTag = 0xFFFF;  // a class header follows
constexpr std::uint16_t kClassTag = 0x8000;     // plus the number of a known class
constexpr std::uint16_t kBigObjectTag = 0x7FFF; // a 32-bit tag follows
constexpr std::uint32_t kBigClassTag = 0x80000000;
constexpr std::uint16_t kSchema = 1;
} // namespace ArchiveTags
