#include "CQtProfileStore.h"

#include <QSettings>
#include <limits>

namespace {

QString KeyOf(const std::string& section, const std::string& name) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(name);
}

bool FitsInt32(qlonglong n) {
    return n >= std::numeric_limits<std::int32_t>::min() &&
           n <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

CQtProfileStore::CQtProfileStore()
    : m_pSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              QStringLiteral("Osterlund"),
                                              QStringLiteral("Tarnwick"))) {}

CQtProfileStore::CQtProfileStore(const QString& iniFile)
    : m_pSettings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

CQtProfileStore::~CQtProfileStore() = default;

std::int32_t CQtProfileStore::GetInt(const std::string& section, const std::string& name,
                                     std::int32_t defaultValue) const {
    const QVariant value = m_pSettings->value(KeyOf(section, name));
    bool ok = false;
    qlonglong number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toLongLong(&ok);
        break;
    case QMetaType::QString:
        // What the file holds comes back as text; only a whole number counts.
        number = value.toString().trimmed().toLongLong(&ok, 10);
        break;
    default:
        break;
    }
    return ok && FitsInt32(number) ? static_cast<std::int32_t>(number) : defaultValue;
}

std::string CQtProfileStore::GetString(const std::string& section, const std::string& name,
                                       const std::string& defaultValue) const {
    const QVariant value = m_pSettings->value(KeyOf(section, name));
    if (value.typeId() != QMetaType::QString)
        return defaultValue;
    return value.toString().toUtf8().toStdString();
}

bool CQtProfileStore::WriteInt(const std::string& section, const std::string& name,
                               std::int32_t value) {
    if (!m_pSettings->isWritable())
        return false;
    m_pSettings->setValue(KeyOf(section, name), value);
    return true;
}

bool CQtProfileStore::WriteString(const std::string& section, const std::string& name,
                                  const std::string& value) {
    if (!m_pSettings->isWritable())
        return false;
    m_pSettings->setValue(KeyOf(section, name), QString::fromUtf8(value));
    return true;
}

void CQtProfileStore::Flush() {
    m_pSettings->sync();
}

QString CQtProfileStore::FileName() const {
    return m_pSettings->fileName();
}
