/*
 * Calls IgnoreFileSizeSignal before the application runs and returns its status.
 */
#include "CTarnwickApp.h"
#include "records/CSafeFile.h"

int main(int argc, char* argv[]) {
    CSafeFile::IgnoreFileSizeSignal();
    return CTarnwickApp::Run(argc, argv);
}
