#include "CLoginTry.h"

#include "CMailboxSecurity.h"
#include "check/CCertificateTrust.h"
#include "pop3/CPop3Connection.h"
#include "records/CPopAccounts.h"
#include "records/CSecureWipe.h"

CLoginTry::CLogin::~CLogin() {
    CSecureWipe::Wipe(strPassword);
}

CLoginTry::CResult CLoginTry::Run(CCertificateTrust& trust, const CLogin& login,
                                  CMailTransport::WaitHook hook) {
    CResult result;
    CPop3Connection pop3;
    pop3.SetErrorSink([&result](const std::string& text) { result.strError = text; });
    if (hook)
        pop3.SetWaitHook([&result, hook = std::move(hook)] {
            if (hook())
                return true;
            result.bCancelled = true;
            return false;
        });
    pop3.SetReplyTimeout(login.dwTimeout);
    // A mailbox in plain text has no certificate to trust.
    pop3.SetSecurityValue(login.nSecurity,
                          CMailboxSecurity::SendsPasswordInClear(login.nSecurity)
                              ? std::string()
                              : trust.PinnedFingerprint(login.strServer, login.nPort));
    result.bLoggedIn = pop3.Login(login.strServer, login.strUser, login.strPassword, login.nPort);
    trust.NoteOutcome(login.strServer, login.nPort, pop3.LastTlsOutcome());
    if (result.bLoggedIn) {
        pop3.Quit();
        result.strError.clear();
        result.bCancelled = false;
    } else {
        // The connection's own text with what it learnt: the server's words
        // after a refusal, the host, port and cause after a lost connection.
        if (!pop3.LastError().empty())
            result.strError = pop3.LastError();
        if (result.strError.empty())
            result.strError = "the server gave no reason";
    }
    return result;
}

CLoginTry::CResult CLoginTry::Run(CCertificateTrust& trust, const CPopAccounts& account,
                                  CMailTransport::WaitHook hook) {
    CLogin login;
    login.strServer = account.GetServer();
    login.nPort = account.m_nPort;
    login.nSecurity = account.m_nSecurity;
    login.strUser = account.GetUserName();
    login.dwTimeout = account.m_dwTimeout;
    std::string unreadable;
    if (!account.ReadPassword(login.strPassword, unreadable)) {
        CResult result;
        result.strError = "The stored password cannot be read (" + unreadable +
                          "); enter the password again in the mailbox's settings";
        return result;
    }
    return Run(trust, login, std::move(hook));
}

namespace {
std::string Where(const std::string& server, int port, std::int32_t security) {
    return server + " (port " + std::to_string(port) + ", " + CMailboxSecurity::Name(security) +
           ")";
}
} // namespace

std::string CLoginTry::SuccessText(const std::string& server, int port, std::int32_t security) {
    return "Tarnwick logged in to " + Where(server, port, security) + " and logged out again.";
}

std::string CLoginTry::FailureText(const std::string& server, int port, std::int32_t security,
                                   const CResult& result) {
    return "Tarnwick could not log in to " + Where(server, port, security) + ": " + result.strError;
}
