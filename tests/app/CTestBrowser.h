#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QUrl>

// A program for xdg-open to start: while the object lives, $BROWSER names a
// script that writes each address it is given as one line of a file, and
// xdg-open, finding no desktop program of its own, starts it. Urls() reads
// the file back.
class CTestBrowser {
public:
    CTestBrowser() {
        static int s_nCount = 0;
        const QString base = QDir::tempPath() + "/tarnwick-browser-" +
                             QString::number(QCoreApplication::applicationPid()) + "-" +
                             QString::number(++s_nCount);
        m_strLog = base + ".log";
        m_strScript = base + ".sh";
        QFile::remove(m_strLog);
        QFile script(m_strScript);
        if (script.open(QIODevice::WriteOnly))
            script.write(
                QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_strLog).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("BROWSER", m_strScript.toUtf8());
    }
    ~CTestBrowser() {
        qunsetenv("BROWSER");
        QFile::remove(m_strScript);
        QFile::remove(m_strLog);
    }
    CTestBrowser(const CTestBrowser&) = delete;
    CTestBrowser& operator=(const CTestBrowser&) = delete;

    QList<QUrl> Urls() const {
        QList<QUrl> urls;
        QFile log(m_strLog);
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    urls << QUrl(QString::fromUtf8(line));
        return urls;
    }

private:
    QString m_strScript;
    QString m_strLog;
};
