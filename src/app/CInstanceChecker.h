#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One Tarnwick per user. The first instance holds a lock file in the user's
// runtime folder for its whole run and, once its main window exists, listens
// on a local socket; a second start finds the lock taken, asks the first over
// the socket to bring its window back (a window hidden in the tray stays
// hidden) and exits.
//
// tarnwick-cli takes the same lock while it changes files; it does not listen.
class CInstanceChecker : public QObject {
    Q_OBJECT
public:
    enum class Result { First, Activated, Busy };

    explicit CInstanceChecker(QObject* parent = nullptr);
    ~CInstanceChecker() override;

    // Takes the lock, or activates the running instance. A lock held by a
    // program that does not answer (tarnwick-cli, or an instance still starting
    // up) is waited for up to waitMs; Busy when it is still held then.
    Result Start(int waitMs);
    bool FindRunningInstance() const;
    // Asks the running instance to show itself; false when nobody answered.
    static bool ActivateRunningInstance();
    // Starts answering later starts. Does nothing without the lock.
    bool PublishMainWindow();
    bool IsPublished() const { return m_pServer && m_pServer->isListening(); }
    // The file name of the program that holds the lock ("tarnwick",
    // "tarnwick-cli"), "" when nobody holds it or it cannot be told.
    QString HolderProgram() const;

signals:
    // A later start asked for the main window.
    void ActivateRequested();

private:
    std::unique_ptr<QLockFile> m_pLock;
    std::unique_ptr<QLocalServer> m_pServer;
    bool m_bLocked = false;
};
