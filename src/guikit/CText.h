#pragma once

#include <QString>
#include <QTextDocument>

#include <string>

// The core keeps text as bytes. What the user typed goes in as UTF-8; what a
// server or a file holds comes out as UTF-8 when it is valid UTF-8, else as
// Latin-1, so that no byte is lost on the screen.
namespace Text {

inline QString FromBytes(const std::string& bytes) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (text.contains(QChar::ReplacementCharacter) &&
        !QByteArray::fromStdString(bytes).contains("\xEF\xBF\xBD"))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

inline std::string ToBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// A tooltip takes text that looks like markup as markup: what a server sent
// or a user typed would lose its angle brackets, or draw pictures and
// colours. Such text is escaped, with its blanks and line breaks kept.
inline QString PlainToolTip(const QString& text) {
    return Qt::mightBeRichText(text)
               ? "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>"
               : text;
}

} // namespace Text
