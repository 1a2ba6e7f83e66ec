/*
 * Shows report text in a window that is hidden and shown again, not destroyed, between reports.
 * ShowReport replaces the text, applies the stay-on-top choice, centres the window and brings it
 * up. The buttons, Escape and the close box all end in Dismiss, so the Dismissed signal follows
 * whichever way the user takes.
 */
#include "CMessageReportDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

CMessageReportDlg::CMessageReportDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("messageReport");
    setWindowTitle("Tarnwick Message Report");
    setModal(false);
    // A window of its own on the task bar, so a report is noticed even while
    // the main window is hidden in the tray.
    setWindowFlag(Qt::Window, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName("reportText");
    m_pText->setReadOnly(true);
    // Long lines scroll sideways, so together with the fixed-width font columns stay aligned.
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setFont(QFont("Monospace"));
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    auto* main = new QPushButton("Main Display", this);
    main->setObjectName("mainDisplayButton");
    connect(ok, &QPushButton::clicked, this, &CMessageReportDlg::Dismiss);
    // The request goes out first, so a directly connected slot runs while this window is still
    // visible.
    connect(main, &QPushButton::clicked, this, [this] {
        emit MainDisplayRequested();
        Dismiss();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(main);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addLayout(buttons);
    resize(480, 300);
}

void CMessageReportDlg::ShowReport(const QString& text, bool topmost) {
    m_pText->setPlainText(text);
    m_pText->verticalScrollBar()->setValue(m_pText->verticalScrollBar()->maximum());
    // A visible window whose setting is unchanged skips this block and does not flicker. Going
    // from false to true while visible, it is hidden, gets the flag and is shown again below.
    if (topmost != m_bTopmost || !isVisible()) {
        m_bTopmost = topmost;
        // Changing the flag re-creates the native window; do it while hidden.
        const bool wasVisible = isVisible();
        if (wasVisible)
            hide();
        setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    }
    Centre();
    show();
    raise();
}

QString CMessageReportDlg::Text() const {
    return m_pText->toPlainText();
}

// Uses the owner's screen, or else the primary one; with neither, the position stays. For a free
// area of 1920 by 1040 at 0,0 and a frame of 480 by 300, the top left corner becomes 720,370.
void CMessageReportDlg::Centre() {
    const QWidget* owner = parentWidget();
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

// Hides before emitting, so a slot finds the window already gone.
void CMessageReportDlg::Dismiss() {
    hide();
    emit Dismissed();
}

// QDialog sends Escape here. The base version is not called, so its rejected and finished signals
// are not emitted.
void CMessageReportDlg::reject() {
    Dismiss();
}

// The event is refused so that Qt does not carry out the close itself; the window is just hidden
// and can be used again.
void CMessageReportDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    Dismiss();
}
