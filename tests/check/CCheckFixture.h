#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CDovecotServer.h"
#include "CFakeClock.h"
#include "CRecordingHost.h"
#include "CScriptedDialer.h"
#include "check/CMailWatcher.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"

// One message as the tests deliver it.
struct CMail {
    std::string from = "Sales Team <sales@shop.example>";
    std::string to = "user@home.example";
    std::string subject = "Lunch";
    std::string date = "Wed, 27 Nov 2002 13:58:10 +0000";
    std::string extraHeaders; // whole lines, each ending CR LF
    std::string body = "A body long enough to pass the smallest-message test of the screen.\r\n";

    // The message as delivered, and as RETR gives it back.
    std::string Text() const;
};

// A real Dovecot server, a core with the recording host and an in-memory
// profile, inside the temporary home of the test. Local time is UTC.
class CCheckFixture : public testing::Test {
protected:
    void SetUp() override;

    // A mailbox on the server with its account in the core (index = order of
    // creation). The server looks at its user list at most once a second, so
    // tests add every mailbox before the first check.
    CPopAccounts& AddMailbox(const std::string& name, const std::string& user,
                             const std::vector<CMail>& mails = {});
    void Deliver(const std::string& user, const std::vector<CMail>& mails);
    // Deletes messages (numbers from 1) through a login of its own, as
    // another mail program would.
    void DeleteOnServer(const std::string& user, const std::vector<int>& numbers);
    // The message count a separate login sees.
    int ServerCount(const std::string& user);

    std::string LogText() const;
    std::string DataFileBytes() const;
    // The tray tips set since the last ClearCalls, without the prefix.
    std::vector<std::string> StatusTexts() const;

    CDovecotServer m_server;
    CRecordingHost m_host;
    CMemoryProfileStore m_profile;
    CScriptedDialer m_dialer;
    CFakeClock m_clock;
    std::unique_ptr<CMailWatcher> m_pWatcher;
    std::string m_strPassword = "secret";
};

// A new empty folder (ending with '/') under the test's data home.
std::string FreshDataFolder();

// "Tarnwick : 11/27/2002 14:03:05 : " + the entry about one message.
std::string LogLine(const std::string& action, const std::string& mailbox, const CMail& mail,
                    std::uint32_t size);
