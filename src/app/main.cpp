/*
 * Hands the command line to CTarnwickApp::Run, whose return value becomes the exit status.
 */
#include "CTarnwickApp.h"

int main(int argc, char* argv[]) {
    return CTarnwickApp::Run(argc, argv);
}
