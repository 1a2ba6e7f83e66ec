#include "CQtProfileStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString KeyOf(const std::string& section, const std::string& name) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(name);
}

bool FitsInt32(qlonglong n) {
    return n >= std::numeric_limits<std::int32_t>::min() &&
           n <= std::numeric_limits<std::int32_t>::max();
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Why QSettings could not write `path`: it makes the folder when it is
// missing, writes a new file beside the old one and renames it over it.
// QSettings only says that it failed, so the same steps are tried here.
std::string WhyNotWritten(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    if (!QFileInfo(folder).isDir())
        return ErrorText(ENOTDIR);
    std::string probe = QDir(folder).filePath(QStringLiteral(".Tarnwick.XXXXXX")).toStdString();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return ErrorText(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    if (QFileInfo::exists(path)) {
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        if (file < 0)
            return ErrorText(errno);
        ::close(file);
    }
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && disk.f_bavail == 0)
        return ErrorText(ENOSPC);
    return "the file could not be written";
}

} // namespace

CQtProfileStore::CQtProfileStore() : m_pSettings(MakeSettings()) {}

CQtProfileStore::CQtProfileStore(const QString& iniFile)
    : m_strIniFile(iniFile), m_pSettings(MakeSettings()) {}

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
    Write(section, name, value);
    return true;
}

bool CQtProfileStore::WriteString(const std::string& section, const std::string& name,
                                  const std::string& value) {
    Write(section, name, QString::fromUtf8(value));
    return true;
}

void CQtProfileStore::Write(const std::string& section, const std::string& name,
                            const QVariant& value) {
    const QString key = KeyOf(section, name);
    m_pSettings->setValue(key, value);
    m_waiting.insert(key, value);
}

bool CQtProfileStore::WriteOut(std::string& file, std::string& cause) {
    if (m_bRenew) {
        auto fresh = MakeSettings();
        for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
            fresh->setValue(it.key(), it.value());
        m_pSettings = std::move(fresh);
        m_bRenew = false;
    }
    m_pSettings->sync();
    // A file that cannot be read also reads as an access error; it counts
    // only when there is something to write. A file QSettings could not
    // parse keeps that error, so a later failure to write is asked for.
    const QSettings::Status status = m_pSettings->status();
    const bool failed = status == QSettings::AccessError ||
                        (status == QSettings::FormatError && !m_pSettings->isWritable());
    if (m_waiting.isEmpty() || !failed) {
        m_waiting.clear();
        return true;
    }
    m_bRenew = true;
    file = FileName().toStdString();
    cause = WhyNotWritten(FileName());
    return false;
}

std::unique_ptr<QSettings> CQtProfileStore::MakeSettings() const {
    if (!m_strIniFile.isEmpty())
        return std::make_unique<QSettings>(m_strIniFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Osterlund"), QStringLiteral("Tarnwick"));
}

QString CQtProfileStore::FileName() const {
    return m_pSettings->fileName();
}
