// account add | list | remove | set: the mailbox list, with the checks of the
// mailbox dialogs (a name unique after trimming, a server, a port, a timeout
// of 1 to 600 seconds).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QProcess>
#include <QUrl>

#include "CCliCommand.h"
#include "CCliSession.h"
#include "CCliText.h"
#include "CPasswordInput.h"
#include "CTextTable.h"
#include "check/CAuthservIds.h"
#include "check/CCertificateTrust.h"
#include "check/CMailWatcher.h"
#include "forms/CAccountValidation.h"
#include "forms/CLoginTry.h"
#include "forms/CMailboxSecurity.h"
#include "qtprofile/COAuthSignIn.h"
#include "qtprofile/CQtProfileStore.h"
#include "records/CAccountList.h"
#include "records/CSecureWipe.h"
#include "services/CMailboxSignIn.h"
#include "services/COAuthProviders.h"
#include "services/CTokenCommand.h"

namespace {
// The fields an add or set command gives, checked before anything is loaded.
struct CAccountInput {
    // A deleted copy also rules out an implicit move, so the password stays in the one object
    // whose destructor wipes it. The helpers below therefore take this struct by reference.
    CAccountInput() = default;
    CAccountInput(const CAccountInput&) = delete;
    CAccountInput& operator=(const CAccountInput&) = delete;
    // The plain password is not left behind in freed memory.
    ~CAccountInput() { CSecureWipe::Wipe(m_strPassword); }

    // Each flag says that its field is to be applied. Apply and the store steps skip a field whose
    // flag is false, so code that fills in a value itself, as RunAdd does for a provider's server,
    // must set the flag too.
    bool m_bName = false, m_bServer = false, m_bPort = false, m_bUser = false;
    bool m_bTimeout = false, m_bFilter = false, m_bPassword = false;
    bool m_bSecurity = false, m_bTrust = false, m_bAuthservId = false, m_bSound = false;
    // Name, server and user are held trimmed; the password is held exactly as it was read, since a
    // blank may belong to it.
    std::string m_strName, m_strServer, m_strUser, m_strPassword;
    std::string m_strAuthservId; // "" forgets the mailbox's id
    // RunAdd sets m_bSecurity even when --security is absent, and then this default is what the
    // new mailbox gets.
    std::int32_t m_nSecurity = CMailboxSecurity::kDefault;
    // The fingerprint in its normal form; "" forgets the trust.
    std::string m_strTrust;
    // The mailbox's own sound as a full path; "" for the global sound.
    std::string m_strSound;
    // These starting values reach no account by themselves, because Apply copies them only under
    // their flags. Without --port the port comes from PortAfterChange, not from this 110.
    std::int32_t m_nPort = 110;
    // Held in milliseconds, while the option and the list speak of seconds.
    std::uint32_t m_dwTimeout = 30000;
    std::int32_t m_bAlwaysFilter = 1;
    // The sign-in: each given field replaces the mailbox's.
    bool m_bAuth = false, m_bProvider = false, m_bClientId = false, m_bTokenCommand = false;
    // Only meaningful when m_bAuth is set, which --provider or --token-command may also do;
    // MethodOr makes that choice for callers.
    CMailboxSignIn::Method m_method = CMailboxSignIn::Method::Password;
    std::string m_strProvider, m_strClientId, m_strTokenCommand;
    // The provider's server and port, for a new mailbox without --server.
    COAuthProviders::SProvider m_provider;

    // False means the stored sign-in is not touched at all: both commands then skip ApplySignIn,
    // and account set does not count a sign-in among the fields to change.
    bool HasSignIn() const { return m_bAuth || m_bProvider || m_bClientId || m_bTokenCommand; }
    // The method the mailbox will have, `current` when none is given.
    CMailboxSignIn::Method MethodOr(CMailboxSignIn::Method current) const {
        // For account add, `current` is Password. With no sign-in option that comes back and a
        // password is read; with --provider google alone, ParseSignIn has already set m_bAuth, so
        // OAuth2 comes back and none is read.
        return m_bAuth ? m_method : current;
    }
};

// --auth, --provider, --client-id and --token-command.
bool ParseSignIn(const CCommandLine& args, CAccountInput& in) {
    // --auth has to be read first, because the options below choose a method only while m_bAuth is
    // still false. With --auth password --provider google the method stays Password and the
    // provider is merely stored beside it.
    if (args.Has("auth")) {
        if (!CMailboxSignIn::FromWord(args.Value("auth"), in.m_method)) {
            CCliSession::Fail("--auth takes password, plain, oauth2 or command, not '" +
                              args.Value("auth") + "'");
            return false;
        }
        in.m_bAuth = true;
    }
    if (args.Has("provider")) {
        // Providers may also be described in the profile.
        const CQtProfileStore profile;
        // Besides checking the word, this fills in.m_provider, from which RunAdd later takes the
        // server and port.
        if (!COAuthProviders::Find(args.Value("provider"), in.m_provider, &profile)) {
            CCliSession::Fail("--provider takes google or microsoft, not '" +
                              args.Value("provider") + "'");
            return false;
        }
        in.m_bProvider = true;
        // The name kept is the one from the entry that was found, not the text as typed.
        in.m_strProvider = in.m_provider.m_strName;
        // A provider is an OAuth2 sign-in unless told otherwise.
        if (!in.m_bAuth) {
            in.m_bAuth = true;
            in.m_method = CMailboxSignIn::Method::OAuth2;
        }
    }
    if (args.Has("client-id")) {
        // The flag is set even for an empty value, so an empty --client-id replaces a stored id
        // with nothing, while leaving the option out keeps the stored one.
        in.m_bClientId = true;
        in.m_strClientId = CAccountValidation::Trim(args.Value("client-id"));
        if (CAccountValidation::HasControl(in.m_strClientId)) {
            CCliSession::Fail("the client id must not hold control characters");
            return false;
        }
        // Measured after trimming, so surrounding blanks do not count towards the limit.
        if (in.m_strClientId.size() > CMailboxSignIn::kMaxClientId) {
            CCliSession::Fail("the client id must be at most " +
                              std::to_string(CMailboxSignIn::kMaxClientId) + " characters long");
            return false;
        }
    }
    if (args.Has("token-command")) {
        // The words serve only to prove that the command can be split; they are dropped
        // afterwards, and the text as given is what gets stored.
        std::vector<std::string> words;
        std::string reason;
        if (!CTokenCommand::Split(args.Value("token-command"), words, reason)) {
            CCliSession::Fail("the token command cannot be used: " + reason);
            return false;
        }
        in.m_bTokenCommand = true;
        in.m_strTokenCommand = args.Value("token-command");
        // When --provider came without --auth, m_bAuth is already true here. Both options together
        // therefore mean OAuth2, with the command stored but not chosen.
        if (!in.m_bAuth) {
            in.m_bAuth = true;
            in.m_method = CMailboxSignIn::Method::TokenCommand;
        }
    }
    return true;
}

// Stores the given sign-in fields for the mailbox `name`; false (said why)
// when the method would lack what it needs.
bool ApplySignIn(CMailWatcher& watcher, const CAccountInput& in, const std::string& name) {
    // Starts from what the profile holds under this name and lays the given fields over it, so a
    // change of one field keeps the others. The caller must pass the name the mailbox has after
    // any renaming.
    CMailboxSignIn signIn = CMailboxSignIn::Load(watcher.Profile(), name);
    if (in.m_bAuth)
        signIn.m_method = in.m_method;
    if (in.m_bProvider)
        signIn.m_strProvider = in.m_strProvider;
    if (in.m_bClientId)
        signIn.m_strClientId = in.m_strClientId;
    if (in.m_bTokenCommand)
        signIn.m_strTokenCommand = in.m_strTokenCommand;
    // The needs are checked on the merged result, not on the options alone: --auth oauth2 without
    // --provider passes for a mailbox that already has a provider stored, and fails for a new one.
    if (signIn.m_method == CMailboxSignIn::Method::OAuth2 && signIn.m_strProvider.empty()) {
        CCliSession::Fail("--auth oauth2 needs --provider google or microsoft");
        return false;
    }
    if (signIn.m_method == CMailboxSignIn::Method::TokenCommand &&
        signIn.m_strTokenCommand.empty()) {
        CCliSession::Fail("--auth command needs --token-command 'PROGRAM ARGUMENTS'");
        return false;
    }
    // Reached only when both checks passed, so a refused combination leaves the stored sign-in as
    // it was.
    if (!signIn.Save(watcher.Profile(), name)) {
        CCliSession::Fail("cannot store the sign-in method in the profile");
        return false;
    }
    return true;
}

// Shared by account add and account set. It stops at the first bad value, having already printed
// why, so callers just return EXIT_BAD. It demands no option; which ones a command needs is the
// caller's check. It runs before the session is opened, so a mistyped value changes no mailbox.
bool ParseInput(const CCommandLine& args, CAccountInput& in) {
    if (args.Has("name")) {
        in.m_bName = true;
        in.m_strName = CAccountValidation::Trim(args.Value("name"));
        // Tested after trimming, so a name made of blanks alone is refused as empty too.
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
        // The host and the port are kept as separate fields, so a text such as pop.example.com:995
        // is turned down rather than split here.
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
        // Unlike the name and the server, an empty user name is accepted: an empty --user sets the
        // flag and clears the field.
        in.m_strUser = CAccountValidation::Trim(args.Value("user"));
        if (CAccountValidation::HasControl(in.m_strUser)) {
            CCliSession::Fail("the user name must not hold control characters");
            return false;
        }
    }
    // One variable serves both numeric options. ParseNumber checks the range before either cast
    // below narrows the value.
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
        // Seconds become milliseconds. The largest value allowed, 600, gives 600000, which fits
        // easily in 32 bits.
        in.m_dwTimeout = static_cast<std::uint32_t>(number) * 1000;
    }
    // The usage of account add offers this bare switch and that of account set offers --filter on
    // or off; both end in the same two fields. A --filter value, read further down, would
    // overwrite this one.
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
        // An empty result stands for an unusable fingerprint as well as for the word none, so the
        // test below looks at the given text to tell them apart. None in any letter case passes
        // and leaves m_strTrust empty, which RunSet takes as an order to forget the trust.
        in.m_strTrust = CCertificateInfo::NormalFingerprint(given);
        if (in.m_strTrust.empty() && CCliText::Lower(given) != "none") {
            CCliSession::Fail("--trust-fingerprint takes the certificate's SHA-256 fingerprint "
                              "(64 hex digits, in pairs joined by colons or not) or none, not '" +
                              given + "'");
            return false;
        }
        in.m_bTrust = true;
    }
    if (!ParseSignIn(args, in))
        return false;
    if (args.Has("sound")) {
        const std::string given = args.Value("sound");
        in.m_bSound = true;
        // For the word default, m_strSound stays empty while m_bSound is true. RunSet then stores
        // the empty path, which puts the mailbox back on the global sound.
        if (CCliText::Lower(given) != "default") {
            // The tray program runs from another folder: the path is kept whole.
            std::error_code error;
            const std::filesystem::path path = std::filesystem::absolute(given, error);
            // Both filesystem calls report through `error` instead of throwing, so a path that is
            // missing or cannot be examined ends in the message below. A folder is refused too, as
            // it is no regular file.
            if (given.empty() || error || !std::filesystem::is_regular_file(path, error)) {
                CCliSession::Fail("--sound takes a sound file or default, and '" + given +
                                  "' is not a file");
                return false;
            }
            // Takes out dots and doubled separators by text alone. Run in /home/u, ./ding.wav
            // first becomes /home/u/./ding.wav and is stored as /home/u/ding.wav.
            in.m_strSound = path.lexically_normal().string();
        }
    }
    if (args.Has("authserv-id")) {
        // The answer is the reason for refusing the id, and an empty answer means that it can be
        // used. The id is then stored in its normal form, not as typed.
        const std::string refusal = CAuthservIds::Refusal(args.Value("authserv-id"));
        if (!refusal.empty()) {
            CCliSession::Fail("--authserv-id '" + args.Value("authserv-id") + "': " + refusal);
            return false;
        }
        in.m_bAuthservId = true;
        in.m_strAuthservId = CAuthservIds::Normal(args.Value("authserv-id"));
    }
    if (args.Has("filter")) {
        // Compared in lower case, so ON and Off are accepted as well; the message quotes the value
        // as it was typed.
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

// Kept apart from ParseInput so that nobody is asked for a password before the other options have
// passed. The line goes straight into the field that the destructor of CAccountInput wipes,
// whichever way the command ends.
bool ReadPassword(CAccountInput& in) {
    if (!CPasswordInput::ReadLine(in.m_strPassword)) {
        CCliSession::Fail("no password on standard input (give it as one line)");
        return false;
    }
    // A POP3 command ends with a carriage return and a line feed, and AUTH PLAIN parts its fields
    // with NUL bytes, so a password holding either byte could not be sent as it is.
    if (!CAccountValidation::PasswordSendable(in.m_strPassword)) {
        CCliSession::Fail("the password must not contain a carriage return or a NUL byte");
        return false;
    }
    // Set only after both checks, so Apply does not see a password that was refused.
    in.m_bPassword = true;
    return true;
}

// The name is refused when another account than `self` already has it.
bool NameIsFree(CMailWatcher& watcher, const std::string& name, int self) {
    // `self` is the index of the mailbox being renamed, or -1 for one that does not exist yet.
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
    // Must follow the port step above, which compares the old security with the new one. For
    // example, a starttls mailbox on port 110 switched to tls moves to 995, while one on port 1100
    // stays there. Assigning first would hide the old choice.
    if (in.m_bSecurity)
        account.m_nSecurity = in.m_nSecurity;
    // A port given on the command line wins, since the step that works out the usual port is
    // skipped when m_bPort is set.
    if (in.m_bPort)
        account.m_nPort = in.m_nPort;
    // Milliseconds on both sides; ParseInput has already converted the value.
    if (in.m_bTimeout)
        account.m_dwTimeout = in.m_dwTimeout;
    if (in.m_bFilter)
        account.m_bAlwaysFilter = in.m_bAlwaysFilter;
    return true;
}

// The id given, under the mailbox's name as it is now.
bool StoreAuthservId(CMailWatcher& watcher, const CAccountInput& in, const std::string& name) {
    // The flag is tested first, so Set is not called unless the option was given. An empty id with
    // the flag set does reach Set, and that is how an id is forgotten.
    if (in.m_bAuthservId && !watcher.AuthservIds().Set(name, in.m_strAuthservId)) {
        CCliSession::Fail("cannot store the authserv-id in the profile");
        return false;
    }
    return true;
}

// Works in a fixed order: options, password, session, name check, new account, fields, save. All
// input is gathered before the session opens, so a bad option or a missing password ends the
// command without opening it.
int RunAdd(CCliSession& session, const CCommandLine& args) {
    // A provider can stand in for the server because its entry brings one; a name has no such
    // substitute.
    if (!args.Has("name") || (!args.Has("server") && !args.Has("provider")))
        return CCliSession::Fail("account add needs --name and --server");
    CAccountInput in;
    if (!ParseInput(args, in))
        return EXIT_BAD;
    // A mailbox that signs in with a token has no password to read.
    const CMailboxSignIn::Method method = in.MethodOr(CMailboxSignIn::Method::Password);
    // Only these two methods use an access token. Password and plain both send the mailbox's
    // password, so for them the line from standard input is required.
    const bool token =
        method == CMailboxSignIn::Method::OAuth2 || method == CMailboxSignIn::Method::TokenCommand;
    if (!token && !ReadPassword(in))
        return EXIT_BAD;
    // The provider's address fills only what was left open. With --provider google --port 1995 the
    // server is the provider's and the port stays 1995. When --server is given, neither value is
    // taken from the provider, and the port follows the security choice. Account set does not use
    // the provider's address at all.
    if (in.m_bProvider && !in.m_bServer) {
        in.m_bServer = true;
        in.m_strServer = in.m_provider.m_strServer;
        if (!in.m_bPort) {
            in.m_bPort = true;
            in.m_nPort = in.m_provider.m_nPort;
        }
    }
    // New mailboxes are encrypted unless told otherwise.
    in.m_bSecurity = true;
    if (!session.Open(true))
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    // No mailbox has the index -1, so every existing name counts as taken, with no exception for a
    // mailbox keeping its own.
    if (!NameIsFree(watcher, in.m_strName, -1))
        return EXIT_BAD;
    // The account exists from here on, so a failure while its fields or sign-in are set has to
    // take it out again.
    CPopAccounts* account = watcher.NewAccount();
    if (!account)
        return EXIT_BAD;
    // A mailbox given no sign-in keeps none in the profile (it signs in with its password).
    if (!Apply(in, *account) || (in.HasSignIn() && !ApplySignIn(watcher, in, in.m_strName))) {
        // Relies on NewAccount putting the mailbox last: with three mailboxes before, the count is
        // now four and the new one has index 3. Nothing may add another account between the two
        // calls.
        watcher.RemoveAccount(watcher.AccountCount() - 1);
        return EXIT_BAD;
    }
    if (!StoreAuthservId(watcher, in, in.m_strName))
        return EXIT_BAD;
    // The mail data is saved by this last step alone; every failing return above leaves without
    // it.
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

// Follows the order of RunAdd, but starts from an existing mailbox and touches only flagged
// fields. The steps after Apply depend on its result, because they use the name, server and port
// the mailbox then has.
int RunSet(CCliSession& session, const CCommandLine& args) {
    CAccountInput in;
    if (!ParseInput(args, in))
        return EXIT_BAD;
    // --password-stdin is looked up in the arguments because m_bPassword is not set until the
    // password has been read, which happens only after this test.
    const bool bAny = in.m_bName || in.m_bServer || in.m_bUser || in.m_bPort || in.m_bTimeout ||
                      in.m_bFilter || in.m_bSecurity || in.m_bTrust || in.m_bAuthservId ||
                      in.HasSignIn() || in.m_bSound || args.Has("password-stdin");
    if (!bAny)
        return CCliSession::Fail("account set needs at least one field to change");
    // Unlike account add, a password is read only on request; otherwise a change of, say, the
    // timeout alone would wait for input.
    if (args.Has("password-stdin") && !ReadPassword(in))
        return EXIT_BAD;
    if (!session.Open(true))
        return EXIT_BAD;
    // Takes the mailbox's name or #INDEX. Reading element 0 depends on the command's table entry,
    // which asks for one operand.
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    // Keeping its own name is always allowed, as in the Amend Mailbox dialog.
    CPopAccounts& account = *watcher.AccountAt(index);
    // The name is compared with the current one first, so a --name that changes nothing skips the
    // search.
    if (in.m_bName && in.m_strName != account.GetAccountName() &&
        !NameIsFree(watcher, in.m_strName, index))
        return EXIT_BAD;
    // A copy, not a reference: Apply may replace the account's name on the next step, and
    // MailboxRenamed needs the old one to find what was stored under it.
    const std::string formerName = account.GetAccountName();
    if (!Apply(in, account))
        return EXIT_BAD;
    // The authserv-id and the sound go with the mailbox to its new name.
    watcher.MailboxRenamed(formerName, index);
    // Comes after MailboxRenamed, so the id is stored under the new name and an id given now
    // replaces the one that was carried over.
    if (!StoreAuthservId(watcher, in, account.GetAccountName()))
        return EXIT_BAD;
    // An empty m_strSound is passed on as well; it stands for the global sound.
    if (in.m_bSound && !watcher.MailboxSounds().Set(account.GetAccountName(), in.m_strSound))
        return CCliSession::Fail("cannot store the mailbox's sound in the profile");
    if (in.HasSignIn() && !ApplySignIn(watcher, in, account.GetAccountName()))
        return EXIT_BAD;
    // The trust goes with the server and port the mailbox has now.
    if (in.m_bTrust) {
        // Trust is recorded per server and port, not per mailbox name. If the same command moves a
        // starttls mailbox from port 110 to tls, the fingerprint is stored for port 995, because
        // Apply has already changed the port.
        CCertificateTrust& trust = watcher.CertificateTrust();
        const bool stored = in.m_strTrust.empty()
                                ? trust.Forget(account.GetServer(), account.m_nPort)
                                : trust.Trust(account.GetServer(), account.m_nPort, in.m_strTrust);
        if (!stored)
            return CCliSession::Fail("cannot store the trusted certificate in the profile");
    }
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

// Finds the mailbox and hands the whole sign-in to SignInMailbox, giving it only a way to show the
// address. There is no SaveMailData call here, unlike in the other commands that open the session
// with true.
int RunSignIn(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(true))
        return EXIT_BAD;
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    CPopAccounts& account = *watcher.AccountAt(index);
    // Passed to SignInMailbox to present the address. It is printed in any case; the browser is
    // started only as an extra, detached so that this program does not wait for it, and a failed
    // start is ignored because the address can still be opened by hand.
    const auto show = [](const QUrl& url) {
        // The encoded form is plain ASCII, so the same bytes can be printed as they are and turned
        // into a QString with fromLatin1. The array is kept in a variable because constData points
        // into it.
        const QByteArray text = url.toEncoded();
        std::printf("Open this address in a browser to sign in (Tarnwick waits five minutes):\n"
                    "%s\n",
                    text.constData());
        // Output to a pipe or a file is buffered in blocks; without the flush the address might
        // not appear until the wait for the browser was over.
        std::fflush(stdout);
        // The desktop's browser, where there is a desktop.
        if (!qEnvironmentVariableIsEmpty("DISPLAY") ||
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(text)});
    };
    std::string error;
    if (!COAuthSignIn::SignInMailbox(watcher, account, show, error))
        return CCliSession::Fail(error);
    std::printf("Signed in: %s\n", account.GetAccountName().c_str());
    return EXIT_OK;
}

int RunRemove(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(true))
        return EXIT_BAD;
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    // Takes the mailbox out of the loaded list; the save that follows makes it last, and its
    // failure becomes the exit status.
    session.Watcher().RemoveAccount(index);
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

// Opens the session with false, as account list does, and saves nothing. The exit status tells the
// outcomes apart: EXIT_CHECK_FAILED means a login was tried and failed, EXIT_BAD that it did not
// get as far as a try.
int RunTest(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(false))
        return EXIT_BAD;
    const int index = session.FindAccount(args.Operands()[0]);
    if (index < 0)
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    CPopAccounts& account = *watcher.AccountAt(index);
    // The login uses the stored settings of the account together with the certificate trust, so a
    // fingerprint accepted through account set counts here too.
    const CLoginTry::CResult result =
        CLoginTry::Run(watcher.CertificateTrust(), account, watcher.LoginSecret());
    if (result.bLoggedIn) {
        std::printf("%s\n", CCliText::ForTerminal(CLoginTry::SuccessText(account.GetServer(),
                                                                         account.m_nPort,
                                                                         account.m_nSecurity))
                                .c_str());
        return EXIT_OK;
    }
    // The text may quote what the server said, so it goes through ForTerminal before it is
    // printed.
    CCliSession::Fail(CCliText::ForTerminal(
        CLoginTry::FailureText(account.GetServer(), account.m_nPort, account.m_nSecurity, result)));
    // Comes after the failure message, so that the suggestion reads as an answer to it.
    session.SuggestTrust(index);
    return EXIT_CHECK_FAILED;
}

// The sign-in as account list shows it: the method, with the provider.
std::string SignInText(const CMailboxSignIn& signIn) {
    // Gives, for example, "oauth2 (google)". The provider is shown for OAuth2 alone, because
    // ApplySignIn keeps a stored provider when the method changes: a mailbox set back to password
    // would otherwise still be listed with one.
    std::string text = CMailboxSignIn::Word(signIn.m_method);
    if (signIn.m_method == CMailboxSignIn::Method::OAuth2 && !signIn.m_strProvider.empty())
        text += " (" + signIn.m_strProvider + ")";
    return text;
}

// The order must match the headings in RunList one for one. The tab-separated output has no
// heading, so its readers go by position; moving or inserting a column shifts what they read. The
// timeout is turned back into whole seconds, 30000 becoming 30.
std::vector<std::string> Fields(int index, const CPopAccounts& a, const CProfileStore& profile) {
    return {std::to_string(index),
            a.GetAccountName(),
            a.GetServer(),
            std::to_string(a.m_nPort),
            a.GetUserName(),
            std::to_string(a.m_dwTimeout / 1000),
            a.m_bAlwaysFilter ? "on" : "off",
            a.m_bError ? "failed" : "ok",
            a.GetError(),
            CMailboxSecurity::Word(a.m_nSecurity),
            SignInText(CMailboxSignIn::Load(profile, a.GetAccountName()))};
}

// Goes through the mailboxes once, printing warnings as it meets them and collecting the rows, and
// writes the rows to standard output at the end.
int RunList(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(false))
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    const bool bTsv = args.Has("tsv");
    CTextTable table({"Index", "Name", "Server", "Port", "User", "Timeout", "Filter", "State",
                      "Last error", "Security", "Sign-in"});
    std::string out;
    for (int i = 0; i < watcher.AccountCount(); ++i) {
        const CPopAccounts& account = *watcher.AccountAt(i);
        // The warning goes to standard error, so it does not mix with the rows a script reads from
        // standard output. The sign-in is loaded to let the text speak of a token or a password,
        // whichever the mailbox sends.
        if (CMailboxSecurity::SendsPasswordInClear(account.m_nSecurity))
            std::fprintf(
                stderr, "tarnwick-cli: warning: %s: %s\n", account.GetAccountName().c_str(),
                CMailboxSecurity::UnencryptedWarning(
                    account.m_nSecurity,
                    CMailboxSignIn::Load(watcher.Profile(), account.GetAccountName()).UsesToken()));
        // Lines for --tsv are complete at once and are appended directly; rows for the table wait
        // in `table` until all are known.
        if (bTsv)
            out += CCliText::TsvLine(Fields(i, *watcher.AccountAt(i), watcher.Profile()));
        else
            table.AddRow(Fields(i, *watcher.AccountAt(i), watcher.Profile()));
    }
    if (!bTsv)
        out = table.Render();
    // Written with fputs, so a percent sign in a name or an error text is not taken for a format.
    std::fputs(out.c_str(), stdout);
    return EXIT_OK;
}
} // namespace

// What add and set say about the sign-in options.
#define SIGN_IN_HELP                                                                               \
    "--auth says how the mailbox signs in: password (USER and PASS), plain (AUTH PLAIN with the "  \
    "password), oauth2 (an access token of --provider, after account signin in the browser) or "   \
    "command (the first line the --token-command program prints is the access token; it runs "     \
    "without a shell, for at most 10 seconds). --provider google or microsoft alone means "        \
    "oauth2 and, for a new mailbox without --server, the provider's server on port 995; "          \
    "--client-id gives the mailbox a client id of its own. A mailbox that signs in with a token "  \
    "reads no password."

// Registers the account commands. Each entry holds the two command words, usage, summary, help,
// the options (true where a value follows), the least and greatest number of operands, a flag and
// the function to run. The flag agrees with what that function passes to session.Open, so change
// both together. A new option needs its entry here as well as its parsing in ParseInput or
// ParseSignIn.
void AddAccountCommands(std::vector<CCliCommand>& table) {
    table.push_back({"account",
                     "add",
                     "account add --name NAME --server HOST [--security tls|starttls|none] "
                     "[--port N] [--user USER] [--timeout SECONDS] [--no-filter] "
                     "[--authserv-id ID] [--auth password|plain|oauth2|command] "
                     "[--provider google|microsoft] [--client-id ID] "
                     "[--token-command 'PROGRAM ARGUMENTS']",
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
                     "no authserv-id. " SIGN_IN_HELP,
                     {{"name", true},
                      {"auth", true},
                      {"provider", true},
                      {"client-id", true},
                      {"token-command", true},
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
    // The column order in this help is the one Fields produces, and it is the only description
    // that users of --tsv have, so the two must change together.
    table.push_back({"account",
                     "list",
                     "account list [--tsv]",
                     "list the mailboxes",
                     "Lists the mailboxes in check order: index, name, server, port, user, "
                     "timeout in seconds, spam checks on or off, the state of the last check, "
                     "the text of the last error, the security (tls, starttls, none) and the "
                     "sign-in (password, plain, oauth2 with its provider, command). Each "
                     "mailbox whose password or access token is sent unencrypted gets a "
                     "warning on standard error. With --tsv one tab-separated line per "
                     "mailbox and no heading.",
                     {{"tsv", false}},
                     0,
                     0,
                     false,
                     RunList});
    // The help promises that no file is written, which holds only as long as RunTest opens the
    // session with false and does not save.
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
    // The provider and client id are no options here: they must have been stored by account add or
    // account set before.
    table.push_back({"account",
                     "signin",
                     "account signin NAME",
                     "sign a mailbox in to its OAuth2 provider in the browser",
                     "Signs the mailbox in to its OAuth2 provider (account add or set with "
                     "--provider): prints the provider's address, opens it in the desktop's "
                     "browser where there is one, and waits up to five minutes for the browser "
                     "to come back to a listener on 127.0.0.1. The tokens are kept with the "
                     "mailbox's secrets (the desktop's keyring, or Tarnwick's encrypted file); "
                     "checks then refresh the access token when it has expired. Without a "
                     "client id (the build's or --client-id) it says how to get one.",
                     {},
                     1,
                     1,
                     true,
                     RunSignIn});
    // NAME may be #INDEX, and indexes count from 0 as account list prints them; removing a mailbox
    // moves those after it down by one.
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
    // Holds the options that account add lacks: --filter, --sound, --trust-fingerprint and
    // --password-stdin. In return --no-filter is missing, since a change must be able to switch
    // the checks on as well as off.
    table.push_back({"account",
                     "set",
                     "account set NAME [--name NEW] [--server HOST] [--security tls|starttls|none] "
                     "[--port N] [--user USER] [--timeout SECONDS] [--filter on|off] "
                     "[--password-stdin] [--trust-fingerprint SHA256|none] [--authserv-id ID] "
                     "[--sound FILE|default] [--auth password|plain|oauth2|command] "
                     "[--provider google|microsoft] [--client-id ID] "
                     "[--token-command 'PROGRAM ARGUMENTS']",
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
                     "finds new mail there first (default: the sound of the settings)."
                     " " SIGN_IN_HELP,
                     {{"name", true},
                      {"auth", true},
                      {"provider", true},
                      {"client-id", true},
                      {"token-command", true},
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
