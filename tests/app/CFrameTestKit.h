#pragma once

#include <QDir>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <string>

#include "CMainFrame.h"
#include "check/CMailWatcher.h"
#include "records/CPopAccounts.h"

// The main window's start-up as tests, benchmarks and review pictures want
// it: the tray is there at once, no timers run, no wizard opens at a first
// start.
inline CMainFrame::COptions TestFrameOptions() {
    CMainFrame::COptions options;
    options.trayAvailable = [] { return true; };
    options.trayWait = [](int) {};
    options.bTimers = false;
    options.bFirstRunWizard = false;
    return options;
}

// What a tooltip shows: a tooltip takes text that looks like markup as
// markup, as its label does.
inline QString ShownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// A main window for tests, with those options.
inline std::unique_ptr<CMainFrame> MakeFrame(CProfileStore& profile, CDialer& dialer,
                                             CClock& clock) {
    return std::make_unique<CMainFrame>(profile, dialer, clock, TestFrameOptions());
}

// A mailbox on 127.0.0.1, shown in the tree at once.
inline void AddAccount(CMainFrame& frame, const std::string& name, int port = 110,
                       const std::string& user = "", const std::string& password = "") {
    CPopAccounts* account = frame.Watcher().NewAccount();
    QVERIFY(account);
    account->SetAccountName(name);
    account->SetServer("127.0.0.1");
    account->m_nPort = port;
    account->SetUserName(user);
    account->SetPassword(password);
    frame.Host().MailboxesChanged();
}

// An empty data folder and profile folder in the test's home, so that a
// case starts without data files or a profile file.
inline void ClearTestHome() {
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        QDir(qEnvironmentVariable(variable)).removeRecursively();
        QDir().mkpath(qEnvironmentVariable(variable));
    }
}
