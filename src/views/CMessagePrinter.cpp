/*
 * Prints a message's four header lines and its text as plain lines on a paged device. Print()
 * opens the painter and feeds the lines from Lines() one by one to a CPrintRun, which keeps the
 * position of the next line and starts a new page when the current one is full. Positions are in
 * device pixels, worked out from the device's resolution.
 */
#include "CMessagePrinter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// One print job: the page counter and the position of the next line.
class CPrintRun {
public:
    // The metrics are taken for the device, not the screen. At 1200 dpi the margins are 600
    // pixels, the em is 10 * 1200 / 72 = 166 and the rule is 12 wide; at 72 dpi max() keeps the
    // rule at one pixel.
    CPrintRun(QPagedPaintDevice& device, QPainter& painter) : m_device(device), m_painter(painter) {
        QFont font("Arial");
        font.setPointSize(10);
        m_painter.setFont(font);
        const QFontMetrics metrics(font, &device);
        // The line height is the font's height plus its internal leading,
        // the part of the height above the em square.
        const int em = font.pointSize() * device.logicalDpiY() / 72;
        const int internalLeading = std::max(0, metrics.height() - em);
        m_nLineHeight = metrics.height() + internalLeading;
        m_nAscent = metrics.ascent();
        m_nLeft = device.logicalDpiX() / 2;
        m_nTop = device.logicalDpiY() / 2;
        m_nWidth = device.width();
        m_nHeight = device.height();
        m_nRuleWidth = std::max(1, device.logicalDpiX() / 100);
    }

    void PrintLine(const QString& line) {
        // The painter already stands on the first page, so newPage() is needed from the second
        // page on.
        if (m_nPage == 0) {
            OpenPage();
        } else if (m_nY > m_nHeight - m_nTop) {
            m_device.newPage();
            OpenPage();
        }
        // OpenPage() leaves a red pen behind.
        m_painter.setPen(Qt::black);
        m_painter.drawText(m_nLeft, m_nY + m_nAscent, line);
        m_nY += m_nLineHeight;
    }

    int Pages() const { return m_nPage; }

private:
    void OpenPage() {
        ++m_nPage;
        m_nY = m_nTop;
        const int right = m_nWidth - m_nLeft;
        const int titleTop = m_nTop - m_nLineHeight * 3 / 2;
        m_painter.setPen(Qt::black);
        m_painter.drawText(m_nLeft, titleTop + m_nAscent, CMessagePrinter::kJobName);
        const QString number = QString::number(m_nPage);
        const int numberWidth = QFontMetrics(m_painter.font(), &m_device).horizontalAdvance(number);
        m_painter.drawText(right - numberWidth, titleTop + m_nAscent, number);
        const int ruleY = m_nTop - m_nLineHeight / 2;
        m_painter.setPen(QPen(QColor(255, 0, 0), m_nRuleWidth));
        m_painter.drawLine(m_nLeft, ruleY, right, ruleY);
    }

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    int m_nLineHeight = 0;
    int m_nAscent = 0;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nRuleWidth = 1;
    int m_nPage = 0;
    int m_nY = 0;
};

} // namespace

QStringList CMessagePrinter::Lines(const CHeader& header, const QString& text) {
    QStringList lines = {"From: " + header.strFrom, "To: " + header.strTo,
                         "Subject: " + header.strSubject, "Date: " + header.strDate};
    QString body = text;
    body.remove('\r');
    // An empty text still adds one empty line.
    lines << body.split('\n');
    return lines;
}

int CMessagePrinter::Print(QPagedPaintDevice& device, const CHeader& header, const QString& text) {
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    CPrintRun run(device, painter);
    for (const QString& line : Lines(header, text))
        run.PrintLine(line);
    painter.end();
    return run.Pages();
}
