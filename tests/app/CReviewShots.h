#pragma once

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdio>

// Pictures for scripts/screenshot.sh, taken by the review programs.

// Lets layouts, paints and short timers run before a picture is taken.
inline void Settle() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(30);
    }
}

// The widget as it is drawn, saved as a PNG; says which file it wrote.
inline bool Save(QWidget* widget, const QString& path) {
    Settle();
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}
