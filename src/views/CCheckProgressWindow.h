#pragma once

#include <QString>
#include <QWidget>

class CProfileStore;
class QLabel;
class QProgressBar;
class QPushButton;

// The small floating window of a running check: one status line, a bar, the
// percentage in the caption and a " Cancel " button. The check runs on the
// GUI thread, so between its steps it calls PumpProgressMessages, which lets
// pending events through; that is when Cancel or Escape is noticed.
//
// The position is kept in the profile ("Settings", "X" and "Y"); a position
// off every screen centres the window. Before CreateProgressWindow every
// operation does nothing.
class CCheckProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit CCheckProgressWindow(CProfileStore& profile);
    ~CCheckProgressWindow() override;

    // Title is the caption without the percentage; the owner is the window
    // it floats over. False when already created.
    bool CreateProgressWindow(QWidget* owner, const QString& title, bool smooth);
    bool IsCreated() const { return m_bCreated; }

    void ResetProgress();
    void ShowProgress();
    void HideProgress();
    void SetProgressRange(int lower, int upper, int step);
    void SetProgressStep(int step) { m_nStep = step; }
    // Returns the position now shown.
    int SetProgressPos(int pos);
    int StepProgress();
    // Taken literally (a '%' is just a character), cut to 511 characters.
    void SetProgressText(const QString& text);
    // Works off the pending events. With escapeCancels an Escape typed into
    // this window while it is the active window cancels; Escape anywhere
    // else keeps its own meaning.
    // Returns at once, without pumping, once the application has been asked
    // to quit: the request is left for the main event loop.
    void PumpProgressMessages(bool escapeCancels);
    void CancelProgress();
    bool IsCancelled() const { return m_bCancelled; }
    bool QuitRequested() const { return m_bQuitRequested; }
    // Saves the position and closes the window.
    void DestroyProgressWindow();

    int Position() const { return m_nPos; }
    int Percentage() const { return m_nLastPercent; }
    QString BaseCaption() const { return m_strBaseCaption; }
    QString StatusText() const;
    // How often the caption has been written (it changes only with the percentage).
    int CaptionWrites() const { return m_nCaptionWrites; }

    static constexpr int kMaxTextLength = 511;

signals:
    // Cancel or Escape: the owner brings the main window to the front.
    void Cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool IsOwnKeyEvent(QObject* receiver) const;
    void LayOut();
    void PlaceWindow();

    CProfileStore& m_profile;
    QLabel* m_pText = nullptr;
    QProgressBar* m_pBar = nullptr;
    QPushButton* m_pCancel = nullptr;

    bool m_bCreated = false;
    QString m_strBaseCaption = "Progress";
    QString m_strButtonCaption = " Cancel ";
    bool m_bCancelled = false;
    bool m_bPumping = false;
    bool m_bEscapeCancels = false;
    bool m_bQuitRequested = false;
    int m_nPos = 0;
    int m_nLastPercent = 0;
    int m_nStep = 1;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nTextLines = 4;
    bool m_bRememberPosition = true;
    int m_nCaptionWrites = 0;
};
