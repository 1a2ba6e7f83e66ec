#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "CProfileStore.h"

// A profile held in memory, for tests and as the model of the store's rules:
// a value keeps the kind it was written with, and a read of the other kind
// yields the default. Writes to values named in FailWrites() do not take.
class CMemoryProfileStore : public CProfileStore {
public:
    using Key = std::pair<std::string, std::string>; // section, value name
    using Value = std::variant<std::int32_t, std::string>;

    std::int32_t GetInt(const std::string& section, const std::string& name,
                        std::int32_t defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& section, const std::string& name,
                     const std::string& value) override;

    bool Has(const std::string& section, const std::string& name) const;
    bool HasSection(const std::string& section) const;
    std::size_t Count() const { return m_mapValues.size(); }
    const std::map<Key, Value>& Values() const { return m_mapValues; }
    void Clear() { m_mapValues.clear(); }

    // Makes every write of this value fail; with an empty name every write to
    // the section, with both empty every write at all.
    void FailWrites(const std::string& section, const std::string& name = "");

private:
    bool WriteFails(const std::string& section, const std::string& name) const;

    std::map<Key, Value> m_mapValues;
    std::set<Key> m_setFailing;
    bool m_bAllFail = false;
};
