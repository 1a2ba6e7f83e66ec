#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "records/CMessageSink.h"

class QMessageBox;
class QWidget;

// Every message box of the program: the title "Tarnwick", one OK button, the
// given icon and the text shown as plain text (server and file texts must
// never be read as markup).
//
// Tests call Record() first: boxes are then only recorded (one line each,
// "[Icon] text") and nothing waits for a click.
class CMessageBox {
public:
    enum class Buttons { YesNo, OkCancel };

    static void Show(QWidget* parent, const QString& text, CMessageSink::Icon icon);
    // A question with the question icon; true for Yes or OK. While recording,
    // the line is "[Question] text" and the answer is the next one queued by
    // Answer() (No when none is queued).
    // With `noByDefault` the No (Cancel) button is the default, for
    // questions where Enter must not do what cannot be undone.
    static bool Ask(QWidget* parent, const QString& text, Buttons buttons,
                    bool noByDefault = false);
    static void Answer(bool yes) { s_answers.append(yes); }

    // The boxes Show and Ask run, for pictures of them.
    static std::unique_ptr<QMessageBox> Make(QWidget* parent, const QString& text,
                                             CMessageSink::Icon icon);
    static std::unique_ptr<QMessageBox> MakeQuestion(QWidget* parent, const QString& text,
                                                     Buttons buttons, bool noByDefault = false);

    static void Record(QStringList* sink) { s_pRecorded = sink; }
    static QStringList* Recorded() { return s_pRecorded; }

private:
    static inline QStringList* s_pRecorded = nullptr;
    static inline QList<bool> s_answers;
};
