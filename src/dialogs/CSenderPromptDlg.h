#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;

// The two small dialogs of "Add to Friends List" and "Add to Blacklist",
// both titled "Tarnwick": the question (the program's icon, "Yes" and "No",
// "Don't ask this question again"; the exclamation beep) and the
// confirmation ("OK", "Don't show this confirmation anymore"; the default
// beep). The check box is read back however the dialog ends.
//
// Tests answer in advance: once an answer was queued, Ask and Confirm take
// the next one instead of showing anything and record the text they were
// given; with the queue empty they record "unanswered: " and the text and
// answer No.
class CSenderPromptDlg : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Question, Confirmation };
    struct CAnswer {
        bool bYes = true;
        bool bTicked = false;
    };

    CSenderPromptDlg(Kind kind, const QString& text, QWidget* parent = nullptr);
    bool Ticked() const;

    // True for Yes; `ticked` as the user left the check box.
    static bool Ask(QWidget* parent, const QString& text, bool& ticked);
    static void Confirm(QWidget* parent, const QString& text, bool& ticked);

    static void QueueAnswer(CAnswer answer) {
        s_bAnswering = true;
        s_arrAnswers.append(answer);
    }
    static QStringList& Shown() { return s_arrShown; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Kind m_kind;
    QCheckBox* m_pCheck = nullptr;
    static inline bool s_bAnswering = false;
    static inline QList<CAnswer> s_arrAnswers;
    static inline QStringList s_arrShown;
};
