#pragma once

#include <QString>
#include <QStringList>

#include "records/CMessageSink.h"

class QWidget;

// Every message box of the program: the title "Tarnwick", one OK button, the
// given icon and the text shown as plain text (server and file texts must
// never be read as markup).
//
// Tests call Record() first: boxes are then only recorded (one line each,
// "[Icon] text") and nothing waits for a click.
class CMessageBox {
public:
    static void Show(QWidget* parent, const QString& text, CMessageSink::Icon icon);
    // A question with Yes and No (the default); true for Yes. Recorded as
    // "[Question] text" and answered with SetAnswer's value while recording.
    static bool Ask(QWidget* parent, const QString& text);
    static void SetAnswer(bool yes) { s_bAnswer = yes; }

    static void Record(QStringList* sink) { s_pRecorded = sink; }
    static QStringList* Recorded() { return s_pRecorded; }

private:
    static inline QStringList* s_pRecorded = nullptr;
    static inline bool s_bAnswer = false;
};
