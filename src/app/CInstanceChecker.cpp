/*
 * Settles at start whether this process is the first, with a lock file for the decision and a
 * local socket for the message. Start tries the lock, then the socket, until one succeeds or the
 * time is up; PublishMainWindow, called after Start has taken the lock, opens the socket that
 * later starts write to. The lock is held for as long as the server listens.
 */
#include "CInstanceChecker.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include "qtprofile/CInstancePaths.h"

namespace {
constexpr int kAnswerMs = 1000;
constexpr int kPollMs = 200;
constexpr char kActivate[] = "activate\n";
} // namespace

CInstanceChecker::CInstanceChecker(QObject* parent)
    : QObject(parent), m_pLock(std::make_unique<QLockFile>(InstancePaths::LockFile())) {
    // A lock is stale only when its process is gone, never by age: the
    // program runs for days.
    m_pLock->setStaleLockTime(0);
}

CInstanceChecker::~CInstanceChecker() {
    // The server closes while the lock is still held: closing removes its socket file, which after
    // the unlock could be the next instance's.
    if (m_pServer)
        m_pServer->close();
    if (m_bLocked)
        m_pLock->unlock();
}

CInstanceChecker::Result CInstanceChecker::Start(int waitMs) {
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (m_pLock->tryLock(0)) {
            m_bLocked = true;
            return Result::First;
        }
        if (ActivateRunningInstance())
            return Result::Activated;
        // Tested after both tries, so a waitMs of 0 still makes each once. The last round can
        // overrun the deadline by about 2200 ms: the 200 ms sleep and two waits of 1000 ms.
        if (deadline.hasExpired())
            return Result::Busy;
        QThread::msleep(kPollMs);
    }
}

bool CInstanceChecker::FindRunningInstance() const {
    if (m_bLocked)
        return false;
    QLocalSocket socket;
    socket.connectToServer(InstancePaths::ServerName());
    return socket.waitForConnected(kAnswerMs);
}

bool CInstanceChecker::ActivateRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(InstancePaths::ServerName());
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(kActivate);
    // Waited for because no event loop need be running yet to send the bytes; true means they were
    // written, not that a window came up.
    const bool written = socket.waitForBytesWritten(kAnswerMs);
    socket.disconnectFromServer();
    return written;
}

QString CInstanceChecker::HolderProgram() const {
    qint64 pid = 0;
    QString host, app;
    if (!m_pLock->getLockInfo(&pid, &host, &app) || pid <= 0)
        return {};
    return QFileInfo(QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

bool CInstanceChecker::PublishMainWindow() {
    if (!m_bLocked || IsPublished())
        return false;
    // We hold the lock, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(InstancePaths::ServerName());
    m_pServer = std::make_unique<QLocalServer>();
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pServer->listen(InstancePaths::ServerName()))
        return false;
    connect(m_pServer.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections. FindRunningInstance connects but
        // sends nothing, so it asks for no window.
        while (QLocalSocket* client = m_pServer->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains("activate"))
                    emit ActivateRequested();
            });
        }
    });
    return true;
}
