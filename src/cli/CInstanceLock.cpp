/*
 * Takes the lock without waiting and turns a refusal into one line of text for the caller.
 */
#include "CInstanceLock.h"

#include <QLockFile>
#include <QString>

#include "qtprofile/CInstancePaths.h"

// Defined here because destroying the unique_ptr needs the complete QLockFile type, which the
// header only declares.
CInstanceLock::CInstanceLock() = default;
CInstanceLock::~CInstanceLock() = default;

std::string CInstanceLock::Path() {
    return InstancePaths::LockFile().toStdString();
}

bool CInstanceLock::TryLock(std::string& error) {
    const std::string path = Path();
    m_pLock = std::make_unique<QLockFile>(QString::fromStdString(path));
    m_pLock->setStaleLockTime(0);
    if (m_pLock->tryLock(0))
        return true;
    if (m_pLock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        m_pLock->getLockInfo(&pid, &host, &app);
        error = "Tarnwick is running (" + app.toStdString() + ", process " + std::to_string(pid) +
                "); this command changes its files and cannot run now";
    } else {
        error = "cannot create the lock file " + path;
    }
    // A failed attempt drops the lock object, so m_pLock is set only after success.
    m_pLock.reset();
    return false;
}
