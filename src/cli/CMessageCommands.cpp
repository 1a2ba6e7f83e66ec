// messages | mark | show: the message records of the mailboxes, the flags the
// e-mail list's commands set for the next check, and the stored text.
#include <cstdio>

#include "CCliCommand.h"
#include "CCliSession.h"
#include "CCliText.h"
#include "CTextTable.h"
#include "check/CMailWatcher.h"
#include "records/CAccountList.h"
#include "records/CRecordChanges.h"
#include "text/CReadableText.h"

namespace {
// RunShow prints one of these two notices in place of a text that was not downloaded.
const char* kTooBigNotice =
    "Message text too big for automatic download - Use Display Message to View";
const char* kNoDownloadNotice = "Automatic message download disabled - Use Display Message to View";

// The state the e-mail list's icon shows: a deletion mark over a query over seen.
std::string StateName(std::uint32_t flags) {
    // The first match wins, so a record with both MI_DELETE and MI_QUERY reads "delete".
    if (flags & MI_DELETE)
        return "delete";
    if (flags & MI_QUERY)
        return "query";
    if (flags & MI_SEEN)
        return "seen";
    // None of the three bits is set. Other flags, such as MI_ATTACHMENT, do not change the state
    // name.
    return "new";
}

// The values as the e-mail list shows them (decoded, UTF-8), or with `raw`
// the bytes the record keeps. Control characters stay for the table or the
// TSV escaping to deal with.
void AddRecords(const CPopAccounts& account, bool tsv, bool raw, CTextTable& table,
                std::string& out) {
    // One place decides between decoded and raw, so the table and the TSV lines treat a header
    // value alike.
    const auto shown = [raw](std::string_view bytes) {
        return raw ? std::string(bytes) : CReadableText::DecodeHeader(bytes);
    };
    // The printed index is the record's position in its own mailbox and starts at 0 again for each
    // one.
    for (int i = 0; i < account.MessageCount(); ++i) {
        const CMessageInfo& m = *account.MessageAt(i);
        if (tsv) {
            // Ten fields, in the order that the help text of "messages" promises. Scripts read
            // them by position, so a change here has to be made there too. Size is the fourth
            // field here but the eighth column of the table.
            out += CCliText::TsvLine({account.GetAccountName(), std::to_string(i),
                                      CCliText::Hex2(m.m_dwFlags), std::to_string(m.m_nSize),
                                      shown(m.GetFrom()), shown(m.GetTo()), shown(m.GetSubject()),
                                      shown(m.GetDate()), shown(m.GetReplyTo()),
                                      shown(m.GetQueryReason())});
            continue;
        }
        // The nine cells follow the column titles given to the table in RunMessages.
        table.AddRow({account.GetAccountName(), std::to_string(i), StateName(m.m_dwFlags),
                      m.HasFlag(MI_ATTACHMENT) ? "yes" : "", shown(m.GetFrom()),
                      shown(m.GetSubject()), shown(m.GetDate()), std::to_string(m.m_nSize),
                      shown(m.GetQueryReason())});
    }
}

int RunMessages(CCliSession& session, const CCommandLine& args) {
    // Commands that only read pass false to Open; RunMark, which changes a record, passes true.
    if (!session.Open(false))
        return EXIT_BAD;
    CMailWatcher& watcher = session.Watcher();
    int only = -1;
    // A negative index means two things: no --mailbox was given, or the name was not found. The
    // second case has to return at once, or an unknown name would list every mailbox in the loop
    // below.
    if (args.Has("mailbox") && (only = session.FindAccount(args.Value("mailbox"))) < 0)
        return EXIT_BAD;
    const bool bTsv = args.Has("tsv");
    const bool bRaw = args.Has("raw");
    CTextTable table(
        {"Mailbox", "Index", "State", "Attach", "From", "Subject", "Date", "Size", "Query reason"});
    std::string out;
    for (int i = 0; i < watcher.AccountCount(); ++i)
        if (only < 0 || i == only)
            AddRecords(*watcher.AccountAt(i), bTsv, bRaw, table, out);
    // With --tsv the lines are already in out and the table has stayed empty, so it is not
    // rendered.
    if (!bTsv)
        out = table.Render();
    CCliSession::PrintMailText(out);
    return EXIT_OK;
}

int RunMark(CCliSession& session, const CCommandLine& args) {
    // Each Has counts as 0 or 1, so "--delete --seen" adds up to 2 and no action at all to 0. Both
    // are refused before the session is opened.
    const int actions =
        args.Has("delete") + args.Has("undelete") + args.Has("display") + args.Has("seen");
    if (actions != 1)
        return CCliSession::Fail("give exactly one of --delete, --undelete, --display, --seen");
    if (!session.Open(true))
        return EXIT_BAD;
    // Found only after Open has succeeded. The change below is made through this pointer, and
    // SaveMailData then has to run.
    CMessageInfo* record = session.FindRecord(args);
    if (!record)
        return EXIT_BAD;
    // Exactly one action is present by now, so the last else can only be --seen. A fifth action
    // would need its own branch here, a place in the sum above and an option in the command table.
    if (args.Has("delete"))
        CRecordChanges::ChangeDeletion(*record, CRecordChanges::Deletion::Mark);
    else if (args.Has("undelete"))
        CRecordChanges::ChangeDeletion(*record, CRecordChanges::Deletion::Unmark);
    else if (args.Has("display"))
        CRecordChanges::RequestText(*record);
    else
        CRecordChanges::MarkSeen(*record);
    // The exit code follows the save: a mark that could not be stored is reported as a failure.
    return session.SaveMailData() ? EXIT_OK : EXIT_BAD;
}

int RunShow(CCliSession& session, const CCommandLine& args) {
    if (!session.Open(false))
        return EXIT_BAD;
    const CMessageInfo* record = session.FindRecord(args);
    if (!record)
        return EXIT_BAD;
    // MI_TOO_BIG is tested first, so its notice is the one printed when both flags are set. Either
    // notice ends with EXIT_OK and ignores --raw, so a script cannot tell it from a printed text
    // by the exit code.
    if (record->HasFlag(MI_TOO_BIG))
        std::printf("%s\n", kTooBigNotice);
    else if (record->HasFlag(MI_NO_AUTO_DOWNLOAD))
        std::printf("%s\n", kNoDownloadNotice);
    else {
        std::string text;
        std::string error;
        // Reached only when neither flag is set; a text that cannot be read is then an error, with
        // the reason taken from ReadText.
        if (!record->ReadText(text, error))
            return CCliSession::Fail("the stored text of the message could not be read: " + error);
        CCliSession::PrintMailText(args.Has("raw") ? text : CReadableText::MessageText(text));
    }
    return EXIT_OK;
}
} // namespace

// The strings of an entry are the command, its second word (empty here), the usage line, the
// summary and the help. In the option list, true marks an option that takes a value, as "mailbox"
// does, and false a plain switch.
void AddMessageCommands(std::vector<CCliCommand>& table) {
    table.push_back(
        {"messages",
         "",
         "messages [--mailbox NAME] [--tsv] [--raw]",
         "list the message records",
         "Lists the message records of every mailbox, or of the named one, as the last check "
         "left them. Senders, subjects and the other header values are shown decoded, as the "
         "e-mail list shows them (encoded words and charsets converted to UTF-8); --raw shows "
         "the bytes the server sent instead. In the table a control character shows as ?. "
         "With --tsv one line per record with the tab-separated fields: mailbox name, record "
         "index, flags (0x and two hexadecimal digits), size, From, To, Subject, Date, "
         "Reply-To, query reason; a tab, CR, LF or backslash inside a value is written as "
         "\\t, \\r, \\n or \\\\, any other control character as \\x and two "
         "hexadecimal digits.",
         {{"mailbox", true}, {"tsv", false}, {"raw", false}},
         0,
         0,
         false,
         RunMessages});
    // The option list cannot say that the four actions exclude each other, so RunMark checks that
    // itself.
    table.push_back(
        {"mark",
         "",
         "mark --mailbox NAME --index I (--delete | --undelete | --display | --seen)",
         "mark a message for the next check",
         "Sets what the e-mail list's commands set: --delete marks the message to be deleted "
         "on the server by the next check of its mailbox and --undelete takes the mark away; "
         "--display asks the next check to download its text whatever its size; --seen marks "
         "it as seen.",
         {{"mailbox", true},
          {"index", true},
          {"delete", false},
          {"undelete", false},
          {"display", false},
          {"seen", false}},
         0,
         0,
         true,
         RunMark});
    table.push_back({"show",
                     "",
                     "show --mailbox NAME --index I [--raw]",
                     "print a message's text",
                     "Prints the message as the message bar shows it: its From, To, Subject and "
                     "Date decoded, then the text of its first text part with its transfer "
                     "encoding and charset decoded (HTML as plain text) and a line per "
                     "attachment. --raw prints the stored text as it was downloaded instead. "
                     "When the text was not downloaded (too big, or automatic download off; mark "
                     "--display and a check fetch it) the notice of the message bar is printed.",
                     {{"mailbox", true}, {"index", true}, {"raw", false}},
                     0,
                     0,
                     false,
                     RunShow});
}
