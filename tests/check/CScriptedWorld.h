#pragma once

#include <cstdint>
#include <string>

#include "CCheckFixture.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

// A core with the recording host, started on a fresh data folder, and the
// mailbox "Home" (user u, password p) on a scripted server's port. Its checks
// ask for CAPA after the login: a script that refuses it gets one command at
// a time, as the oldest servers do.
struct CScriptedWorld {
    explicit CScriptedWorld(int port) {
        watcher.LoadSettings();
        watcher.UseDataFolder(FreshDataFolder());
        watcher.FinishStartUp();
        account.SetAccountName("Home");
        account.SetServer("127.0.0.1");
        account.SetUserName("u");
        EXPECT_TRUE(account.SetPassword("p"));
        account.m_nPort = port;
    }

    // A record of `mail` with `flags`, as an earlier check left it.
    CMessageInfo& Record(const CMail& mail, std::uint32_t flags) {
        CMessageInfo& record = *account.AddMessage(host);
        record.SetFrom(mail.from);
        record.SetTo(mail.to);
        record.SetSubject(mail.subject);
        record.SetDate(mail.date);
        record.m_dwFlags = flags;
        return record;
    }

    CRecordingHost host;
    CMemoryProfileStore profile;
    CScriptedDialer dialer;
    CFakeClock clock;
    CMailWatcher watcher{host, profile, dialer, clock};
    CPopAccounts& account = *watcher.NewAccount();
};
