#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// The modeless "Tarnwick Message Report" window: the reports of the checks
// since the user last dismissed it, read-only, with "OK" and "Main Display".
// The text is the core's (it collects the reports); this window only shows it.
class CMessageReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMessageReportDlg(QWidget* parent = nullptr);

    // Replaces the text, scrolls to its end, sets or clears stay-on-top,
    // centres the window on the main window's screen and shows it.
    void ShowReport(const QString& text, bool topmost);
    QString Text() const;
    bool IsTopmost() const { return m_bTopmost; }

signals:
    // "OK", Escape or the close box: the window is hidden.
    void Dismissed();
    // "Main Display": show the main window (the window is dismissed after).
    void MainDisplayRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Dismiss();
    void Centre();

    QPlainTextEdit* m_pText = nullptr;
    bool m_bTopmost = false;
};
