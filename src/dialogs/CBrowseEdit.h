#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// A file path field: an edit box with a "..." button at its right that
// opens the desktop's file chooser at the field's current text, with the
// field's title and name filter. Choosing a file replaces the text with its
// full path; the path is never tested for existence. A field that holds a
// command line takes the chosen program quoted as one word, so that a path
// with blanks or quotes still names that program.
class CBrowseEdit : public QWidget {
    Q_OBJECT
public:
    // What the button asks instead of the file chooser (tests); an empty
    // answer is a cancelled chooser.
    using Chooser =
        std::function<QString(const QString& title, const QString& start, const QString& filter)>;

    CBrowseEdit(const QString& title, const QString& filter, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_pEdit; }
    QToolButton* BrowseButton() const { return m_pButton; }
    void Browse();
    void SetCommandLine(bool commandLine) { m_bCommandLine = commandLine; }

    static void SetChooser(Chooser chooser) { s_chooser = std::move(chooser); }

signals:
    void TextChanged(const QString& text);

private:
    QString m_strTitle;
    QString m_strFilter;
    QLineEdit* m_pEdit = nullptr;
    QToolButton* m_pButton = nullptr;
    bool m_bCommandLine = false;
    static inline Chooser s_chooser;
};
