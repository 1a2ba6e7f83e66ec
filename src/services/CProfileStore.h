#pragma once

#include <cstdint>
#include <string>

// The per-user profile: integer and string values by section and value name.
//
// A read returns the default when the value is missing, of the other kind, or
// the store cannot be read. A write returns false when it did not take; callers
// that follow the settings rules ignore that.
class CProfileStore {
public:
    virtual ~CProfileStore() = default;

    virtual std::int32_t GetInt(const std::string& section, const std::string& name,
                                std::int32_t defaultValue) const = 0;
    virtual std::string GetString(const std::string& section, const std::string& name,
                                  const std::string& defaultValue) const = 0;
    virtual bool WriteInt(const std::string& section, const std::string& name,
                          std::int32_t value) = 0;
    virtual bool WriteString(const std::string& section, const std::string& name,
                             const std::string& value) = 0;
    // Writes everything out (QSettings::sync); the in-memory store does nothing.
    virtual void Flush() {}
};
