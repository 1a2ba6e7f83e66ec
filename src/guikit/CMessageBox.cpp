/*
 * Builds the program's message boxes and either runs them or records them. Show and Ask first look
 * at the shared recording list: when it is set, they append a line to it and return without
 * creating a box. Otherwise they get a box from Make or MakeQuestion and block in exec() until the
 * user closes it.
 */
#include "CMessageBox.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon BoxIcon(CMessageSink::Icon icon) {
    switch (icon) {
    case CMessageSink::Icon::Stop:
        return QMessageBox::Critical;
    case CMessageSink::Icon::Warning:
        return QMessageBox::Warning;
    case CMessageSink::Icon::Question:
        return QMessageBox::Question;
    case CMessageSink::Icon::Information:
        return QMessageBox::Information;
    case CMessageSink::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

std::unique_ptr<QMessageBox> CMessageBox::Make(QWidget* parent, const QString& text,
                                               CMessageSink::Icon icon) {
    auto box =
        std::make_unique<QMessageBox>(BoxIcon(icon), "Tarnwick", text, QMessageBox::Ok, parent);
    // Qt's default format guesses from the text whether it is markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<QMessageBox> CMessageBox::MakeQuestion(QWidget* parent, const QString& text,
                                                       Buttons buttons, bool noByDefault) {
    const bool yesNo = buttons == Buttons::YesNo;
    const QMessageBox::StandardButton yes = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
    const QMessageBox::StandardButton no = yesNo ? QMessageBox::No : QMessageBox::Cancel;
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Question, "Tarnwick", text, yes | no, parent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(noByDefault ? no : yes);
    return box;
}

void CMessageBox::Show(QWidget* parent, const QString& text, CMessageSink::Icon icon) {
    if (s_pRecorded) {
        // Both values go into one arg() call, so a "%1" inside the message itself stays as it is.
        s_pRecorded->append(QString("[%1] %2").arg(QString(CMessageSink::IconName(icon)), text));
        return;
    }
    Make(parent, text, icon)->exec();
}

bool CMessageBox::Ask(QWidget* parent, const QString& text, Buttons buttons, bool noByDefault) {
    if (s_pRecorded) {
        s_pRecorded->append(QString("[Question] %1").arg(text));
        // The empty check must come first, as takeFirst() needs an element. With yes and no
        // queued, three questions get true, false and false.
        return !s_answers.isEmpty() && s_answers.takeFirst();
    }
    const std::unique_ptr<QMessageBox> box = MakeQuestion(parent, text, buttons, noByDefault);
    const int answer = box->exec();
    // Both button pairs are covered here; every other result counts as a refusal.
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}
