/*
 * Wraps a login try in a window-modal progress window, whose Cancel button is polled by the
 * callback given to the try.
 */
#include "CLoginTryProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "forms/CMailboxSecurity.h"
#include "guikit/CText.h"

CLoginTry::CResult CLoginTryProgress::Run(QWidget* parent, CCertificateTrust& trust,
                                          const CLoginTry::CLogin& login) {
    // Minimum and maximum are both 0, which makes Qt show a busy bar without a percentage.
    QProgressDialog progress(QString("Logging in to %1 (port %2, %3)...")
                                 .arg(Text::FromBytes(login.strServer))
                                 .arg(login.nPort)
                                 .arg(CMailboxSecurity::Name(login.nSecurity)),
                             "Cancel", 0, 0, parent);
    progress.setObjectName("loginTryProgress");
    progress.setWindowTitle("Tarnwick");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.show();
    QCoreApplication::processEvents();
    return CLoginTry::Run(trust, login, [&progress] {
        // Handles events for at most 50 ms a call; the result turns false once Cancel was pressed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !progress.wasCanceled();
    });
}
