#include "CMessageBar.h"

#include <QFontDatabase>

CMessageBar::CMessageBar(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("messageText");
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
}
