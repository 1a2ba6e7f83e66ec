#pragma once

#include <QPlainTextEdit>

// The message bar's text: the selected message as downloaded, read-only.
// Its Copy and Select All answer the main window's Edit commands while it
// has the focus.
class CMessageBar : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CMessageBar(QWidget* parent = nullptr);
};
