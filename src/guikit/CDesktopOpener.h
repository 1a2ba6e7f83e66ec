#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

// Opens a file or a web address in the desktop's program for it, through
// xdg-open, and says when nothing could open it.
//
// QDesktopServices::openUrl reports success as soon as xdg-open has started,
// so a desktop without a browser or an editor fails in silence. Here
// xdg-open's own exit status decides: 0 is success; 3 (no program for the
// file) or 4 (the program failed), any other failure and an xdg-open that
// cannot be started call `failed`, on the event loop, while `context` is
// alive. xdg-open may wait for the program it started (it does on desktops
// it does not know): that is success, and nothing is called.
class CDesktopOpener {
public:
    static void Open(const QUrl& url, QObject* context, std::function<void()> failed);
};
