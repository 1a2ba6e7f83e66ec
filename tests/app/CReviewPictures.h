#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdio>

// For the programs that take review pictures (scripts/screenshot.sh): lets
// the windows lay themselves out and paint, then saves one widget as a PNG
// and says so on standard output.
inline void SettleWindows() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(30);
    }
}

inline bool SavePicture(QWidget* widget, const QString& path) {
    SettleWindows();
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}
