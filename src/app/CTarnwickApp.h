#pragma once

// The program's start: one instance per user, the profile store, the main
// window and its start-up steps in order, the desktop session's end, and the
// event loop. Returns the process's exit status.
class CTarnwickApp {
public:
    static int Run(int argc, char* argv[]);
    // How long a second start waits for a lock holder that does not answer
    // (tarnwick-cli changing files, or an instance still starting up).
    static constexpr int kLockWaitMs = 10000;
};
