#pragma once

#include <QString>

class QWidget;

// About Tarnwick: the version, the licence, the project's home and the
// versions of the libraries in use (Qt, OpenSSL and GMime as loaded now, not
// as built against), so that a report of a fault can say what ran.
class CAboutBox {
public:
    static constexpr const char* kHome = "https://tarnwick.invalid/";
    static constexpr const char* kLicence =
        "Licence: all rights reserved by Osterlund. The terms for copying and passing it on are "
        "in the copyright file (/usr/share/doc/tarnwick/copyright in the Debian package).";

    // The box's text, plain.
    static QString Text();
    static void Show(QWidget* parent);
};
