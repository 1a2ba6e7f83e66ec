#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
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
//
// A write always takes in memory. When Flush cannot write the file, the
// values written since the last Flush that worked are kept and written by a
// later one; the file is never replaced by one that lost them.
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
    // The file behind the store.
    QString FileName() const;

protected:
    bool WriteOut(std::string& file, std::string& cause) override;

private:
    std::unique_ptr<QSettings> MakeSettings() const;
    void Write(const std::string& section, const std::string& name, const QVariant& value);

    QString m_strIniFile; // empty: the user's native profile
    std::unique_ptr<QSettings> m_pSettings;
    // Written since the last Flush that worked.
    QHash<QString, QVariant> m_waiting;
    // QSettings keeps its first error for good: after a failed Flush the next
    // one starts from a fresh QSettings, given the waiting values again.
    bool m_bRenew = false;
};
