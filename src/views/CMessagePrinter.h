#pragma once

#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

// The printed form of a message: on every page a header with the program's
// name at the left, the page number at the right and a thin red rule below
// them; then the lines "From: ", "To: ", "Subject: ", "Date: " with the
// shown message's values, and the text one line per line feed (carriage
// returns dropped, no wrapping). Arial 10 point; half-inch left and top
// margins; a page continues while the next line starts above the page
// height less the top margin.
class CMessagePrinter {
public:
    struct CHeader {
        QString strFrom;
        QString strTo;
        QString strSubject;
        QString strDate;
    };

    // The lines in print order: the four header lines, then the text's.
    static QStringList Lines(const CHeader& header, const QString& text);
    // Prints onto a device whose painter starts on the first page, at the
    // paper's corner. Returns the number of pages printed.
    static int Print(QPagedPaintDevice& device, const CHeader& header, const QString& text);

    static constexpr const char* kJobName = "Tarnwick";
};
