#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

// Where the per-user single-instance objects live: the lock that the tray
// program holds for its whole run (and tarnwick-cli while it changes files),
// and the local socket on which a running Tarnwick is asked to show itself.
// Both are in XDG_RUNTIME_DIR, private to the user.
namespace InstancePaths {

inline QString RuntimeFolder() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath() + QString("/tarnwick-%1").arg(::getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

inline QString LockFile() {
    return RuntimeFolder() + "/tarnwick.lock";
}
inline QString ServerName() {
    return RuntimeFolder() + "/tarnwick.socket";
}

} // namespace InstancePaths
