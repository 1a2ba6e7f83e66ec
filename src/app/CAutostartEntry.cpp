/*
 * Keeps the desktop's autostart entry in step with the wish to start at login. Agree compares that
 * wish with whether the file exists and calls Set or Remove only when the two differ; Set puts the
 * path quoted by ExecValue into the text it writes. The file is the only state, so each call looks
 * at the disk anew.
 */
#include "CAutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "records/CSafeFile.h"

QString CAutostartEntry::FilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/autostart/tarnwick.desktop";
}

QString CAutostartEntry::ExecValue(const QString& program) {
    // Inside double quotes a desktop file needs `"`, '`', '$' and '\' escaped
    // with a backslash; the value as a whole then escapes its backslashes
    // once more. A field code character '%' is doubled.
    QString quoted;
    for (QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    // Runs after the loop so that the backslashes added there are doubled too: a '$' in the path
    // becomes '\$' and then '\\$', and a single '\' ends up as four.
    quoted.replace("\\", "\\\\");
    return '"' + quoted + '"';
}

bool CAutostartEntry::Set(const QString& program) {
    if (program.isEmpty())
        return Remove();
    const QString path = FilePath();
    // The autostart folder may not exist yet; mkpath also succeeds when it does.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString text = "[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Tarnwick\n"
                         "Comment=Anti-Spam & Email Notification\n"
                         "Exec=" +
                         ExecValue(program) +
                         "\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n";
    std::string error;
    return CSafeFile::Write(path.toStdString(), text.toUtf8().toStdString(), error);
}

bool CAutostartEntry::Remove() {
    const QString path = FilePath();
    if (!QFile::exists(path))
        return true;
    return QFile::remove(path);
}

bool CAutostartEntry::Agree(bool wanted, const QString& program) {
    const bool exists = QFile::exists(FilePath());
    if (wanted == exists)
        return true;
    return wanted ? Set(program) : Remove();
}
