// The rules behind the filter list, the Filter Setup dialog, the spam
// settings form and the dry run, without windows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CRecordingHost.h"
#include "CTestFiles.h"
#include "FilterTestFiles.h"
#include "filter/CFilterEngine.h"
#include "forms/CBlacklistEdit.h"
#include "forms/CFilterColumns.h"
#include "forms/CSpamDryRun.h"
#include "forms/CSpamSettingsForm.h"
#include "pop3/CRawMessage.h"
#include "records/CMessageInfo.h"
#include "services/CSettings.h"

using filtertest::FreshDataFolder;

namespace {

// Checks the rules behind the filter windows by calling plain classes, so no window is needed. It
// covers the columns and cells of the rule lists, the way spam settings move into form values and
// back, the loading and writing of the blacklist, and the dry run that tells what would decide a
// message. Where an engine is used, it is built on a settings object that the test keeps, and
// changes made there later count in the next dry run. The helpers turn a list's columns into
// "title width" strings and header lines into a raw message.
std::vector<std::string> Titles(FilterList kind) {
    std::vector<std::string> titles;
    for (const auto& column : CFilterColumns::Columns(kind))
        titles.push_back(column.strTitle + " " + std::to_string(column.nWidth));
    return titles;
}

// The header is passed without its last line end, which is added here before all ends become CR
// LF. No empty line follows, so the message is a header alone.
CRawMessage Message(const std::string& header) {
    CRawMessage message;
    message.SetText(CSpamDryRun::ServerText(header + "\n"));
    return message;
}

} // namespace

TEST(FilterColumns, EachListKindHasItsColumns) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Titles(FilterList::Subject),
              (V{"Icon 150", "Condition 150", "Matches 150", "Case 60", "Action 80", "Hits 60"}));
    EXPECT_EQ(Titles(FilterList::Sender), (V{"Icon 150", "Address/Domain 100", "Condition 150",
                                             "Matches 150", "Case 60", "Action 80", "Hits 60"}));
    EXPECT_EQ(Titles(FilterList::Header), (V{"Icon 150", "Header 100", "Condition 150",
                                             "Matches 150", "Case 60", "Action 80", "Hits 60"}));
    // Friends is the kind without an Action column.
    EXPECT_EQ(Titles(FilterList::Friends),
              (V{"Icon 150", "What 100", "Condition 150", "Matches 150", "Case 60", "Hits 60"}));
    // The Friends list has no icons but still keeps the 150 wide first column, so the two facts
    // must be checked apart.
    EXPECT_FALSE(CFilterColumns::IconShown(FilterList::Friends));
    EXPECT_TRUE(CFilterColumns::IconShown(FilterList::Header));
}

TEST(FilterColumns, CellsUseTheNameTables) {
    CSettings settings;
    CFilterEngine engine(settings);
    CFilterElement rule;
    // With -1 the header name comes from m_strHeader. Further down the index 25 takes over and
    // gives "X-Mailer" from the name table, although m_strHeader still holds "X-Custom".
    rule.m_nHeader = -1;
    rule.m_strHeader = "X-Custom";
    rule.m_nAddressPart = AP_DOMAIN_NAME;
    rule.m_nCondition = FC_STARTS_WITH;
    rule.m_nAction = FA_QUERY;
    rule.m_nHits = 42;
    rule.m_bCaseMatters = 1;
    rule.m_strValue = "cheap";
    using F = CFilterColumns::Field;
    // Captures the rule by reference, so the changes made to it further down show in later calls.
    auto cell = [&](FilterList kind, F field) {
        return CFilterColumns::CellText(engine, kind, field, rule);
    };
    EXPECT_EQ(cell(FilterList::Header, F::What), "X-Custom");
    // The What cell depends on the list as well as the rule: the same rule shows its header name
    // in the Header list and its address part here.
    EXPECT_EQ(cell(FilterList::Sender, F::What), "Domain Name");
    EXPECT_EQ(cell(FilterList::Friends, F::What), "Domain Name");
    EXPECT_EQ(cell(FilterList::Subject, F::Condition), "Starts with");
    EXPECT_EQ(cell(FilterList::Subject, F::Matches), "cheap");
    // The first column carries the rule's value as its text, the same as Matches.
    EXPECT_EQ(cell(FilterList::Subject, F::Icon), "cheap");
    EXPECT_EQ(cell(FilterList::Subject, F::Case), "Yes");
    EXPECT_EQ(cell(FilterList::Subject, F::Action), "Query");
    EXPECT_EQ(cell(FilterList::Subject, F::Hits), "42");
    rule.m_nHeader = 25;
    rule.m_bCaseMatters = 0;
    EXPECT_EQ(cell(FilterList::Header, F::What), "X-Mailer");
    EXPECT_EQ(cell(FilterList::Header, F::Case), "No");

    using Image = CFilterColumns::Image;
    // Actions 0, 1 and 2 have their own images. Values outside that range on either side, here 3
    // and -1, give Blank.
    const std::pair<std::int32_t, Image> images[] = {{0, Image::Accept},
                                                     {1, Image::Query},
                                                     {2, Image::Delete},
                                                     {3, Image::Blank},
                                                     {-1, Image::Blank}};
    for (const auto& [action, image] : images) {
        rule.m_nAction = action;
        EXPECT_EQ(CFilterColumns::ActionImage(FilterList::Subject, rule), image) << action;
        // In the Friends list the stored action plays no part: even 3 and -1 show as Accept.
        EXPECT_EQ(CFilterColumns::ActionImage(FilterList::Friends, rule), Image::Accept) << action;
    }
}

TEST(SpamSettingsForm, CopyInAndBackInvertTheSizeActions) {
    CSettings settings;
    // A stored 1 must come out as the Query choice and a stored 2 as the Delete choice, for the
    // size, attachment and blacklist tests alike. InvalidAction is different: its number passes
    // through unchanged.
    settings.SmallMsgAction = 1;
    settings.LargeMsgAction = 2;
    settings.AttachmentAction = 2;
    settings.BlacklistAction = 1;
    settings.MinSize = 70000; // above 16 bits: the combined size
    settings.InvalidAction = 2;
    CSpamSettingsForm::CValues values = CSpamSettingsForm::CopyIn(settings);
    EXPECT_EQ(values.nSmallChoice, CSpamSettingsForm::kChoiceQuery);
    EXPECT_EQ(values.nLargeChoice, CSpamSettingsForm::kChoiceDelete);
    EXPECT_EQ(values.nAttachmentChoice, CSpamSettingsForm::kChoiceDelete);
    EXPECT_EQ(values.nBlacklistChoice, CSpamSettingsForm::kChoiceQuery);
    EXPECT_EQ(values.nMinSize, 70000u);
    EXPECT_EQ(values.nInvalidAction, 2);

    values.nSmallChoice = CSpamSettingsForm::kChoiceDelete;
    values.nLargeChoice = CSpamSettingsForm::kChoiceQuery;
    values.nInvalidAction = 0;
    values.bDomainCheck = true;
    values.nEqualsAction = -1; // nothing selected
    CSpamSettingsForm::CopyBack(values, settings);
    // The way back: the Delete choice is stored as 2 and Query as 1, so both size actions have
    // changed places since the start of the test.
    EXPECT_EQ(settings.SmallMsgAction, 2);
    EXPECT_EQ(settings.LargeMsgAction, 1);
    EXPECT_EQ(settings.InvalidAction, 0);
    EXPECT_EQ(settings.BlacklistDomainCheck, 1);
    // A list with nothing selected must not put -1 into the settings; the action ends as 1.
    EXPECT_EQ(settings.EqualsAction, 1);
    EXPECT_EQ(CSpamSettingsForm::CopyIn(settings).nSmallChoice, CSpamSettingsForm::kChoiceDelete);
}

TEST(SpamSettingsForm, ControlRules) {
    CSpamSettingsForm::CValues values;
    values.bBlacklistCheck = true;
    values.nBlacklistChoice = CSpamSettingsForm::kChoiceDelete;
    values.bDomainCheck = true;
    values.bSmallCheck = true;
    // The domain query control needs three things at once: the blacklist check on, its choice on
    // Delete and the domain check on. The steps below take away one at a time and restore it
    // before the next, so each is shown to matter by itself.
    EXPECT_TRUE(CSpamSettingsForm::Controls(values).bDomainQueryEnabled);
    EXPECT_TRUE(CSpamSettingsForm::Controls(values).bBlacklistShown);
    // Only the small size check was ticked, so its size box is enabled while the boxes of the
    // other checks stay disabled.
    EXPECT_TRUE(CSpamSettingsForm::Controls(values).bMinSizeEnabled);
    EXPECT_FALSE(CSpamSettingsForm::Controls(values).bMaxSizeEnabled);
    EXPECT_FALSE(CSpamSettingsForm::Controls(values).bAttachmentChoiceEnabled);
    values.nBlacklistChoice = CSpamSettingsForm::kChoiceQuery;
    EXPECT_FALSE(CSpamSettingsForm::Controls(values).bDomainQueryEnabled);
    values.nBlacklistChoice = CSpamSettingsForm::kChoiceDelete;
    values.bDomainCheck = false;
    EXPECT_FALSE(CSpamSettingsForm::Controls(values).bDomainQueryEnabled);
    values.bDomainCheck = true;
    values.bBlacklistCheck = false;
    // Turning the blacklist check off overrules the rest: the domain check and the Delete choice
    // are still set, yet all three controls go.
    const auto off = CSpamSettingsForm::Controls(values);
    EXPECT_FALSE(off.bDomainQueryEnabled);
    EXPECT_FALSE(off.bBlacklistShown);
    EXPECT_FALSE(off.bBlacklistChoiceEnabled);
}

TEST(SpamSettingsForm, OnlyDeletingAtZeroBytesDeletesEveryMessage) {
    struct Case {
        std::int32_t check, action;
        std::uint32_t size;
        bool every;
    };
    // Any message is larger than 0 bytes, so a largest size of 0 with Delete removes all mail.
    // Each other row breaks one condition: action 1 only queries, check 0 turns the test off, and
    // sizes 1 and 25000 are real limits.
    const Case cases[] = {
        {1, 2, 0, true}, {1, 1, 0, false}, {0, 2, 0, false}, {1, 2, 1, false}, {1, 2, 25000, false},
    };
    for (const Case& c : cases) {
        CSettings settings;
        settings.LargeMsgCheck = c.check;
        settings.LargeMsgAction = c.action;
        settings.MaxSize = c.size;
        EXPECT_EQ(CSpamSettingsForm::DeletesEveryMessage(settings), c.every)
            << c.check << " " << c.action << " " << c.size;
    }
    // The smallest-size test never matches every message at 0 bytes.
    CSettings small;
    // The large size test is switched off, so the result can only come from the smallest size.
    small.LargeMsgCheck = 0;
    small.SmallMsgCheck = 1;
    small.SmallMsgAction = 2;
    small.MinSize = 0;
    EXPECT_FALSE(CSpamSettingsForm::DeletesEveryMessage(small));
}

TEST(SpamSettingsForm, SizeBoxesTakeOnlyUnsignedWholeNumbers) {
    // An empty optional means the text is refused. 4294967295 is the largest 32-bit value, and one
    // more must be refused instead of wrapping round to 0. Blanks are allowed around the number
    // but not inside it, as "1 000" shows.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"100", 100u},      {" 25000 ", 25000u}, {"0", 0u},     {"4294967295", 4294967295u},
        {"4294967296", {}}, {"-1", {}},          {"+5", {}},    {"1.5", {}},
        {"", {}},           {"  ", {}},          {"12abc", {}}, {"99999999999999999999", {}},
        {"1 000", {}},      {"0x10", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CSpamSettingsForm::ParseSize(text), expected) << text;
    // The refusal has to name the box at fault and the size that remains in force, since the typed
    // text is not taken.
    const std::string refusal = CSpamSettingsForm::SizeRefusal("If the email is smaller than", 100);
    EXPECT_NE(refusal.find("If the email is smaller than"), std::string::npos);
    EXPECT_NE(refusal.find("stays at 100"), std::string::npos);
}

TEST(BlacklistEdit, LoadTellsMissingFromUnreadable) {
    const std::string folder = FreshDataFolder();
    // A fresh folder has no BList.lst, which is a state of its own and not an error.
    EXPECT_EQ(CBlacklistEdit::Load(folder).eState, CBlacklistEdit::State::Missing);
    // The literal is split after \xFE because a hex escape takes in all hex digits that follow and
    // would swallow the "a". The length is needed because of the zero bytes: 2 for the byte order
    // mark and 6 characters of 2 bytes make 14.
    CTestFiles::Write(folder + "BList.lst", std::string("\xFF\xFE"
                                                        "a\0@\0b\0.\0c\0\n\0",
                                                        14));
    const CBlacklistEdit::CLoad utf16 = CBlacklistEdit::Load(folder);
    EXPECT_EQ(utf16.eState, CBlacklistEdit::State::Loaded);
    // The UTF-16 text arrives as single bytes, without its mark, and the lone line feed has become
    // CR LF.
    EXPECT_EQ(utf16.strText, "a@b.c\r\n");

    const std::string dirFolder = FreshDataFolder();
    // A folder with the file's name exists but cannot be read as a file, whatever rights the test
    // runs with. It must not pass for a missing list.
    ASSERT_EQ(::mkdir((dirFolder + "BList.lst").c_str(), 0700), 0);
    const CBlacklistEdit::CLoad dir = CBlacklistEdit::Load(dirFolder);
    EXPECT_EQ(dir.eState, CBlacklistEdit::State::Unreadable);
    EXPECT_FALSE(dir.strError.empty());
}

TEST(BlacklistEdit, ApplyWritesTheEngineBytesAndReadsThemBack) {
    CSettings settings;
    CFilterEngine engine(settings);
    CRecordingHost host;
    const std::string folder = FreshDataFolder();
    // The text has a bare line feed and an unfinished last line. Both entries must end in CR LF,
    // in memory and in the file.
    ASSERT_TRUE(CBlacklistEdit::Apply(engine, folder, "spam@x.org\n@junk.org", host));
    EXPECT_EQ(engine.Blacklist(), "spam@x.org\r\n@junk.org\r\n");
    EXPECT_EQ(CTestFiles::Read(folder + "BList.lst"), engine.Blacklist());
    // The engine's own writer gives the same bytes.
    const std::string other = FreshDataFolder();
    ASSERT_TRUE(engine.SaveBlacklist(other, host));
    EXPECT_EQ(CTestFiles::Read(other + "BList.lst"), CTestFiles::Read(folder + "BList.lst"));
    // The host is only called on trouble, so two successful writes leave its record empty. The
    // failing Apply below can then be checked for exactly one file error.
    EXPECT_TRUE(host.Calls().empty());

    // A folder in the file's place: reported, nothing read from it.
    const std::string dirFolder = FreshDataFolder();
    ASSERT_EQ(::mkdir((dirFolder + "BList.lst").c_str(), 0700), 0);
    EXPECT_FALSE(CBlacklistEdit::Apply(engine, dirFolder, "a@b.c\n", host));
    EXPECT_EQ(host.CallsStartingWith("ShowFileError").size(), 1u);
    // The engine held two entries before this call. They are gone, because the list in memory
    // follows what was read from the folder.
    EXPECT_EQ(engine.Blacklist(), "");
}

TEST(SpamDryRun, TellsWhatDecidedAndChangesNothing) {
    CSettings settings;
    settings.NotEqualsAction = 0;
    CFilterEngine engine(settings);
    CFilterElement earlier;
    earlier.m_nCondition = FC_EQUALS;
    earlier.m_strValue = "earlier";
    engine.MatchCondition("", earlier); // a last-test record the dry run must keep
    // A first rule that does not match, so that the deciding one is not simply the first in the
    // list.
    engine.NewRule(engine.m_arrSender)->m_strValue = "other";
    CFilterElement* rule = engine.NewRule(engine.m_arrSender);
    rule->m_strValue = "bulk";
    rule->m_nAction = FA_QUERY;
    const CFilterEngine before = engine;

    const CRawMessage bulk = Message("From: <bulk@mail.example>\nTo: me@home.org\nSubject: hi");
    // 5000 bytes lie between the default smallest and largest sizes, so neither size test can
    // decide instead of the rule.
    const CSpamDryRun::CResult ruled = CSpamDryRun::Run(engine, bulk, 5000);
    EXPECT_EQ(ruled.nVerdict, FA_QUERY);
    EXPECT_EQ(ruled.strVerdict, "Query");
    EXPECT_EQ(ruled.strReason, "Sender-Email Address Contains \"bulk\"");
    // The text counts rules from 1 and nRule from 0, so the second sender rule is "rule 2" here
    // and 1 below.
    EXPECT_EQ(ruled.strDecidedBy, "Sender rule 2: Email Address Contains \"bulk\"");
    EXPECT_EQ(ruled.strList, "Sender");
    EXPECT_EQ(ruled.nRule, 1);
    EXPECT_TRUE(engine.m_arrSender == before.m_arrSender);
    // LastTest still holds the record made before the run: the dry run must leave no trace of its
    // own matching in the engine.
    EXPECT_EQ(engine.LastTest().strValue, "earlier");

    struct Case {
        const char* label;
        std::string header;
        std::uint32_t size;
        std::string verdict, decidedBy;
    };
    engine.SetBlacklist("spam@junk.org\r\n");
    engine.AddFriend("pal@friends.org");
    // Each row is built to trip one test. Size 5 is under the default minimum and 100000 over the
    // maximum. The friend row also has size 5 and is still accepted, so a friend rule wins over
    // the size test that queries the "small" row.
    const Case cases[] = {
        {"clean", "From: a@b.org\nTo: me@home.org\nSubject: hi", 5000, "Accept",
         "No rule or test matched"},
        {"friend", "From: pal@friends.org\nSubject: hi", 5, "Accept",
         "Friends rule 1: Email Address Contains \"pal@friends.org\""},
        {"blacklist", "From: spam@junk.org\nSubject: hi", 5000, "Delete",
         "Blacklist: the sender's address"},
        {"small", "From: a@b.org\nTo: me@home.org", 5, "Query", "Minimum email size"},
        {"large", "From: a@b.org\nTo: me@home.org", 100000, "Query", "Maximum email size"},
        {"attachment", "From: a@b.org\nTo: me@home.org\nContent-Type: multipart/mixed", 5000,
         "Query", "Attachments"},
        {"invalid", "From: nobody\nTo: me@home.org", 5000, "Query", "Senders Address: Is Invalid"},
        {"equals", "From: me@home.org\nTo: me@home.org", 5000, "Query",
         "Senders Address: Equals recipient address"},
    };
    for (const Case& c : cases) {
        const CSpamDryRun::CResult result = CSpamDryRun::Run(engine, Message(c.header), c.size);
        EXPECT_EQ(result.strVerdict, c.verdict) << c.label;
        EXPECT_EQ(result.strDecidedBy, c.decidedBy) << c.label;
        // An accepted message has no reason text, even when a friend rule decided it. strDecidedBy
        // is filled in both cases.
        EXPECT_EQ(result.strReason.empty(), c.verdict == "Accept") << c.label;
    }
    // Changed after the engine was built, yet it counts in the next run, where the sender's and
    // the reply address differ.
    settings.NotEqualsAction = 2;
    EXPECT_EQ(
        CSpamDryRun::Run(engine, Message("From: a@b.org\nReply-To: c@d.org"), 5000).strDecidedBy,
        "Senders Address: Not equal to reply address");
    settings.BlacklistDomainCheck = 1;
    engine.SetBlacklist("x@junk.org\r\n");
    EXPECT_EQ(CSpamDryRun::Run(engine, Message("From: spam@junk.org"), 5000).strDecidedBy,
              "Blacklist: the sender's domain");
    // The friend rule did match in the "friend" row, but a dry run must not raise its hit count.
    EXPECT_EQ(engine.m_arrFriend.At(0)->m_nHits, 0);
}

TEST(SpamDryRun, ServerTextEndsLinesWithCrLf) {
    // An existing CR LF is kept as it is, so "b\r\n" does not gain a second CR.
    EXPECT_EQ(CSpamDryRun::ServerText("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(CSpamDryRun::ServerText("\n\n"), "\r\n\r\n");
    EXPECT_EQ(CSpamDryRun::ServerText(""), "");
}

// A message file is read in pieces of 64 KB: the header and the size must
// come out as from the whole text in server form, wherever a line end, a CR
// LF pair or the header's end falls against the pieces.
TEST(SpamDryRun, AMessageFileReadsAsItsWholeTextInServerForm) {
    constexpr std::size_t kPiece = 65536;
    // Fills a short start up to an exact size, so that the position of the next byte within a
    // piece is known. A start longer than the size would be cut off.
    const auto padTo = [](std::string text, std::size_t size, char pad) {
        text.resize(size, pad);
        return text;
    };
    const std::string header = "From: a@example.com\nSubject: hi\n\n";
    struct CCase {
        const char* label;
        std::string bytes;
    };
    // Worked positions: padded to 65535 bytes, the CR becomes byte 65536, the last of the first
    // piece, and its LF opens the second. Padded to 65536, the bare LF is the first byte of the
    // second piece. With 65546 bytes before it, the header's end lies wholly in the second piece.
    const std::vector<CCase> cases = {
        {"empty file", ""},
        {"LF header, no body", header},
        {"header without its empty line", "From: a@example.com\nSubject: hi"},
        {"CR LF body", "From: a@b.c\r\n\r\nline\r\nline\r\n"},
        {"CR ends a piece, LF starts the next",
         padTo("From: a@b.c\r\n\r\n", kPiece - 1, 'x') + "\r\nmore\n"},
        {"bare LF starts a piece", padTo("From: a@b.c\r\n\r\n", kPiece, 'x') + "\nx\n"},
        {"header's CR LF split between pieces",
         padTo("From: a@b.c\r\nX-Pad: ", kPiece - 1, 'p') + "\r\n\r\nbody\n"},
        {"header's empty line after the first piece",
         padTo("From: a@b.c\nX-Pad: ", kPiece + 10, 'p') + "\n\nbody\nbody"},
        {"bare LF after a CR LF", "From: a@b.c\r\n\n\nbody\r\n\n"},
    };
    const std::string folder = FreshDataFolder();
    for (const CCase& c : cases) {
        const std::string path = folder + "message.eml";
        ASSERT_TRUE(CTestFiles::Write(path, c.bytes));
        // The expected values come from converting the text in one go. The header reaches through
        // its empty line, hence the 4 added for CR LF CR LF; with no empty line the whole text is
        // header.
        const std::string whole = CSpamDryRun::ServerText(c.bytes);
        const std::size_t end = whole.find("\r\n\r\n");
        const std::string expectedHeader =
            end == std::string::npos ? whole : whole.substr(0, end + 4);
        CSpamDryRun::CMessageFile message;
        std::string error;
        ASSERT_TRUE(CSpamDryRun::ReadMessageFile(path, message, error)) << c.label << ": " << error;
        EXPECT_EQ(message.strHeader, expectedHeader) << c.label;
        // The size is that of the server form, not of the file: the header with three bare line
        // feeds has 33 bytes on disk and counts as 36.
        EXPECT_EQ(message.nSize, whole.size()) << c.label;
    }
    std::string error;
    CSpamDryRun::CMessageFile message;
    EXPECT_FALSE(CSpamDryRun::ReadMessageFile(folder + "missing.eml", message, error));
    // This is the system's own message for a file that does not exist.
    EXPECT_EQ(error, "No such file or directory");
}

TEST(SpamDryRun, RecordHeaderHoldsTheStoredValues) {
    CMessageInfo record;
    record.SetFrom("Spam <spam@junk.org>");
    record.SetSubject("Cheap");
    // The record keeps only a flag for attachments, so the rebuilt header needs a multipart
    // Content-Type line to carry it.
    record.m_dwFlags = MI_ATTACHMENT;
    EXPECT_EQ(
        CSpamDryRun::RecordHeader(record),
        "From: Spam <spam@junk.org>\r\nSubject: Cheap\r\nContent-Type: multipart/mixed\r\n\r\n");
    CSettings settings;
    CFilterEngine engine(settings);
    CRawMessage message;
    // RecordHeader already ends its lines in CR LF, so the text goes in without ServerText.
    message.SetText(CSpamDryRun::RecordHeader(record));
    // The flag has made the whole way round: from record to header line, and from there to the
    // same verdict source as for a full message.
    EXPECT_EQ(CSpamDryRun::Run(engine, message, 5000).strDecidedBy, "Attachments");
}
