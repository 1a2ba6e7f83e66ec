#pragma once

#include <QString>
#include <memory>

#include "services/CProfileStore.h"

class QSettings;

// The profile on QSettings: organisation "Osterlund", application "Tarnwick",
// native format, so ~/.config/Osterlund/Tarnwick.conf. A section is a group,
// a value name a key within it.
//
// Strings are stored as UTF-8 text. An integer is read from a number or from
// text that is a whole decimal number; anything else (other text, a list, a
// number beyond 32 bits) reads as the default, as does a missing value.
class CQtProfileStore : public CProfileStore {
public:
    CQtProfileStore();
    // A store on the given INI file instead (tests, other profiles).
    explicit CQtProfileStore(const QString& iniFile);
    ~CQtProfileStore() override;

    std::int32_t GetInt(const std::string& section, const std::string& name,
                        std::int32_t defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& section, const std::string& name,
                     const std::string& value) override;
    void Flush() override;

    // The file behind the store.
    QString FileName() const;

private:
    std::unique_ptr<QSettings> m_pSettings;
};
