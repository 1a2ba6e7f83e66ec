#pragma once

#include <memory>
#include <string>

class QLockFile;

// The per-user single-instance lock that the tray program holds for its whole
// run. Commands that change files take it for their whole run too, without
// waiting, so that there are never two writers of one file.
//
// The lock never counts as stale while its holder lives: the default stale
// time would let a second process break the lock of a tray program that has
// simply been running for a while.
class CInstanceLock {
public:
    CInstanceLock();
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // The lock file the tray program takes (InstancePaths::LockFile).
    static std::string Path();

    // False with a one-line reason when another process holds the lock or the
    // lock file cannot be made.
    bool TryLock(std::string& error);

private:
    std::unique_ptr<QLockFile> m_pLock;
};
