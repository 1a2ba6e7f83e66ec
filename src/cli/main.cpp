// tarnwick-cli: the command-line companion of Tarnwick.
#include <QCoreApplication>

#include "CCliApp.h"
#include "records/CSafeFile.h"

int main(int argc, char* argv[]) {
    CSafeFile::IgnoreFileSizeSignal();
    // QtCore serves only the profile store and the lock; no event loop runs.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Osterlund");
    QCoreApplication::setApplicationName("Tarnwick");
    CCliApp cli;
    return cli.Run(std::vector<std::string>(argv + 1, argv + argc));
}
