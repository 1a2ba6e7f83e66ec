/*
 * Shows a yes/no question or a confirmation and hands the answer and the state of its check box
 * back to the caller. Ask and Confirm are the entry points: they look at the static answer queue
 * first and open a modal dialog only while no answer has ever been queued. Queue, flag and record
 * of texts are shared by both, so answers are used up in call order, whichever of the two takes
 * them.
 */
#include "CSenderPromptDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CSenderPromptDlg::CSenderPromptDlg(Kind kind, const QString& text, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    setObjectName(kind == Kind::Question ? "senderQuestion" : "senderConfirmation");
    setWindowTitle("Tarnwick");
    auto* label = new QLabel(text, this);
    label->setObjectName("promptText");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(300);
    m_pCheck = new QCheckBox(kind == Kind::Question ? "Don't ask this question again"
                                                    : "Don't show this confirmation anymore",
                             this);
    m_pCheck->setObjectName("promptCheck");

    auto* buttons = new QDialogButtonBox(this);
    // Both kinds have a default button that accepts, so Enter means Yes or OK. Escape and closing
    // the window reject, which Ask reports as No.
    if (kind == Kind::Question) {
        buttons->addButton(QDialogButtonBox::Yes)->setDefault(true);
        buttons->addButton(QDialogButtonBox::No);
    } else {
        buttons->addButton(QDialogButtonBox::Ok)->setDefault(true);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // The question carries the program's own picture, the confirmation the
    // desktop's information sign.
    QIcon picture = parent ? parent->window()->windowIcon() : QApplication::windowIcon();
    // A question whose window has no icon would show a blank picture, so it falls back to the
    // desktop's question sign.
    if (kind == Kind::Confirmation || picture.isNull())
        picture = style()->standardIcon(kind == Kind::Question ? QStyle::SP_MessageBoxQuestion
                                                               : QStyle::SP_MessageBoxInformation);
    icon->setPixmap(picture.pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pCheck);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CSenderPromptDlg::Ticked() const {
    return m_pCheck->isChecked();
}

void CSenderPromptDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The desktop has one bell: the question and the confirmation both ring it.
    QApplication::beep();
}

bool CSenderPromptDlg::Ask(QWidget* parent, const QString& text, bool& ticked) {
    // The flag stays set after the first QueueAnswer, so a drained queue does not open a dialog
    // that waits for a user. With the single answer {true, false} queued, the first Ask returns
    // true; the second records its text as unanswered and returns false, leaving `ticked` as the
    // caller had it.
    if (s_bAnswering && s_arrAnswers.isEmpty()) {
        s_arrShown << "unanswered: " + text;
        return false;
    }
    if (!s_arrAnswers.isEmpty()) {
        s_arrShown << text;
        const CAnswer answer = s_arrAnswers.takeFirst();
        ticked = answer.bTicked;
        return answer.bYes;
    }
    CSenderPromptDlg dialog(Kind::Question, text, parent);
    const bool yes = dialog.exec() == QDialog::Accepted;
    ticked = dialog.Ticked();
    return yes;
}

void CSenderPromptDlg::Confirm(QWidget* parent, const QString& text, bool& ticked) {
    if (s_bAnswering && s_arrAnswers.isEmpty()) {
        s_arrShown << "unanswered: " + text;
        return;
    }
    // A confirmation has no Yes or No, so bYes of the answer taken is dropped.
    if (!s_arrAnswers.isEmpty()) {
        s_arrShown << text;
        ticked = s_arrAnswers.takeFirst().bTicked;
        return;
    }
    CSenderPromptDlg dialog(Kind::Confirmation, text, parent);
    dialog.exec();
    ticked = dialog.Ticked();
}
