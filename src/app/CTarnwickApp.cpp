#include "CTarnwickApp.h"

#include <QApplication>
#include <QSessionManager>

#include "CInstanceChecker.h"
#include "CMainFrame.h"
#include "CMessageBox.h"
#include "CQtProfileStore.h"
#include "services/CClock.h"
#include "services/CNmcliDialer.h"

int CTarnwickApp::Run(int argc, char* argv[]) {
    // Without a sound device the other media backend crashes; GStreamer
    // fails quietly.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Osterlund");
    QApplication::setApplicationName("Tarnwick");
    QApplication::setApplicationVersion(TARNWICK_VERSION);
    // The program lives in the tray: a hidden main window is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);

    CInstanceChecker checker;
    switch (checker.Start(kLockWaitMs)) {
    case CInstanceChecker::Result::Activated:
        return 0;
    case CInstanceChecker::Result::Busy:
        CMessageBox::Show(nullptr,
                          "Tarnwick cannot start while tarnwick-cli is changing its files. "
                          "Please start Tarnwick again when the command has finished.",
                          CMessageSink::Icon::Stop);
        return 1;
    case CInstanceChecker::Result::First:
        break;
    }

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
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frame,
                     [&frame](QSessionManager&) { frame.OnEndSession(); });
    return QApplication::exec();
}
