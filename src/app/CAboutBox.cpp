/*
 * Composes the about text, with the versions of the libraries in use, and shows it in a modal
 * message box.
 */
#include "CAboutBox.h"

#include <QMessageBox>
#include <QtGlobal>

#include <openssl/crypto.h>

#include "CSystemTray.h"
#include "guikit/CCommandIds.h"
#include "text/CReadableText.h"

QString CAboutBox::Text() {
    // qVersion() and OpenSSL_version() report the libraries loaded at run time, not the headers
    // compiled against.
    return QString("Tarnwick %1\nAnti-Spam & Email Notification\n\nHome: %2\n%3\n\n"
                   "Running on Qt %4, %5 and GMime %6.")
        .arg(TARNWICK_VERSION, kHome, kLicence, qVersion(),
             QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)),
             QString::fromStdString(CReadableText::GMimeVersion()));
}

void CAboutBox::Show(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, "About Tarnwick", Text(), QMessageBox::Ok, parent);
    box.setObjectName("aboutBox");
    // Keeps the line breaks; Qt's default would guess between plain and rich text.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setIconPixmap(CSystemTray::Image(TrayImage::Idle).pixmap(48, 48));
    // Blocks until closed, so the box can live on the stack.
    box.exec();
}
