/*
 * F1, or a direct call, leads through Open and Url to CopiedManual, so every request compares the
 * cached copy with the built-in page before using it. The path then becomes a file URL with the
 * section as its fragment. An empty path means failure and passes up as an empty URL, which Open
 * reports at once. A missing viewer is only known later, through the callback given to
 * CDesktopOpener.
 */
#include "CHelpManual.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>
#include <QWidget>

#include <functional>

#include "CDesktopOpener.h"
#include "CMessageBox.h"

namespace {
constexpr const char* kResource = ":/manual/tarnwick-manual.html";

QString CopiedManual() {
    QFile source(kResource);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = source.readAll();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path = folder + "/tarnwick-manual.html";
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return path;
    existing.close();
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // the earlier copy whole.
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
        return {};
    return path;
}
} // namespace

QUrl CHelpManual::Url(const QString& section) {
    const QString path = CopiedManual();
    if (path.isEmpty())
        return {};
    QUrl url = QUrl::fromLocalFile(path);
    // "filters" gives a URL ending in #filters, an empty section one ending in #contents.
    url.setFragment(section.isEmpty() ? QString(kContents) : section);
    return url;
}

bool CHelpManual::Open(const QString& section, QWidget* parent) {
    const QUrl url = Url(section);
    if (url.isEmpty()) {
        CMessageBox::Show(parent, "The user manual cannot be opened.", CMessageSink::Icon::Warning);
        return false;
    }
    const QString path = url.toLocalFile();
    // The callback may run after the window is gone; the pointer is then null and the warning
    // appears without a parent.
    QPointer<QWidget> owner(parent);
    CDesktopOpener::Open(url, qApp, [owner, path] {
        CMessageBox::Show(owner,
                          QString("The user manual cannot be opened.\nNo program for web "
                                  "pages was found to show %1; open that file in a web "
                                  "browser instead.")
                              .arg(path),
                          CMessageSink::Icon::Warning);
    });
    return true;
}

void CHelpManual::BindF1(QWidget* widget, const std::function<QString()>& section) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), widget);
    // The default context would catch F1 in the whole window, so two widgets bound in one window
    // would make the key ambiguous.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, widget,
                     [widget, section] { Open(section(), widget); });
}
