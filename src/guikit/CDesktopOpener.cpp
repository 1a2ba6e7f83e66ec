/*
 * Hands a URL to the desktop's xdg-open in a separate process and returns without waiting. Failure
 * is reported later through the callback, from the signals of the process, and success is not
 * reported.
 */
#include "CDesktopOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <memory>

void CDesktopOpener::Open(const QUrl& url, QObject* context, std::function<void()> failed) {
    // The process belongs to the application, not to the window asking: a
    // window that closes must not end the program it started.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram("xdg-open");
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Becomes null when the asking object is destroyed, so the callback cannot run for a window
    // that has gone. A null context silences it too.
    QPointer<QObject> asker(context);
    auto report = std::make_shared<std::function<void()>>([asker, failed = std::move(failed)] {
        if (asker && failed)
            failed();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             (*report)();
                     });
    // A program that fails to start never emits finished, so that case is cleaned up and reported
    // here. Other errors return early, because a crash also arrives through finished and would be
    // reported twice.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         (*report)();
                     });
    process->start();
}
