#pragma once

#include <QWidget>

class QPlainTextEdit;

// The spam filter settings form: the built-in tests and the blacklist. Its
// controls come with the spam settings; here it holds the blacklist box.
class CFilteringFormView : public QWidget {
    Q_OBJECT
public:
    explicit CFilteringFormView(QWidget* parent = nullptr);

private:
    QPlainTextEdit* m_pBlacklist = nullptr;
};
