// tarnwick-cli: the command-line companion of Tarnwick.
#include <QCoreApplication>

#include "CCliApp.h"
#include "qtprofile/CKeychainStore.h"
#include "records/CSafeFile.h"

int main(int argc, char* argv[]) {
    CSafeFile::IgnoreFileSizeSignal();
    // QtCore serves the profile store, the lock and the keyring, whose
    // calls wait in local event loops.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Osterlund");
    QCoreApplication::setApplicationName("Tarnwick");
    CKeychainStore keychain;
    CSecretStore::SetCurrent(&keychain);
    CCliApp cli;
    return cli.Run(std::vector<std::string>(argv + 1, argv + argc));
}
