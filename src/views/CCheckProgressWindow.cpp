/*
 * Shows how far a running mail check has come and lets the user stop it, all on the GUI thread.
 * CreateProgressWindow builds and places the widgets; the check then sets range, text and position
 * and calls PumpProgressMessages between steps, so that the window repaints and input is noticed.
 * The Cancel button, Escape and a close request all end in CancelProgress, which only sets a flag,
 * hides the window and emits Cancelled, so the check has to ask IsCancelled itself. ResetProgress
 * clears that flag before another run, and DestroyProgressWindow stores the position for the next
 * creation.
 */
#include "CCheckProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "services/CProfileStore.h"

namespace {
constexpr int kMargin = 10;
constexpr int kTextWidth = 390;
} // namespace

CCheckProgressWindow::CCheckProgressWindow(CProfileStore& profile)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_profile(profile) {
    // Appearing must not take the focus from what the user is doing; Escape therefore reaches this
    // window only after the user has activated it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName("progressWindow");
}

CCheckProgressWindow::~CCheckProgressWindow() {
    // qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CCheckProgressWindow::CreateProgressWindow(QWidget* owner, const QString& title, bool smooth) {
    if (m_bCreated)
        return false;
    // setParent with the parent alone would reset the window flags and embed this widget inside
    // the owner; passing the flags on keeps it a separate window.
    if (owner) {
        // Owned by the main window: it floats above it and goes with it.
        setParent(owner, windowFlags());
    }
    m_strBaseCaption = title;
    setWindowTitle(title);
    setCursor(Qt::BusyCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    m_pText = new QLabel(this);
    m_pText->setObjectName("statusText");
    // Plain text keeps a '<' in the status from being read as markup.
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setWordWrap(false);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pBar = new QProgressBar(this);
    m_pBar->setObjectName("progressBar");
    m_pBar->setTextVisible(false);
    m_pBar->setRange(m_nLower, m_nUpper);
    if (!smooth)
        m_pBar->setStyleSheet("QProgressBar::chunk { width: 8px; margin: 1px; }");
    m_pCancel = new QPushButton(m_strButtonCaption, this);
    m_pCancel->setObjectName("cancelButton");
    m_pCancel->setAutoDefault(false);
    connect(m_pCancel, &QPushButton::clicked, this, &CCheckProgressWindow::CancelProgress);
    setWhatsThis("<b>Mail check progress</b><p>What the running mail check is doing and how far "
                 "it has come.</p>");
    m_pCancel->setWhatsThis("<b>Cancel</b><p>Stops the mail check after its current step; the "
                            "mailboxes not yet checked wait for the next check.</p>");

    const QFont font = QApplication::font("QMessageBox");
    m_pText->setFont(font);
    m_pCancel->setFont(font);
    m_bCreated = true;
    LayOut();
    PlaceWindow();
    return true;
}

// Sizes everything from the fonts, then fixes the window size around it. With a line spacing of 15
// and a button of 80 by 25, the text takes 4 * 15 = 60, the button starts at x = 400 - 80 = 320
// and y = 10 + 60 + 10 = 80, the bar runs from 10 to 310, and the window becomes 410 by 115.
void CCheckProgressWindow::LayOut() {
    const QFontMetrics metrics(m_pText->font());
    const int edgeX = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 1;
    const int edgeY = edgeX;
    const int textHeight = metrics.lineSpacing() * m_nTextLines;
    m_pText->setGeometry(kMargin, kMargin, kTextWidth, textHeight);

    const QFontMetrics buttonMetrics(m_pCancel->font());
    const int buttonWidth =
        std::max(buttonMetrics.horizontalAdvance(m_strButtonCaption + "  ") + 4 * edgeX,
                 m_pCancel->sizeHint().width());
    const int buttonHeight =
        std::max(buttonMetrics.height() + 3 * edgeY, m_pCancel->sizeHint().height());
    const int buttonTop = kMargin + textHeight + kMargin;
    const int textRight = kMargin + kTextWidth;
    m_pCancel->setGeometry(textRight - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    m_pBar->setGeometry(kMargin, buttonTop + edgeY, kTextWidth - buttonWidth - kMargin,
                        buttonHeight - 2 * edgeY);
    setFixedSize(textRight + kMargin, buttonTop + buttonHeight + kMargin);
}

void CCheckProgressWindow::PlaceWindow() {
    // The default of -1, used when nothing is stored, fails the test below and so centres the
    // window.
    const int x = m_bRememberPosition ? m_profile.GetInt("Settings", "X", -1) : -1;
    const int y = m_bRememberPosition ? m_profile.GetInt("Settings", "Y", -1) : -1;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    bool onScreen = x >= 0 && y >= 0;
    if (onScreen) {
        onScreen = false;
        for (const QScreen* each : QGuiApplication::screens())
            if (each->geometry().contains(QPoint(x, y)))
                onScreen = true;
    }
    if (onScreen)
        move(x, y);
    else
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void CCheckProgressWindow::ResetProgress() {
    if (!m_bCreated)
        return;
    m_pText->clear();
    // This also shows the window if it was hidden, as every position change does once the window
    // is created.
    SetProgressPos(0);
    m_bCancelled = false;
    update();
}

void CCheckProgressWindow::ShowProgress() {
    if (m_bCreated && !isVisible())
        show();
}

void CCheckProgressWindow::HideProgress() {
    if (m_bCreated && isVisible())
        hide();
}

void CCheckProgressWindow::SetProgressRange(int lower, int upper, int step) {
    if (!m_bCreated)
        return;
    m_nLower = lower;
    m_nUpper = upper;
    m_nStep = step;
    // An empty range would turn the bar into a busy indicator.
    m_pBar->setRange(lower, std::max(upper, lower + 1));
}

// Moves the bar and keeps the caption in step. With a range of 0 to 8, position 3 gives 3 * 100 /
// 8 = 37 and the caption ends in "[37%]"; an empty range gives 0 instead of dividing by zero.
int CCheckProgressWindow::SetProgressPos(int pos) {
    if (!m_bCreated)
        return m_nPos;
    ShowProgress();
    const int old = m_nPos;
    m_nPos = pos;
    // The position is not reduced by the lower bound; above 100 is shown as it comes.
    const int percent = m_nLower < m_nUpper ? pos * 100 / (m_nUpper - m_nLower) : 0;
    // Steps that leave the percentage as it was do not touch the caption. The stored value starts
    // at 0, so a first position of 0 leaves the bare title.
    if (percent != m_nLastPercent) {
        m_nLastPercent = percent;
        setWindowTitle(QString("%1 [%2%]").arg(m_strBaseCaption).arg(percent));
        ++m_nCaptionWrites;
    }
    // QProgressBar ignores a value outside its range, so without the clamp an overshoot would
    // leave the bar at its old place. m_nPos itself keeps the unclamped value.
    m_pBar->setValue(std::clamp(pos, m_pBar->minimum(), m_pBar->maximum()));
    return old;
}

int CCheckProgressWindow::StepProgress() {
    if (!m_bCreated)
        return m_nPos;
    ShowProgress();
    return SetProgressPos(m_nPos + m_nStep);
}

void CCheckProgressWindow::SetProgressText(const QString& text) {
    if (m_bCreated)
        m_pText->setText(text.left(kMaxTextLength));
}

QString CCheckProgressWindow::StatusText() const {
    return m_pText ? m_pText->text() : QString();
}

void CCheckProgressWindow::PumpProgressMessages(bool escapeCancels) {
    // An event handled during the pump may lead back here, and m_bPumping stops that nesting.
    // After a cancel, pumping resumes only once ResetProgress has run.
    if (!m_bCreated || m_bPumping || m_bQuitRequested || m_bCancelled)
        return;
    m_bPumping = true;
    m_bEscapeCancels = escapeCancels;
    // A filter on the application sees events before their receivers do, so Escape is caught
    // whichever child has the focus. It is installed for the pump only.
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    m_bEscapeCancels = false;
    m_bPumping = false;
}

bool CCheckProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit) {
        // Not ours to take: the main loop sees it and ends after the check.
        m_bQuitRequested = true;
    } else if (m_bEscapeCancels && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_bCancelled &&
               IsOwnKeyEvent(watched)) {
        CancelProgress();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool CCheckProgressWindow::IsOwnKeyEvent(QObject* receiver) const {
    // Escape typed elsewhere (closing a menu, leaving a dialog of the main
    // window) is not meant for the check: only this window, while it is the
    // active one, takes it as Cancel.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    // The filter also sees key events sent to objects that are not widgets, such as the native
    // window; for those the cast gives null and the event passes on.
    return widget && widget->window() == this && QApplication::activeWindow() == this;
}

void CCheckProgressWindow::keyPressEvent(QKeyEvent* event) {
    // Escape outside a pump belongs to nobody: the check is not listening.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CCheckProgressWindow::closeEvent(QCloseEvent* event) {
    // The window has no close box of its own, but a window manager may add
    // one: closing it is the same as Cancel.
    event->ignore();
    if (m_bCreated && isVisible())
        CancelProgress();
}

void CCheckProgressWindow::CancelProgress() {
    // Set before the signal goes out, so that connected slots already find IsCancelled() true.
    m_bCancelled = true;
    HideProgress();
    emit Cancelled();
}

void CCheckProgressWindow::DestroyProgressWindow() {
    if (!m_bCreated)
        return;
    if (m_bRememberPosition) {
        // pos() and move() both include the window frame, so a saved position is restored without
        // drifting.
        m_profile.WriteInt("Settings", "X", pos().x());
        m_profile.WriteInt("Settings", "Y", pos().y());
    }
    hide();
    m_bCreated = false;
}
