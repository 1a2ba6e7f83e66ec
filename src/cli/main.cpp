// tarnwick-cli: the command-line companion of Tarnwick.
#include <QCoreApplication>

#include "CCliApp.h"

int main(int argc, char* argv[]) {
    // QtCore serves only the profile store and the lock; no event loop runs.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Osterlund");
    QCoreApplication::setApplicationName("Tarnwick");
    CCliApp cli;
    return cli.Run(std::vector<std::string>(argv + 1, argv + argc));
}
