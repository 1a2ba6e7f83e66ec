// rule add | list | remove | move, blacklist add | show, friend add and
// test-message: the spam screen's lists, with the checks of the Filter Setup
// dialog, and a dry run of the engine on a header from a file.
#include <cstdio>
#include <utility>

#include "CCliCommand.h"
#include "CCliSession.h"
#include "CCliText.h"
#include "CTextTable.h"
#include "check/CMailWatcher.h"
#include "filter/CFilterEngine.h"
#include "filter/CFilterTables.h"
#include "forms/CAddSender.h"
#include "forms/CRuleValidation.h"
#include "forms/CSpamDryRun.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"

namespace {
// Indexed by the numeric value of FilterList, in both directions: Word casts a list to its index
// and ParseList casts the index back. The order here must therefore follow the enum.
const char* kListWords[] = {"subject", "sender", "header", "friends"};

const char* Word(FilterList list) {
    return kListWords[static_cast<int>(list)];
}

// Takes the short word or the list's base name, letter case ignored. The list is written only on a
// match, and a failure has already printed its error line, so callers just return EXIT_BAD.
bool ParseList(const std::string& text, FilterList& list) {
    for (int i = 0; i < 4; ++i) {
        const auto candidate = static_cast<FilterList>(i);
        if (CCliText::EqualsNoCase(text, kListWords[i]) ||
            CCliText::EqualsNoCase(text, CFilterNames::BaseName(candidate))) {
            list = candidate;
            return true;
        }
    }
    CCliSession::Fail("unknown rule list '" + text + "' (subject, sender, header or friends)");
    return false;
}

// Gives the engine's own list, not a copy, so a Swap or a removal through it acts on the loaded
// rules that SaveRules then has written.
CRuleList& ListOf(CFilterEngine& engine, FilterList list) {
    return *engine.ListByName(CFilterNames::BaseName(list));
}

// The condition by its name in the condition table, letter case ignored, and
// only among those the Filter Setup dialog offers for the list.
bool ParseCondition(const std::string& text, FilterList list, std::int32_t& condition) {
    // The position in the table is the condition number a rule stores. The search starts at 1, so
    // entry 0 cannot be chosen by name.
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(CFilterTables::kConditionNames.size());
         ++i) {
        if (!CCliText::EqualsNoCase(text, std::string(CFilterTables::kConditionNames[i])))
            continue;
        // A known name that does not fit the list gets a message of its own, so the user can tell
        // it from a misspelt one.
        if (!CRuleValidation::IsOffered(list, i)) {
            CCliSession::Fail("the condition '" + text + "' is not offered for the " + Word(list) +
                              " list");
            return false;
        }
        condition = i;
        return true;
    }
    CCliSession::Fail("unknown condition '" + text + "'");
    return false;
}

// The position in kActionNames is the action number a rule stores; the first three entries are
// tried. The action keeps its earlier value when the word is unknown.
bool ParseAction(const std::string& text, std::int32_t& action) {
    for (std::int32_t i = 0; i < 3; ++i) {
        if (CCliText::EqualsNoCase(text, std::string(CFilterTables::kActionNames[i]))) {
            action = i;
            return true;
        }
    }
    CCliSession::Fail("unknown action '" + text + "' (accept, query or delete)");
    return false;
}

// Prints the error line and gives false, so that a check can report and leave in one statement.
bool Refuse(const std::string& text) {
    CCliSession::Fail(text);
    return false;
}

// Either word is taken in any letter case, so Domain gives AP_DOMAIN_NAME. On any other word the
// part is left as it was.
bool ParsePart(const std::string& text, std::int32_t& part) {
    const std::string word = CCliText::Lower(text);
    if (word != "address" && word != "domain")
        return Refuse("--part takes address or domain, not '" + text + "'");
    part = word == "address" ? AP_EMAIL_ADDRESS : AP_DOMAIN_NAME;
    return true;
}

// Everything the rule add options say, checked before any file is read.
bool BuildRule(const CCommandLine& args, FilterList list, CRuleEntry& entry) {
    // An option that does not fit the list is refused, not ignored: --action with the friends list
    // ends the command. The condition has to be parsed first, because the check for --value below
    // depends on it. An action or part that was not given keeps the default of CRuleEntry.
    if (!args.Has("condition"))
        return Refuse("rule add needs --condition");
    if (!ParseCondition(args.Value("condition"), list, entry.nCondition))
        return false;
    if (args.Has("action") && !CRuleValidation::HasAction(list))
        return Refuse("friends have no action");
    if (args.Has("action") && !ParseAction(args.Value("action"), entry.nAction))
        return false;
    if (args.Has("header") && !CRuleValidation::HasHeader(list))
        return Refuse("--header is only for the header list");
    if (args.Has("part") && !CRuleValidation::HasAddressPart(list))
        return Refuse("--part is only for the sender and friends lists");
    if (args.Has("part") && !ParsePart(args.Value("part"), entry.nAddressPart))
        return false;
    entry.bCaseMatters = args.Has("case");
    // Conditions such as Is blank compare with nothing and pass without --value. An option given
    // with empty text counts as given, so an empty value gets past this line and is left to
    // Refusal.
    if (CRuleValidation::ComparesText(entry.nCondition) && !args.Has("value"))
        return Refuse("the condition " + args.Value("condition") + " needs --value");
    entry.strValue = args.Value("value");
    // Cc is filled in whatever the list is; a --header given for a list without headers has been
    // refused above.
    entry.strHeader = args.Value("header", "Cc");
    // Judges the entry as a whole, so it must come after every field is set. An empty text means
    // the rule is accepted.
    const std::string refusal = CRuleValidation::Refusal(list, entry);
    if (!refusal.empty())
        return Refuse(refusal);
    return true;
}

// Turns the result of the save into the exit status. SaveFilters has printed the error line by
// then, so none is added here.
int SaveRules(CCliSession& session) {
    return session.SaveFilters() ? EXIT_OK : EXIT_BAD;
}

// Works in three steps after the checks: the engine makes a new rule in the list, Store fills it
// from the entry, and SaveRules writes the lists. A mistyped option is found before Open, so it
// neither takes the lock nor loads a file.
int RunRuleAdd(CCliSession& session, const CCommandLine& args) {
    FilterList list = FilterList::Subject;
    if (!args.Has("list"))
        return CCliSession::Fail("rule add needs --list");
    CRuleEntry entry;
    if (!ParseList(args.Value("list"), list) || !BuildRule(args, list, entry))
        return EXIT_BAD;
    if (!session.Open(true))
        return EXIT_BAD;
    CFilterEngine& engine = session.Watcher().Engine();
    CFilterElement* rule = engine.NewRule(ListOf(engine, list), &session.Host());
    // Without a rule the command ends before Store and SaveRules, so the lists are not written.
    if (!rule)
        return EXIT_BAD;
    CRuleValidation::Store(list, entry, *rule);
    return SaveRules(session);
}

// Builds the eight columns of one rule for both output forms. Their order must match the headings
// of the table in RunRuleList.
std::vector<std::string> RuleFields(CFilterEngine& engine, FilterList list, std::size_t index,
                                    const CFilterElement& rule) {
    // Stays empty for the subject list, which has neither an address part nor a header.
    std::string what;
    if (CRuleValidation::HasAddressPart(list))
        what = engine.AddressPartName(rule.m_nAddressPart);
    else if (CRuleValidation::HasHeader(list))
        what = engine.HeaderName(rule.m_nHeader, &rule);
    // Friends have no action, but an empty field still stands in its place, so that Hits stays the
    // eighth column in every row. A case flag other than 1 is shown as No.
    return {Word(list),
            std::to_string(index),
            what,
            engine.ConditionName(rule.m_nCondition),
            rule.m_strValue,
            rule.m_bCaseMatters == 1 ? "Yes" : "No",
            CRuleValidation::HasAction(list) ? engine.ActionName(rule.m_nAction) : "",
            std::to_string(rule.m_nHits)};
}

int RunRuleList(CCliSession& session, const CCommandLine& args) {
    // This starting value has no meaning of its own: it is looked at only when --list was given,
    // and ParseList has then replaced it.
    FilterList only = FilterList::Subject;
    const bool bOne = args.Has("list");
    if (bOne && !ParseList(args.Value("list"), only))
        return EXIT_BAD;
    if (!session.Open(false))
        return EXIT_BAD;
    CFilterEngine& engine = session.Watcher().Engine();
    const bool bTsv = args.Has("tsv");
    CTextTable table({"List", "Index", "What", "Condition", "Matches", "Case", "Action", "Hits"});
    std::string out;
    for (int i = 0; i < 4; ++i) {
        const auto list = static_cast<FilterList>(i);
        if (bOne && list != only)
            continue;
        // Counts from 0 again in each list, which gives the number that --index of rule remove and
        // rule move takes: the third sender rule is shown as 2.
        std::size_t index = 0;
        for (const auto& rule : ListOf(engine, list)) {
            const auto fields = RuleFields(engine, list, index++, *rule);
            if (bTsv)
                out += CCliText::TsvLine(fields);
            else
                table.AddRow(fields);
        }
    }
    // Tab-separated rows were added to the output as they came, without a heading row. The table
    // is rendered only here, once it has all its rows.
    if (!bTsv)
        out = table.Render();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return EXIT_OK;
}

// The list and index that --list and --index name, checked against the
// loaded list; false after the error line.
bool FindRule(CCliSession& session, const CCommandLine& args, FilterList kind,
              std::int64_t& index) {
    // Needs an opened session, since the index is checked against the rules that were loaded.
    CRuleList& list = ListOf(session.Watcher().Engine(), kind);
    const auto count = static_cast<std::int64_t>(list.Count());
    // With three rules 0 to 2 are accepted. An empty list gives the range 0 to -1, which no number
    // meets, so any index is refused.
    if (!CCliText::ParseInt(args.Value("index"), 0, count - 1, index)) {
        CCliSession::Fail(std::string("the ") + Word(kind) + " list has no rule " +
                          args.Value("index") + " (it holds " + std::to_string(count) + ")");
        return false;
    }
    return true;
}

int RunRuleRemove(CCliSession& session, const CCommandLine& args) {
    FilterList kind = FilterList::Subject;
    if (!args.Has("list") || !args.Has("index"))
        return CCliSession::Fail("--list and --index are both needed");
    // The list word is checked first, so a wrong one takes no lock. The index has to wait until
    // after Open, because its upper limit is the number of loaded rules.
    if (!ParseList(args.Value("list"), kind) || !session.Open(true))
        return EXIT_BAD;
    std::int64_t index = 0;
    if (!FindRule(session, args, kind, index))
        return EXIT_BAD;
    CFilterEngine& engine = session.Watcher().Engine();
    // The rules behind the removed one move up by one: after index 1 is removed, the old 2 is the
    // new 1. Several removals by known indexes should therefore run from the highest down.
    engine.RemoveRule(ListOf(engine, kind), static_cast<std::ptrdiff_t>(index));
    return SaveRules(session);
}

int RunRuleMove(CCliSession& session, const CCommandLine& args) {
    FilterList kind = FilterList::Subject;
    if (!args.Has("list") || !args.Has("index"))
        return CCliSession::Fail("--list and --index are both needed");
    // The two are equal when both switches are given and also when neither is, so one comparison
    // refuses both cases.
    if (args.Has("up") == args.Has("down"))
        return CCliSession::Fail("give exactly one of --up and --down");
    if (!ParseList(args.Value("list"), kind) || !session.Open(true))
        return EXIT_BAD;
    std::int64_t index = 0;
    if (!FindRule(session, args, kind, index))
        return EXIT_BAD;
    CRuleList& list = ListOf(session.Watcher().Engine(), kind);
    // The neighbour to change places with: for index 2 it is 1 with --up and 3 with --down.
    const std::int64_t other = args.Has("up") ? index - 1 : index + 1;
    // FindRule has checked the index but not its neighbour. --up on rule 0 gives -1, and --down on
    // the last of four rules gives 4; both end here with nothing swapped or saved.
    if (other < 0 || other >= static_cast<std::int64_t>(list.Count()))
        return CCliSession::Fail(std::string("rule ") + std::to_string(index) + " is already " +
                                 (args.Has("up") ? "the first" : "the last"));
    list.Swap(static_cast<std::ptrdiff_t>(index), static_cast<std::ptrdiff_t>(other));
    return SaveRules(session);
}

// The address an add-sender command takes from the text; "" after the error line.
std::string SenderAddress(const std::string& text) {
    std::string address;
    // Each problem prints its own line and returns an empty text, so callers need only test for
    // that; None alone leads to the return at the end.
    switch (CAddSender::TakeAddress(text, address)) {
    case CAddSender::AddressProblem::Blank:
        CCliSession::Fail("no address in '" + text + "'");
        return "";
    // This message leaves out the text itself, so that its control characters are not echoed to
    // the terminal.
    case CAddSender::AddressProblem::ControlCharacters:
        CCliSession::Fail("an address must not hold control characters or line breaks");
        return "";
    case CAddSender::AddressProblem::MatchesEverySender:
        CCliSession::Fail("'" + address +
                          "' would match every sender; give a whole address or domain");
        return "";
    case CAddSender::AddressProblem::NoAddress:
        CCliSession::Fail("'" + address + "' is no e-mail address or domain name");
        return "";
    case CAddSender::AddressProblem::None:
        break;
    }
    return address;
}

// blacklist add and friend add: the ADDRESS operand, or the sender of the
// record that --mailbox and --index name, through the same core operation as
// the e-mail list's commands, without their question and confirmation.
int RunAddSender(CCliSession& session, const CCommandLine& args, CAddSender::Target target) {
    // A plain address is checked before anything is loaded.
    if (args.Operands().size() == 1 && SenderAddress(args.Operands()[0]).empty())
        return EXIT_BAD;
    if (!session.Open(true))
        return EXIT_BAD;
    // One of the two options is enough to choose the record form; FindRecord then insists on both.
    const bool bRecord = args.Has("mailbox") || args.Has("index");
    // Refuses both forms together and neither of them. An ADDRESS with --mailbox compares true
    // with true, and a bare command compares false with false.
    if (bRecord == !args.Operands().empty())
        return CCliSession::Fail("give either an ADDRESS or --mailbox and --index");
    CAddSender add(session.Watcher());
    // The calls below give no result that is looked at here; a failure shows as a rise in the
    // count of messages. The count is taken after Open because loading may already have shown
    // some, and a rise ends the command before Save.
    const int messagesBefore = session.Host().Messages();
    // Stays true where no mail data is saved, so the exit status then depends on saving the list
    // alone.
    bool bData = true;
    if (!bRecord) {
        // The same operand passed this check before Open, so an unusable address does not get this
        // far.
        add.AddAddress(target, SenderAddress(args.Operands()[0]));
    } else {
        int account = -1, index = -1;
        CMessageInfo* record = session.FindRecord(args, &account, &index);
        // The sender has to pass the same checks as a typed address, so a message without a usable
        // one ends the command before any list changes. The address itself is dropped, because
        // AddSenders finds it through the record's index.
        if (!record || SenderAddress(std::string(record->GetFrom())).empty())
            return EXIT_BAD;
        add.AddSenders(target, account, {index});
        // The message itself goes at the next check, as after Add to Blacklist.
        if (target == CAddSender::Target::Blacklist)
            bData = session.SaveMailData();
    }
    // A friend rule that could not be made has been reported.
    if (session.Host().Messages() != messagesBefore)
        return EXIT_BAD;
    // Save stands first so that it runs even when saving the mail data failed; the other way
    // round, the new entry would be lost as well. Success needs both.
    return add.Save(target) && bData ? EXIT_OK : EXIT_BAD;
}

int RunBlacklistAdd(CCliSession& session, const CCommandLine& args) {
    return RunAddSender(session, args, CAddSender::Target::Blacklist);
}

int RunBlacklistShow(CCliSession& session, const CCommandLine&) {
    if (!session.Open(false))
        return EXIT_BAD;
    // Only the line ends are changed; the entries and their order are printed as the engine holds
    // them.
    const std::string text = CCliText::ToUnixLines(session.Watcher().Engine().Blacklist());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return EXIT_OK;
}

int RunFriendAdd(CCliSession& session, const CCommandLine& args) {
    return RunAddSender(session, args, CAddSender::Target::Friends);
}

// The file and --size are checked before Open, so a wrong path or number is reported without
// loading anything. Reading the first operand without a test relies on the command's table row,
// which asks for exactly one.
int RunTestMessage(CCliSession& session, const CCommandLine& args) {
    std::string error;
    const std::string path = args.Operands()[0];
    CSpamDryRun::CMessageFile file;
    if (!CSpamDryRun::ReadMessageFile(path, file, error))
        return CCliSession::Fail(path + ": " + error);
    CRawMessage message;
    // Moving the header out leaves nSize intact, which is still needed on the next line.
    message.SetText(std::move(file.strHeader));
    std::int64_t size = file.nSize;
    // The upper limit is 4294967295, the largest 32-bit unsigned number, so the cast in the call
    // of Run loses nothing. Without --size the size of the file's text stands.
    if (args.Has("size") && !CCliText::ParseInt(args.Value("size"), 0, 0xFFFFFFFFll, size))
        return CCliSession::Fail("--size must be a whole number of bytes, not '" +
                                 args.Value("size") + "'");
    if (!session.Open(false))
        return EXIT_BAD;
    // A mailbox's authserv-id decides which Authentication-Results counts.
    std::string authservId;
    if (args.Has("mailbox")) {
        // The mailbox serves only to look up its authserv-id by account name; its messages play no
        // part in the verdict.
        const int index = session.FindAccount(args.Value("mailbox"));
        if (index < 0)
            return EXIT_BAD;
        authservId = session.Watcher().AuthservIds().Of(
            session.Watcher().AccountAt(index)->GetAccountName());
    }
    const CSpamDryRun::CResult result = CSpamDryRun::Run(
        session.Watcher().Engine(), message, static_cast<std::uint32_t>(size), authservId);
    // Accept gives two lines of output, Query and Delete three, because the reason is printed only
    // for those. A script should find the last line by its opening words and not by its number.
    std::printf("%s\n", result.strVerdict.c_str());
    if (result.nVerdict != FA_ACCEPT)
        std::printf("%s\n", result.strReason.c_str());
    std::printf("Decided by: %s\n", result.strDecidedBy.c_str());
    // The verdict does not show in the exit status: a header judged Delete also ends with EXIT_OK,
    // so a script has to read the first line.
    return EXIT_OK;
}

// The flag tells whether an option takes a value; --case is the only switch. An option that
// BuildRule reads must be declared here, or the parser refuses it.
std::vector<CCommandLine::COption> RuleOptions() {
    return {{"list", true},   {"condition", true}, {"value", true}, {"case", false},
            {"action", true}, {"header", true},    {"part", true}};
}
} // namespace

// Each row follows the field order of CCliCommand; the two numbers are the fewest and most
// operands, and the flag after them says whether the command writes. That flag must agree with
// what the command's function passes to Open: true for the commands that save, false for the
// others.
void AddFilterCommands(std::vector<CCliCommand>& table) {
    table.push_back(
        {"rule", "add",
         "rule add --list subject|sender|header|friends --condition NAME [--value TEXT] [--case] "
         "[--action accept|query|delete] [--header NAME] [--part address|domain]",
         "add a filter rule at the end of a list",
         "Adds a rule at the end of the list. The condition is named as in the condition "
         "table (\"Contains\", \"Does not start with\", \"Is blank\", ...; letter case "
         "ignored); friends take only Equals or Contains, the subject and sender lists not Is "
         "present or Is missing (only a header can be present or missing). Is blank to Is "
         "missing compare with nothing and keep no value. Defaults: case ignored, action "
         "delete, header Cc, part address. A friend needs a value, a header rule a header name.",
         RuleOptions(), 0, 0, true, RunRuleAdd});
    table.push_back({"rule",
                     "list",
                     "rule list [--list L] [--tsv]",
                     "list the filter rules",
                     "Lists the rules of one list or of all four in the order they are tested: "
                     "list, index, what is tested, condition, value, case, action and hits.",
                     {{"list", true}, {"tsv", false}},
                     0,
                     0,
                     false,
                     RunRuleList});
    table.push_back({"rule",
                     "remove",
                     "rule remove --list L --index I",
                     "remove a filter rule",
                     "Removes the rule at the index from the list.",
                     {{"list", true}, {"index", true}},
                     0,
                     0,
                     true,
                     RunRuleRemove});
    // The parser knows each switch only by itself, so both are declared here and RunRuleMove makes
    // sure that exactly one is given.
    table.push_back({"rule",
                     "move",
                     "rule move --list L --index I (--up | --down)",
                     "move a filter rule one place up or down",
                     "Moves the rule one place earlier (--up) or later (--down) in its list; "
                     "the first matching rule of a list decides.",
                     {{"list", true}, {"index", true}, {"up", false}, {"down", false}},
                     0,
                     0,
                     true,
                     RunRuleMove});
    // The operand is optional because --mailbox and --index can take its place; RunAddSender
    // checks that one of the two forms was used.
    table.push_back({"blacklist",
                     "add",
                     "blacklist add (ADDRESS | --mailbox NAME --index I)",
                     "put an address in front of the blacklist",
                     "Puts the address (the part in angle brackets when there are any) at the "
                     "top of the blacklist, as the Add to Blacklist command does. A domain is "
                     "written with its at sign, for example @example.com. With --mailbox and "
                     "--index the sender of that message is taken, and the message is marked "
                     "to be deleted by the next check.",
                     {{"mailbox", true}, {"index", true}},
                     0,
                     1,
                     true,
                     RunBlacklistAdd});
    // It does not write and so takes no lock, which lets it run beside a running Tarnwick.
    table.push_back({"blacklist",
                     "show",
                     "blacklist show",
                     "print the blacklist",
                     "Prints the blacklist, one entry a line, the newest first.",
                     {},
                     0,
                     0,
                     false,
                     RunBlacklistShow});
    // Has the same options and operand limits as blacklist add, because both run through
    // RunAddSender and differ only in the target.
    table.push_back({"friend",
                     "add",
                     "friend add (ADDRESS | --mailbox NAME --index I)",
                     "add a sender to the friends list",
                     "Adds a friend rule for the address, or for the sender of the message "
                     "that --mailbox and --index name, as the Add to Friends List command "
                     "does: the whole address, Contains, case ignored.",
                     {{"mailbox", true}, {"index", true}},
                     0,
                     1,
                     true,
                     RunFriendAdd});
    // The empty name makes this a command of one word. It loads the rules without the lock, since
    // a dry run saves nothing.
    table.push_back({"test-message",
                     "",
                     "test-message FILE [--size N] [--mailbox NAME]",
                     "show the verdict of the spam checks on a header",
                     "Runs the spam checks on the message header in FILE (as TOP returns it; "
                     "CR LF or LF line ends) for a message of N bytes (default: the size of "
                     "the file's text) and prints the verdict (Accept, Query or Delete), for "
                     "Query and Delete the reason on the next line, and last a line \"Decided "
                     "by: \" naming the rule or built-in test that decided. With --mailbox the "
                     "header is judged as that mailbox's (its authserv-id). Only the header "
                     "is read; a file over 4294967295 bytes or with a header over 4 MB is "
                     "refused. A dry run: nothing changes, hit counts included.",
                     {{"size", true}, {"mailbox", true}},
                     1,
                     1,
                     false,
                     RunTestMessage});
}
