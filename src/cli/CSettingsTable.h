#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSettings;

// The settings by section and value name, as the profile stores them, mapped
// onto the members of CSettings, with the values each one accepts (the ranges
// the option editors allow). The minimum and maximum sizes appear as their
// stored HI and LO halves.
class CSettingsTable {
public:
    enum class Kind { Integer, Text };

    struct CEntry {
        const char* m_pszSection;
        const char* m_pszName;
        Kind m_kind;
        std::int32_t CSettings::*m_pnValue = nullptr;  // Integer members
        std::string CSettings::*m_pstrValue = nullptr; // Text members
        std::uint32_t CSettings::*m_pdwSize = nullptr; // HI / LO halves of a size
        bool m_bHigh = false;
        std::int32_t m_nLower = 0;
        std::int32_t m_nUpper = 1;
        bool m_bReadOnly = false;
    };

    static const std::vector<CEntry>& Entries();
    // Section and value name compared without regard to case; null when unknown.
    static const CEntry* Find(const std::string& section, const std::string& name);

    static std::string Get(const CEntry& entry, const CSettings& settings);
    // False with a one-line reason when the text is not a value the entry
    // accepts; the settings are then unchanged.
    static bool Set(const CEntry& entry, CSettings& settings, const std::string& text,
                    std::string& error);
};
