// account add | list | remove | set: the mailbox list, with the checks of the
// mailbox dialogs (a name unique after trimming, a server, a port, a timeout
// of 1 to 600 seconds).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CCliCommand.h"
#include "CCliSession.h"
#include "CCliText.h"
#include "CPasswordInput.h"
#include "CTextTable.h"
#include "check/CAuthservIds.h"
#include "check/CCertificateTrust.h"
#include "check/CLoginTry.h"
#include "check/CMailWatcher.h"
#include "records/CAccountList.h"
#include "records/CAccountValidation.h"
#include "records/CMailboxSecurity.h"
#include "records/CSecureWipe.h"

namespace {
// The fields an add or set command gives, checked before anything is loaded.
struct CAccountInput {
    CAccountInput() = default;
    CAccountInput(const CAccountInput&) = delete;
    CAccountInput& operator=(const CAccountInput&) = delete;
    // The plain password is not left behind in freed memory.
    ~CAccountInput() { CSecureWipe::Wipe(m_strPassword); }

    bool m_bName = false, m_bServer = false, m_bPort = false, m_bUser = false;
    bool m_bTimeout = false, m_bFilter = false, m_bPassword = false;
    bool m_bSecurity = false, m_bTrust = false, m_bAuthservId = false, m_bSound = false;
    std::string m_strName, m_strServer, m_strUser, m_strPassword;
    std::string m_strAuthservId; // "" forgets the mailbox's id
    std::int32_t m_nSecurity = CMailboxSecurity::kDefault;
    // The fingerprint in its normal form; "" forgets the trust.
    std::string m_strTrust;
    // The mailbox's own sound as a full path; "" for the global sound.
    std::string m_strSound;
    std::int32_t m_nPort = 110;
    std::uint32_t m_dwTimeout = 30000;
    std::int32_t m_bAlwaysFilter = 1;
};

bool ParseInput(const CCommandLine& args, CAccountInput& in) {
    if (args.Has("name")) {
        in.m_bName = true;
        in.m_strName = CAccountValidation::Trim(args.Value("name"));
        if (in.m_strName.empty()) {
            CCliSession::Fail("the account name is empty");
            return false;
        }
        // A line feed or an escape would break the tables and the tree.
        if (CAccountValidation::HasControl(in.m_strName)) {
            CCliSession::Fail("the account name must not hold control characters (a line "
                              "break, a tab or an escape)");
            return false;
        }
    }
    if (args.Has("server")) {
        in.m_bServer = true;
        in.m_strServer = CAccountValidation::Trim(args.Value("server"));
        if (in.m_strServer.empty()) {
            CCliSession::Fail("the POP3 server name is empty");
            return false;
        }
        if (CAccountValidation::ServerHasPort(in.m_strServer)) {
            CCliSession::Fail("the POP3 server name must not hold a colon; give the port with "
                              "--port");
            return false;
        }
        if (CAccountValidation::ServerHasBlank(in.m_strServer)) {
            CCliSession::Fail("the POP3 server name must not hold blanks or control characters");
            return false;
        }
    }
    if (args.Has("user")) {
        in.m_bUser = true;
        in.m_strUser = CAccountValidation::Trim(args.Value("user"));
        if (CAccountValidation::HasControl(in.m_strUser)) {
            CCliSession::Fail("the user name must not hold control characters");
            return false;
        }
    }
    std::int64_t number = 0;
    if (args.Has("port")) {
        if (!CAccountValidation::ParseNumber(args.Value("port"), CAccountValidation::kMinPort,
                                             CAccountValidation::kMaxPort, number)) {
            CCliSession::Fail("the port must be a whole number from 1 to 65535, not '" +
                              args.Value("port") + "'");
            return false;
        }
        in.m_bPort = true;
        in.m_nPort = static_cast<std::int32_t>(number);
    }
    if (args.Has("timeout")) {
        if (!CAccountValidation::ParseNumber(args.Value("timeout"),
                                             CAccountValidation::kMinTimeoutSeconds,
                                             CAccountValidation::kMaxTimeoutSeconds, number)) {
            CCliSession::Fail("the timeout must be a whole number of seconds from 1 to 600, "
                              "not '" +
                              args.Value("timeout") + "'");
            return false;
        }
        in.m_bTimeout = true;
        in.m_dwTimeout = static_cast<std::uint32_t>(number) * 1000;
    }
    if (args.Has("no-filter")) {
        in.m_bFilter = true;
        in.m_bAlwaysFilter = 0;
    }
    if (args.Has("security")) {
        if (!CMailboxSecurity::FromWord(args.Value("security"), in.m_nSecurity)) {
            CCliSession::Fail("--security takes tls, starttls or none, not '" +
                              args.Value("security") + "'");
            return false;
        }
        in.m_bSecurity = true;
    }
    if (args.Has("trust-fingerprint")) {
        const std::string given = args.Value("trust-fingerprint");
        in.m_strTrust = CCertificateInfo::NormalFingerprint(given);
        if (in.m_strTrust.empty() && CCliText::Lower(given) != "none") {
            CCliSession::Fail("--trust-fingerprint takes the certificate's SHA-256 fingerprint "
                              "(64 hex digits, in pairs joined by colons or not) or none, not '" +
                              given + "'");
            return false;
        }
        in.m_bTrust = true;
    }
    if (args.Has("sound")) {
        const std::string given = args.Value("sound");
        in.m_bSound = true;
        if (CCliText::Lower(given) != "default") {
            // The tray program runs from another folder: the path is kept whole.
            std::error_code error;
            const std::filesystem::path path = std::filesystem::absolute(given, error);
            if (given.empty() || error || !std::filesystem::is_regular_file(path, error)) {
                CCliSession::Fail("--sound takes a sound file or default, and '" + given +
                                  "' is not a file");
                return false;
            }
            in.m_strSound = path.lexically_normal().string();
        }
    }
    if (args.Has("authserv-id")) {
        const std::string refusal = CAuthservIds::Refusal(args.Value("authserv-id"));
        if (!refusal.empty()) {
            CCliSession::Fail("--authserv-id '" + args.Value("authserv-id") + "': " + refusal);
            return false;
        }
        in.m_bAuthservId = true;
        in.m_strAuthservId = CAuthservIds::Normal(args.Value("authserv-id"));
    }
    if (args.Has("filter")) {
        const std::string value = CCliText::Lower(args.Value("filter"));
        if (value != "on" && value != "off") {
            CCliSession::Fail("--filter takes on or off, not '" + args.Value("filter") + "'");
            return false;
        }
        in.m_bFilter = true;
        in.m_bAlwaysFilter = value == "on" ? 1 : 0;
    }
    return true;
}

bool ReadPassword(CAccountInput& in) {
    if (!CPasswordInput::ReadLine(in.m_strPassword)) {
        CCliSession::Fail("no password on standard input (give it as one line)");
        return false;
    }
    if (!CAccountValidation::PasswordSendable(in.m_strPassword)) {
        CCliSession::Fail("the password must not contain a carriage return or a NUL byte");
        return false;
    }
    in.m_bPassword = true;
    return true;
}

// The name is refused when another account than `self` already has it.
bool NameIsFree(CMailWatcher& watcher, const std::string& name, int self) {
    if (CAccountValidation::NameInUse(watcher.Accounts(), name, self)) {
        CCliSession::Fail("the account name " + name + " is already in use");
        return false;
    }
    return true;
}

// Stores what was given; false (the account untouched but for fields set
// before) only when the password cannot be protected, which is checked first.
bool Apply(const CAccountInput& in, CPopAccounts& account) {
    if (in.m_bPassword) {
        std::string error;
        if (!account.SetPassword(in.m_strPassword, &error)) {
            CCliSession::Fail("cannot protect the password: " + error);
            return false;
        }
    }
    if (in.m_bName)
        account.SetAccountName(in.m_strName);
    if (in.m_bServer)
        account.SetServer(in.m_strServer);
    if (in.m_bUser)
        account.SetUserName(in.m_strUser);
    // A new choice of security brings its usual port, unless a port is
    // given or the mailbox already used another than the usual one.
    if (in.m_bSecurity && !in.m_bPort)
        account.m_nPort =
            CMailboxSecurity::PortAfterChange(account.m_nSecurity, in.m_nSecurity, account.m_nPort);
    if (in.m_bSecurity)
        account.m_nSecurity = in.m_nSecurity;
    if (in.m_bPort)
        account.m_nPort = in.m_nPort;
    if (in.m_bTimeout)
        account.m_dwTimeout = in.m_dwTimeout;
    if (in.m_bFilter)
        account.m_bAlwaysFilter = in.m_bAlwaysFilter;
    return true;
}

// The id given, under the mailbox's name as it is now.
bool StoreAuthservId(CMailWatcher& watcher, const CAccountInput& in, const std::string& name) {
    if (in.m_bAuthservId && !watcher.AuthservIds().Set(name, in.m_strAuthservId)) {
        CCliSession::Fail("cannot store the authserv-id in the profile");
        return false;
    }
    return true;
}

int RunAdd(CCliSession& session, const CCommandLine& args) {
    if (!args.Has("name") || !args.Has("server"))
        return CCliSession::Fail("account add needs --name and --server");
    CAccountInput in;
    if (!ParseInput(args, in) || !ReadPassword(in))
        return EXIT_BAD;
    // New mailboxes are encrypted unless told otherwise.
    in.m_bSecurity = true;
    if (!session.Open(true))
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    if (!NameIsFree(watcher, in.m_strName, -1))
        return EXIT_BAD;
    CPopAccounts* account = watcher.NewAccount();
    if (!account)
        return EXIT_BAD;
    if (!Apply(in, *account)) {
        watcher.RemoveAccount(watcher.AccountCount() - 1);
        return EXIT_BAD;
    }
    if (!StoreAuthservId(watcher, in, in.m_strName))
        return EXIT_BAD;
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

int RunSet(CCliSession& session, const CCommandLine& args) {
    CAccountInput in;
    if (!ParseInput(args, in))
        return EXIT_BAD;
    const bool bAny = in.m_bName || in.m_bServer || in.m_bUser || in.m_bPort || in.m_bTimeout ||
                      in.m_bFilter || in.m_bSecurity || in.m_bTrust || in.m_bAuthservId ||
                      in.m_bSound || args.Has("password-stdin");
    if (!bAny)
        return CCliSession::Fail("account set needs at least one field to change");
    if (args.Has("password-stdin") && !ReadPassword(in))
        return EXIT_BAD;
    if (!session.Open(true))
        return EXIT_BAD;
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    // Keeping its own name is always allowed, as in the Amend Mailbox dialog.
    CPopAccounts& account = *watcher.AccountAt(index);
    if (in.m_bName && in.m_strName != account.GetAccountName() &&
        !NameIsFree(watcher, in.m_strName, index))
        return EXIT_BAD;
    const std::string formerName = account.GetAccountName();
    if (!Apply(in, account))
        return EXIT_BAD;
    // The authserv-id and the sound go with the mailbox to its new name.
    watcher.MailboxRenamed(formerName, index);
    if (!StoreAuthservId(watcher, in, account.GetAccountName()))
        return EXIT_BAD;
    if (in.m_bSound && !watcher.MailboxSounds().Set(account.GetAccountName(), in.m_strSound))
        return CCliSession::Fail("cannot store the mailbox's sound in the profile");
    // The trust goes with the server and port the mailbox has now.
    if (in.m_bTrust) {
        CCertificateTrust& trust = watcher.CertificateTrust();
        const bool stored = in.m_strTrust.empty()
                                ? trust.Forget(account.GetServer(), account.m_nPort)
                                : trust.Trust(account.GetServer(), account.m_nPort, in.m_strTrust);
        if (!stored)
            return CCliSession::Fail("cannot store the trusted certificate in the profile");
    }
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

int RunRemove(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(true))
        return EXIT_BAD;
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    session.Watcher().RemoveAccount(index);
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

int RunTest(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(false))
        return EXIT_BAD;
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    const CPopAccounts& account = *watcher.AccountAt(index);
    const CLoginTry::CResult result = CLoginTry::Run(watcher.CertificateTrust(), account);
    if (result.bLoggedIn) {
        std::printf("%s\n", CCliText::ForTerminal(CLoginTry::SuccessText(account.GetServer(),
                                                                         account.m_nPort,
                                                                         account.m_nSecurity))
                                .c_str());
        return EXIT_OK;
    }
    CCliSession::Fail(CCliText::ForTerminal(
        CLoginTry::FailureText(account.GetServer(), account.m_nPort, account.m_nSecurity, result)));
    session.SuggestTrust(index);
    return EXIT_CHECK_FAILED;
}

std::vector<std::string> Fields(int index, const CPopAccounts& a) {
    return {std::to_string(index),
            a.GetAccountName(),
            a.GetServer(),
            std::to_string(a.m_nPort),
            a.GetUserName(),
            std::to_string(a.m_dwTimeout / 1000),
            a.m_bAlwaysFilter ? "on" : "off",
            a.m_bError ? "failed" : "ok",
            a.GetError(),
            CMailboxSecurity::Word(a.m_nSecurity)};
}

int RunList(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(false))
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    const bool bTsv = args.Has("tsv");
    CTextTable table({"Index", "Name", "Server", "Port", "User", "Timeout", "Filter", "State",
                      "Last error", "Security"});
    std::string out;
    for (int i = 0; i < watcher.AccountCount(); ++i) {
        const CPopAccounts& account = *watcher.AccountAt(i);
        if (CMailboxSecurity::SendsPasswordInClear(account.m_nSecurity))
            std::fprintf(stderr, "tarnwick-cli: warning: %s: %s\n",
                         account.GetAccountName().c_str(), CMailboxSecurity::kUnencryptedWarning);
        if (bTsv)
            out += CCliText::TsvLine(Fields(i, *watcher.AccountAt(i)));
        else
            table.AddRow(Fields(i, *watcher.AccountAt(i)));
    }
    if (!bTsv)
        out = table.Render();
    std::fputs(out.c_str(), stdout);
    return EXIT_OK;
}
} // namespace

void AddAccountCommands(std::vector<CCliCommand>& table) {
    table.push_back({"account",
                     "add",
                     "account add --name NAME --server HOST [--security tls|starttls|none] "
                     "[--port N] [--user USER] [--timeout SECONDS] [--no-filter] "
                     "[--authserv-id ID]",
                     "add a mailbox; the password is read from standard input",
                     "Adds a POP3 mailbox at the end of the mailbox list. The password is read "
                     "as one line from standard input (with echo off on a terminal), never "
                     "from an argument. The name, server and user are stored without "
                     "surrounding blanks; the name must not be in use. --security says how "
                     "the connection is protected: tls (TLS from the first byte, port 995), "
                     "starttls (STLS before the login, port 110; the check fails when the "
                     "server does not offer it) or none (plain text, port 110: the password "
                     "crosses the network unencrypted). --authserv-id as for account set. "
                     "Defaults: tls on port 995, timeout 30 seconds (1 to 600), spam checks on, "
                     "no authserv-id.",
                     {{"name", true},
                      {"server", true},
                      {"security", true},
                      {"port", true},
                      {"user", true},
                      {"timeout", true},
                      {"no-filter", false},
                      {"authserv-id", true}},
                     0,
                     0,
                     true,
                     RunAdd});
    table.push_back({"account",
                     "list",
                     "account list [--tsv]",
                     "list the mailboxes",
                     "Lists the mailboxes in check order: index, name, server, port, user, "
                     "timeout in seconds, spam checks on or off, the state of the last check, "
                     "the text of the last error and the security (tls, starttls, none). Each "
                     "mailbox whose password is sent unencrypted gets a warning on standard "
                     "error. With --tsv one tab-separated line per mailbox and no heading.",
                     {{"tsv", false}},
                     0,
                     0,
                     false,
                     RunList});
    table.push_back({"account",
                     "test",
                     "account test NAME",
                     "log in to a mailbox once to see that its settings work",
                     "Connects to the mailbox's server with its security and port, logs in "
                     "with its user name and password and logs out again (QUIT); no message is "
                     "read or changed and no file is written. Prints what was reached; when the "
                     "login fails, says why on standard error, with what the server said where "
                     "it said something, and exits with status 1. NAME is the mailbox's name, "
                     "or #INDEX.",
                     {},
                     1,
                     1,
                     false,
                     RunTest});
    table.push_back({"account",
                     "remove",
                     "account remove NAME",
                     "remove a mailbox with its message records",
                     "Removes the mailbox, all its message records and its own sound. NAME is "
                     "the mailbox's name, or #INDEX.",
                     {},
                     1,
                     1,
                     true,
                     RunRemove});
    table.push_back({"account",
                     "set",
                     "account set NAME [--name NEW] [--server HOST] [--security tls|starttls|none] "
                     "[--port N] [--user USER] [--timeout SECONDS] [--filter on|off] "
                     "[--password-stdin] [--trust-fingerprint SHA256|none] [--authserv-id ID] "
                     "[--sound FILE|default]",
                     "change a mailbox",
                     "Changes the given fields of a mailbox and keeps the others. With "
                     "--password-stdin the new password is read as one line from standard "
                     "input. A new name must not be in use by another mailbox. A new "
                     "--security brings its usual port unless --port is given or the mailbox "
                     "uses another port than the usual one. --trust-fingerprint trusts the one "
                     "certificate with that SHA-256 fingerprint (as the failed check showed "
                     "it) for the mailbox's server and port, even when it does not verify; a "
                     "changed certificate is refused again. none ends that trust. "
                     "--authserv-id names the mail server as it signs its Authentication-Results "
                     "lines (such as mx.example.com); the spam checks then trust only those "
                     "lines. An empty ID forgets it. The id is kept in the profile under the "
                     "mailbox's name and follows a new name. --sound "
                     "gives the mailbox a new-mail sound of its own, played when a check "
                     "finds new mail there first (default: the sound of the settings).",
                     {{"name", true},
                      {"server", true},
                      {"security", true},
                      {"trust-fingerprint", true},
                      {"port", true},
                      {"user", true},
                      {"timeout", true},
                      {"filter", true},
                      {"sound", true},
                      {"password-stdin", false},
                      {"authserv-id", true}},
                     1,
                     1,
                     true,
                     RunSet});
}
