// settings get | set | list and log: the profile's settings by section and
// value name, read with the load rules and written as a whole, as every save
// of the tray program writes them; and the activity log.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CCliCommand.h"
#include "CCliSession.h"
#include "CCliText.h"
#include "CSettingsTable.h"
#include "check/CMailWatcher.h"
#include "forms/CSpamSettingsForm.h"
#include "records/CSafeFile.h"

namespace {
// Reports an unknown name itself and returns null, so the callers only have to return EXIT_BAD.
const CSettingsTable::CEntry* FindEntry(const std::string& section, const std::string& name) {
    const CSettingsTable::CEntry* entry = CSettingsTable::Find(section, name);
    if (!entry)
        CCliSession::Fail("no setting " + name + " in section " + section +
                          " (see tarnwick-cli settings list)");
    return entry;
}

int RunGet(CCliSession& session, const CCommandLine& args) {
    // The operands are indexed without a length check; this relies on the operand counts given in
    // AddSettingsCommands, 2 for get and 3 for set.
    const CSettingsTable::CEntry* entry = FindEntry(args.Operands()[0], args.Operands()[1]);
    if (!entry)
        return EXIT_BAD;
    session.Watcher().LoadSettings();
    // Printed as it is, without the escaping that RunList applies, so the output is the bare
    // value.
    std::printf("%s\n", CSettingsTable::Get(*entry, session.Watcher().Settings()).c_str());
    return EXIT_OK;
}

// A maximum size test of 0 bytes with Delete deletes every new message on
// the server: kept only with --yes, or when the user at the terminal says so.
bool ConfirmEveryMessage() {
    const std::string warning = CSpamSettingsForm::kEveryMessageWarning;
    // With no terminal there is nobody to ask, so the setting is refused and the message names
    // --yes as the way to keep it.
    if (!::isatty(STDIN_FILENO)) {
        CCliSession::Fail(warning + " Nothing was changed; add --yes to keep this setting.");
        return false;
    }
    // The question goes to standard error, so it still shows when standard output is redirected.
    std::fprintf(stderr, "%s\nKeep this setting? [y/N] ", warning.c_str());
    std::fflush(stderr);
    char answer[16] = {};
    // Only the first character counts: "y" and "Yes" agree, while an empty line, a leading space
    // or the end of input means no.
    const bool yes =
        std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y');
    if (!yes)
        CCliSession::Fail("nothing was changed");
    return yes;
}

int RunSet(CCliSession& session, const CCommandLine& args) {
    const CSettingsTable::CEntry* entry = FindEntry(args.Operands()[0], args.Operands()[1]);
    if (!entry)
        return EXIT_BAD;
    // Checked against a scratch copy first, so a refused value changes nothing.
    CSettings scratch;
    std::string error;
    // Needs no open session, so a value out of range is refused before the profile is opened for
    // changing.
    if (!CSettingsTable::Set(*entry, scratch, args.Operands()[2], error))
        return CCliSession::Fail(error);
    if (!session.Open(true))
        return EXIT_BAD;
    CSettings& settings = session.Watcher().Settings();
    // Taken before the change, so that only a change which brings this state about is asked about.
    // If the profile already deletes every message, setting PlaySound raises no question.
    const bool deletedEveryMessage = CSpamSettingsForm::DeletesEveryMessage(settings);
    // The result can be ignored: Set accepts or refuses by the entry and the text alone, and the
    // scratch copy has just accepted the same pair.
    CSettingsTable::Set(*entry, settings, args.Operands()[2], error);
    // The question comes last in the condition, so it is put only when the other tests call for
    // it. On a no, the settings in memory are already changed, but returning here skips
    // SaveSettings and the profile keeps its old value.
    if (!deletedEveryMessage && CSpamSettingsForm::DeletesEveryMessage(settings) &&
        !args.Has("yes") && !ConfirmEveryMessage())
        return EXIT_BAD;
    session.SaveSettings();
    // The outcome of the save is asked for separately, since the call above hands back nothing
    // that is used here.
    return session.ProfileWriteFailed() ? EXIT_BAD : EXIT_OK;
}

int RunList(CCliSession& session, const CCommandLine& args) {
    session.Watcher().LoadSettings();
    const CSettings& settings = session.Watcher().Settings();
    std::string out;
    // Lines come out in the order of the settings table, which does not depend on the values.
    for (const CSettingsTable::CEntry& entry : CSettingsTable::Entries()) {
        const std::string value = CSettingsTable::Get(entry, settings);
        if (args.Has("tsv"))
            out += CCliText::TsvLine({entry.m_pszSection, entry.m_pszName, value});
        else
            out += std::string(entry.m_pszSection) + " " + entry.m_pszName + " = " +
                   CCliText::EscapeField(value) + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return EXIT_OK;
}

int RunLog(CCliSession& session, const CCommandLine& args) {
    const bool bClear = args.Has("clear");
    // Clearing opens the session as a changing command does, printing as a reading one.
    if (!session.Open(bClear))
        return EXIT_BAD;
    const std::string path = session.Watcher().LogFilePath();
    if (bClear) {
        // Emptied in place, as the Clear Log button does; no log yet is nothing to clear.
        if (!CSafeFile::Exists(path))
            return EXIT_OK;
        // O_TRUNC alone does the clearing. Without O_CREAT, a log that vanished after the Exists
        // test gives an error and is not created anew.
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return CCliSession::Fail(path + ": " + std::strerror(errno));
        ::close(fd);
        return EXIT_OK;
    }
    // A missing log prints nothing and counts as success, as it does for --clear.
    if (!CSafeFile::Exists(path))
        return EXIT_OK;
    std::string text, error;
    if (!CSafeFile::Read(path, text, error))
        return CCliSession::Fail(path + ": " + error);
    CCliSession::PrintMailText(CCliText::ToUnixLines(text));
    return EXIT_OK;
}
} // namespace

void AddSettingsCommands(std::vector<CCliCommand>& table) {
    table.push_back({"settings",
                     "get",
                     "settings get SECTION VALUE",
                     "print one setting",
                     "Prints the setting as the program reads it (defaults for missing "
                     "values, the load rules applied). SECTION and VALUE are the profile's "
                     "names, for example: settings get Schedule CheckInterval.",
                     {},
                     2,
                     2,
                     false,
                     RunGet});
    // Each operand is one argument, so a name or value with a space needs quotes in a shell:
    // settings set Settings "Mail Client" NEW.
    table.push_back({"settings",
                     "set",
                     "settings set SECTION VALUE NEW [--yes]",
                     "change one setting",
                     "Changes the setting and writes all settings, as every save of the "
                     "program does. Numbers must lie in the range the options editors allow "
                     "(switches 0 or 1, StartDelay 1 to 30, CheckInterval 1 to 1500, ...). "
                     "A change that makes the maximum size test delete every message (larger "
                     "than 0 bytes with Delete) is asked about on a terminal; --yes keeps it "
                     "without asking.",
                     {{"yes", false}},
                     3,
                     3,
                     true,
                     RunSet});
    table.push_back({"settings",
                     "list",
                     "settings list [--tsv]",
                     "print every setting",
                     "Prints every setting as \"SECTION VALUE = value\", or with --tsv as "
                     "tab-separated section, value name and value.",
                     {{"tsv", false}},
                     0,
                     0,
                     false,
                     RunList});
    // One handler serves both uses; RunLog branches on --clear.
    table.push_back({"log",
                     "",
                     "log [--clear]",
                     "print or clear the activity log",
                     "Prints the activity log, or with --clear empties it.",
                     {{"clear", false}},
                     0,
                     0,
                     false,
                     RunLog});
}
