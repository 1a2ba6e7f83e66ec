#include "CTarnwickApp.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "CInstanceChecker.h"
#include "CMainFrame.h"
#include "check/CMailWatcher.h"
#include "guikit/CMessageBox.h"
#include "qtprofile/CKeychainStore.h"
#include "qtprofile/CQtProfileStore.h"
#include "services/CClock.h"
#include "services/CNmcliDialer.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP (a desktop that ends without a session manager,
// a terminal closed) close the main window through the event loop, so that
// everything is saved as on Exit.
void CloseOnTermination(CMainFrame& frame) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &frame);
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        frame.Quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int CTarnwickApp::Run(int argc, char* argv[]) {
    // Without a sound device the other media backend crashes; GStreamer
    // fails quietly.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Osterlund");
    QApplication::setApplicationName("Tarnwick");
    QApplication::setApplicationVersion(TARNWICK_VERSION);
    // Lets the desktop match the window to the menu entry and its icon.
    QGuiApplication::setDesktopFileName("org.osterlund.Tarnwick");
    // The program lives in the tray: a hidden main window is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);

    CInstanceChecker checker;
    switch (checker.Start(kLockWaitMs)) {
    case CInstanceChecker::Result::Activated:
        return 0;
    case CInstanceChecker::Result::Busy:
        // Another Tarnwick that is still starting (its tray icon may take a
        // while) shows itself; only a command-line run is worth a word.
        if (!checker.HolderProgram().startsWith("tarnwick-cli"))
            return 0;
        CMessageBox::Show(nullptr,
                          "Tarnwick cannot start while tarnwick-cli is changing its files. "
                          "Please start Tarnwick again when the command has finished.",
                          CMessageSink::Icon::Stop);
        return 1;
    case CInstanceChecker::Result::First:
        break;
    }
    // Mailbox secrets live in the desktop's keyring when there is one.
    CKeychainStore keychain;
    CSecretStore::SetCurrent(&keychain);

    CQtProfileStore profile;
    CNmcliDialer dialer;
    CSystemClock clock;
    CMainFrame frame(profile, dialer, clock);
    if (!frame.Create())
        return 1;
    frame.RestoreLayout();
    frame.ShowAtStartup();

    checker.PublishMainWindow();
    QObject::connect(&checker, &CInstanceChecker::ActivateRequested, &frame, [&frame] {
        // A minimised window comes back; one hidden in the tray stays hidden.
        if (!frame.isVisible())
            return;
        frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
        QWidget* active = QApplication::activeModalWidget();
        QWidget* target = active ? active : &frame;
        target->raise();
        target->activateWindow();
    });
    CloseOnTermination(frame);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frame,
                     [&frame](QSessionManager&) { frame.OnEndSession(); });
    const int status = QApplication::exec();
    // Closing has saved everything; the records need no freeing.
    frame.Watcher().LeaveRecordsAtExit();
    return status;
}
