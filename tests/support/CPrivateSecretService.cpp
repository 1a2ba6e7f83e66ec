/*
 * Runs a dbus-daemon and a gnome-keyring-daemon as child processes and points the test process at
 * that bus. StartBus has to come first: it creates the temporary folder, writes the bus
 * configuration and sets the bus address that the keyring daemon and the dbus-send queries
 * inherit. Readiness is found by polling, for the bus by its socket file and for the keyring by
 * its name on the bus. Stop takes things down in reverse: keyring, bus, folder.
 */
#include "CPrivateSecretService.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Starts `words` with `input` on its standard input (nothing when empty) and
// its output thrown away; the child's pid, -1 on failure.
int Spawn(std::vector<std::string> words, const std::string& input) {
    int pipeFd[2] = {-1, -1};
    if (::pipe(pipeFd) != 0)
        return -1;
    // The pointers refer into `words`, which stays alive through the exec; execvp needs the list
    // to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[0], STDIN_FILENO);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[0]);
    // The parent closes both of its pipe ends, so the child reads the input and then end of file;
    // with empty input it gets end of file at once.
    if (!input.empty())
        (void)!::write(pipeFd[1], input.data(), input.size());
    ::close(pipeFd[1]);
    // A program that cannot be executed still yields a pid: its child exits with 127, and the
    // caller notices only when its wait runs out.
    return pid;
}

// Reaps the child and resets the caller's pid to -1, so a second call does nothing.
void End(int& pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Tries 200 times, 50 ms apart: about 10 s plus the time the checks take.
bool WaitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 200; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// When no bus answers, the output lacks "boolean true", so the result is false, as for a name
// without an owner.
bool NameHasOwner(const std::string& name) {
    return CPrivateSecretService::Output("dbus-send --session --print-reply "
                                         "--dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                         "org.freedesktop.DBus.NameHasOwner string:" +
                                         name + " 2>/dev/null")
               .find("boolean true") != std::string::npos;
}

} // namespace

CPrivateSecretService::~CPrivateSecretService() {
    Stop();
}

bool CPrivateSecretService::StartBus(std::string& error) {
    char folder[] = "/tmp/tarnwick-bus-XXXXXX";
    if (!::mkdtemp(folder)) {
        error = "cannot make a folder for the bus";
        return false;
    }
    m_strFolder = folder;
    const std::string socket = m_strFolder + "/bus";
    const std::string config = m_strFolder + "/bus.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << socket
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays the spawned child, so m_nBusPid is the process that End can
    // signal and reap.
    m_nBusPid = Spawn({"dbus-daemon", "--config-file=" + config, "--nofork"}, "");
    struct stat info {};
    if (m_nBusPid < 0 || !WaitFor([&] { return ::stat(socket.c_str(), &info) == 0; })) {
        error = "dbus-daemon did not start";
        return false;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    return true;
}

bool CPrivateSecretService::StartKeyring(std::string& error) {
    // An earlier daemon must be off the bus first, or its name would satisfy the wait below at
    // once.
    StopKeyring();
    m_nKeyringPid = Spawn(
        {"gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground", "--replace"},
        "test keyring password");
    if (m_nKeyringPid < 0 || !WaitFor([] { return NameHasOwner("org.freedesktop.secrets"); })) {
        error = "gnome-keyring-daemon did not come up on the bus";
        return false;
    }
    return true;
}

void CPrivateSecretService::StopKeyring() {
    End(m_nKeyringPid);
    WaitFor([] { return !NameHasOwner("org.freedesktop.secrets"); });
}

void CPrivateSecretService::Stop() {
    StopKeyring();
    End(m_nBusPid);
    if (!m_strFolder.empty()) {
        // With an error code remove_all reports file system errors there instead of throwing,
        // which matters as the destructor comes through here.
        std::error_code ignored;
        std::filesystem::remove_all(m_strFolder, ignored);
    }
    m_strFolder.clear();
}

std::string CPrivateSecretService::Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}
