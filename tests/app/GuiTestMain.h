#pragma once

#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <QTest>

#include "CTestHome.h"
#include "guikit/CMessageBox.h"

// The offscreen platform has no icon theme; a desktop's platform searches
// XDG_DATA_DIRS/icons with hicolor as the last resort. The tests are given
// that, so that named icons (the build's copy under share/icons) are found
// as on a desktop.
inline void UseDesktopIconTheme() {
    QStringList paths;
    for (const QString& folder :
         qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts))
        paths << folder + "/icons";
    QIcon::setThemeSearchPaths(paths + QIcon::themeSearchPaths());
    QIcon::setThemeName("hicolor");
}

// The application as Tarnwick's main() sets it up (its names; it stays when
// its last window closes), with message boxes recorded in `boxes` instead of
// shown. For every test program's main().
inline void SetUpTestApplication(QStringList& boxes) {
    QApplication::setOrganizationName("Osterlund");
    QApplication::setApplicationName("Tarnwick");
    QApplication::setQuitOnLastWindowClosed(false);
    CMessageBox::Record(&boxes);
}

// main() of a Qt test program: offscreen, inside a fresh temporary home, with
// message boxes recorded instead of shown.
#define TARNWICK_GUI_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv) {                                                              \
        CTestHome home;                                                                            \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        /* xdg-open started by a test must not reach the desktop running the tests. */             \
        for (const char* name :                                                                    \
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",              \
              "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})                          \
            qunsetenv(name);                                                                       \
        qputenv("QT_MEDIA_BACKEND", "gstreamer");                                                  \
        QApplication app(argc, argv);                                                              \
        UseDesktopIconTheme();                                                                     \
        QStringList boxes;                                                                         \
        SetUpTestApplication(boxes);                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
