// The spam check: stage order, verdicts and every reason text, and the scans.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "filter/CFilterEngine.h"
#include "pop3/CRawMessage.h"
#include "services/CSettings.h"

namespace {

// The reason of a verdict that no stage reached.
const std::string kUnset;

// Runs a rule test whose record the scans below must replace.
void LeaveRecord(CFilterEngine& engine, const std::string& value) {
    CFilterElement rule;
    // FC_EQUALS records its pattern as typed, so the tests can look for exactly this value in
    // LastTest(). The result of the match itself does not matter.
    rule.m_nCondition = FC_EQUALS;
    rule.m_strValue = value;
    engine.MatchCondition("", rule);
}

// Ends each line with CR LF and then adds one more, the empty line that closes the headers. The
// message has no body, and the size given to CheckMessage is chosen separately.
CRawMessage Message(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    CRawMessage message;
    message.SetText(text + "\r\n");
    return message;
}

// Passes each stage under the default settings at 1000 bytes, so a case can add one fault and know
// which stage reacts. It has no Reply-To and no Content-Type, and the sender differs from the
// recipient.
const std::vector<std::string> kClean = {"From: Alice <alice@example.com>", "To: bob@example.org",
                                         "Subject: Lunch on Friday", "X-Mailer: Mutt"};

// Replaces or adds one header line of the clean message.
std::vector<std::string> With(std::vector<std::string> lines, const std::string& line) {
    // The name keeps its colon, so "To:" cannot match a longer header name. The line must contain
    // a colon: without one, npos + 1 wraps to 0, the name is empty and the first line would be
    // replaced.
    const std::string name = line.substr(0, line.find(':') + 1);
    for (std::string& existing : lines)
        if (existing.rfind(name, 0) == 0) {
            existing = line;
            return lines;
        }
    // The comparison respects case, so a header spelled differently from the existing ones is
    // added and not replaced.
    lines.push_back(line);
    return lines;
}

// Takes the name without its colon, unlike With, and removes each line that starts with it. The
// list is a copy, so kClean stays as it is.
std::vector<std::string> Without(std::vector<std::string> lines, const std::string& name) {
    std::erase_if(lines, [&](const std::string& l) { return l.rfind(name + ":", 0) == 0; });
    return lines;
}

// Adds a rule at the end of the given list and returns a reference to it, so a case can set one
// more field in the same statement. Fields not set here keep what NewRule gave them: the reasons
// below show the e-mail address as the part tested and Cc as the header.
CFilterElement& Rule(CFilterEngine& engine, CRuleList& list, std::int32_t condition,
                     const std::string& value, std::int32_t action = FA_DELETE) {
    CFilterElement* rule = engine.NewRule(list);
    rule->m_nCondition = condition;
    rule->m_strValue = value;
    rule->m_nAction = action;
    return *rule;
}

using SetupFn = std::function<void(CFilterEngine&, CSettings&)>;

// One full check: setup prepares a fresh engine and its settings, lines become the message, and
// size is the byte count handed to CheckMessage, unrelated to the real length of the lines. The
// verdict is the stored number: 0 accepts, 1 queries, 2 deletes.
struct CheckCase {
    const char* label;
    std::vector<std::string> lines;
    std::uint32_t size;
    SetupFn setup;
    std::int32_t verdict;
    std::string reason;
};

// Leaves the default settings in force, so rows using it also pin those defaults, such as the
// limits of 100 and 25000 bytes.
const SetupFn kNone = [](CFilterEngine&, CSettings&) {};

const SetupFn kBlacklistJunkDomain = [](CFilterEngine& e, CSettings& s) {
    e.SetBlacklist("other@junk.org\r\n");
    s.BlacklistDomainCheck = 1;
};

const std::string kSpammer = "From: Spam King <spam@junk.org>";

// Verdict 0 has two meanings, told apart by the reason. With kUnset, a friend was recognised or no
// stage decided; with a text, a stage whose action is 0 matched and ended the check. Blacklist and
// size actions of 0 end it that way, while 0 for the invalid, reply and recipient tests switches
// the test off.
const std::vector<CheckCase> kCases = {
    {"clean message", kClean, 1000, kNone, 0, kUnset},
    {"friend beats blacklist and every test",
     {"From: pal@friends.org", "To: pal@friends.org", "Content-Type: multipart/mixed",
      "Reply-To: x@y.z"},
     10,
     [](CFilterEngine& e, CSettings&) {
         Rule(e, e.m_arrFriend, FC_EQUALS, "PAL@friends.org");
         // The same address is blacklisted, and the message would also fail on size, attachment,
         // reply address and recipient. An accept without a reason shows that the friend list is
         // asked first and ends the check.
         e.SetBlacklist("pal@friends.org\r\n");
         Rule(e, e.m_arrSubject, FC_IS_BLANK, "");
     },
     0,
     kUnset},
    {"friend by domain",
     {"From: pal@friends.org"},
     10,
     [](CFilterEngine& e, CSettings&) {
         // At 10 bytes the message is below the minimum size, so the accept must come from this
         // rule matching the domain friends.org.
         Rule(e, e.m_arrFriend, FC_CONTAINS, "friends").m_nAddressPart = AP_DOMAIN_NAME;
     },
     0,
     kUnset},
    {"blacklisted address", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings&) { e.SetBlacklist("x@y.com\r\nSPAM@junk.org\r\n"); }, 2,
     "Senders Email Address 'spam@junk.org' is blacklisted  "},
    {"blacklisted bare address", With(kClean, "From: spam@junk.org"), 1000,
     [](CFilterEngine& e, CSettings& s) {
         e.SetBlacklist("spam@junk.org\r\n");
         // Overrides the default action, which deletes, as the row before shows.
         s.BlacklistAction = 1;
     },
     1, "Senders Email Address 'spam@junk.org' is blacklisted  "},
    {"From without brackets is used whole", With(kClean, "From: \"Spam\" spam@junk.org"), 1000,
     [](CFilterEngine& e, CSettings&) { e.SetBlacklist("\"spam\" spam@junk.org\r\n"); }, 2,
     "Senders Email Address '\"Spam\" spam@junk.org' is blacklisted  "},
    {"listed domain queries", With(kClean, kSpammer), 1000, kBlacklistJunkDomain, 1,
     "Senders Domain Name 'junk.org' is blacklisted  "},
    {"listed domain deletes without BListDomainQuery", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings& s) {
         kBlacklistJunkDomain(e, s);
         // With BListDomainQuery off, a domain match takes the general BlacklistAction, by default
         // 2; with it on, the same match gives 1.
         s.BListDomainQuery = 0;
     },
     2, "Senders Domain Name 'junk.org' is blacklisted  "},
    {"listed address deletes although the domain would query", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings& s) {
         e.SetBlacklist("spam@junk.org\r\n");
         // Both look-ups would match here. The address is tried first, so the result is its 2 and
         // not the 1 of a domain match.
         s.BlacklistDomainCheck = 1;
     },
     2, "Senders Email Address 'spam@junk.org' is blacklisted  "},
    {"domain match keeps a query action", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings& s) {
         kBlacklistJunkDomain(e, s);
         // BListDomainQuery is off, so the domain match falls back to this value and stays a
         // query.
         s.BlacklistAction = 1;
         s.BListDomainQuery = 0;
     },
     1, "Senders Domain Name 'junk.org' is blacklisted  "},
    {"domain look-up off", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings& s) {
         kBlacklistJunkDomain(e, s);
         // Must follow the shared setup, which switches the domain look-up on.
         s.BlacklistDomainCheck = 0;
     },
     0, kUnset},
    {"blacklist off", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings& s) {
         e.SetBlacklist("spam@junk.org\r\n");
         s.BlacklistCheck = 0;
     },
     0, kUnset},
    {"blacklist action 0 accepts at once", With(kClean, kSpammer), 10,
     [](CFilterEngine& e, CSettings& s) {
         e.SetBlacklist("spam@junk.org\r\n");
         // The message is also too small at 10 bytes. Getting the blacklist reason and not the
         // size reason shows that a match with action 0 stops the later stages.
         s.BlacklistAction = 0;
     },
     0, "Senders Email Address 'spam@junk.org' is blacklisted  "},
    {"sender rule on the domain", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings&) {
         // The reason quotes "junk": a contains pattern is folded to lower case before the test,
         // and the folded form is what gets recorded. Equals patterns are quoted as typed, as in
         // "Junk.Org" below.
         Rule(e, e.m_arrSender, FC_CONTAINS, "JUNK", FA_QUERY).m_nAddressPart = AP_DOMAIN_NAME;
     },
     1, "Sender-Domain Name Contains \"junk\""},
    {"sender rule on the address, case matters", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings&) {
         // With case mattering, the pattern is compared as typed and must fit the sender's own
         // spelling.
         Rule(e, e.m_arrSender, FC_STARTS_WITH, "spam@").m_bCaseMatters = 1;
     },
     2, "Sender-Email Address Starts with \"spam@\""},
    {"sender rule with an undefined part tests the domain", With(kClean, kSpammer), 1000,
     [](CFilterEngine& e, CSettings&) {
         // 7 is neither of the two address parts. The rule is then named "Undefined" in the reason
         // and compared with the domain, junk.org, ignoring case.
         Rule(e, e.m_arrSender, FC_EQUALS, "Junk.Org").m_nAddressPart = 7;
     },
     2, "Sender-Undefined Equals \"Junk.Org\""},
    {"subject rule", With(kClean, "Subject: YOU WIN!!!"), 1000,
     [](CFilterEngine& e, CSettings&) { Rule(e, e.m_arrSubject, FC_CONTAINS_WORD, "Win"); }, 2,
     "Subject Contains word \"win\""},
    {"subject rule without a pattern", With(kClean, "Subject: FREE"), 1000,
     [](CFilterEngine& e, CSettings&) { Rule(e, e.m_arrSubject, FC_IS_UPPERCASE, "", FA_QUERY); },
     1, "Subject Is uppercase "},
    {"accepting sender rule lets a subject rule delete", With(kClean, "Subject: cheap pills"), 1000,
     [](CFilterEngine& e, CSettings&) {
         // An accepting match ends the sender list but not the whole check, so the subject stage
         // still runs and deletes.
         Rule(e, e.m_arrSender, FC_CONTAINS, "alice", FA_ACCEPT);
         Rule(e, e.m_arrSubject, FC_CONTAINS, "pills");
     },
     2, "Subject Contains \"pills\""},
    {"accepting subject rule shields its own list only", With(kClean, "Subject: cheap pills"), 1000,
     [](CFilterEngine& e, CSettings&) {
         // Stands first in its list, so the scan stops here and the "pills" rule is not reached.
         // The header list is scanned afterwards and gives the verdict.
         Rule(e, e.m_arrSubject, FC_CONTAINS, "cheap", FA_ACCEPT);
         Rule(e, e.m_arrSubject, FC_CONTAINS, "pills");
         Rule(e, e.m_arrHeader, FC_IS_PRESENT, "", FA_QUERY).m_nHeader = 25;
     },
     1, "Header-X-Mailer Is present "},
    {"header rule, missing header", Without(kClean, "X-Mailer"), 1000,
     [](CFilterEngine& e, CSettings&) {
         // Header number 25 is X-Mailer, as the expected reason shows.
         Rule(e, e.m_arrHeader, FC_IS_MISSING, "", FA_QUERY).m_nHeader = 25;
     },
     1, "Header-X-Mailer Is missing "},
    {"header rule on a header of its own", With(kClean, "x-spam-flag: YES"), 1000,
     [](CFilterEngine& e, CSettings&) {
         CFilterElement& rule = Rule(e, e.m_arrHeader, FC_EQUALS, "Yes");
         // A number of -1 makes the rule use the name in m_strHeader. That name is matched without
         // regard to case, and the reason shows the rule's spelling, not the message's.
         rule.m_nHeader = -1;
         rule.m_strHeader = "X-Spam-Flag";
     },
     2, "Header-X-Spam-Flag Equals \"Yes\""},
    {"header rule, absent header does not contain", kClean, 1000,
     [](CFilterEngine& e, CSettings&) { Rule(e, e.m_arrHeader, FC_NOT_CONTAINS, "x"); }, 2,
     "Header-Cc Does not contain \"x\""},
    {"99 bytes is too small", kClean, 99, kNone, 1, "Email is less than 100 bytes  "},
    {"100 bytes is not too small", kClean, 100, kNone, 0, kUnset},
    {"25000 bytes is not too large", kClean, 25000, kNone, 0, kUnset},
    {"25001 bytes is too large", kClean, 25001, kNone, 1, "Email is greater than 25000 bytes  "},
    {"sizes above 16 bits", kClean, 70000,
     [](CFilterEngine&, CSettings& s) {
         // Guards against sizes cut to 16 bits. The limits are 65541 and 131072, and 70000 lies
         // between them; cut down, the maximum would become 0 and the message would count as too
         // large.
         s.MinSize = 0x10000 + 5;
         s.MaxSize = 0x20000;
         s.SmallMsgAction = 2;
     },
     0, kUnset},
    {"minimum size above 16 bits", kClean, 65540,
     [](CFilterEngine&, CSettings& s) {
         // One byte below the limit of 65541. A minimum cut to 16 bits would be 5, and 65540 bytes
         // would pass.
         s.MinSize = 0x10000 + 5;
         // The largest 32-bit value keeps the maximum-size test out of this case.
         s.MaxSize = 0xFFFFFFFF;
         s.SmallMsgAction = 2;
     },
     2, "Email is less than 65541 bytes  "},
    {"size test off", kClean, 99, [](CFilterEngine&, CSettings& s) { s.SmallMsgCheck = 0; }, 0,
     kUnset},
    {"large test off", kClean, 99999, [](CFilterEngine&, CSettings& s) { s.LargeMsgCheck = 0; }, 0,
     kUnset},
    {"size action 0 ends the check", With(kClean, "Content-Type: image/png"), 10,
     [](CFilterEngine&, CSettings& s) { s.SmallMsgAction = 0; }, 0,
     "Email is less than 100 bytes  "},
    {"attachment", With(kClean, "Content-Type: multipart/mixed; boundary=x"), 1000,
     [](CFilterEngine&, CSettings& s) { s.AttachmentAction = 2; }, 2,
     "Email has 1 or more attachments  "},
    {"attachment test off", With(kClean, "Content-Type: multipart/mixed"), 1000,
     [](CFilterEngine&, CSettings& s) { s.AttachmentCheck = 0; }, 0, kUnset},
    {"invalid sender", With(kClean, "From: nobody"), 1000, kNone, 1,
     "Sender Address 'nobody' is an invalid format  "},
    {"no From at all", Without(kClean, "From"), 1000, kNone, 1,
     "Sender Address '' is an invalid format  "},
    {"invalid test off", With(kClean, "From: root@localhost"), 1000,
     [](CFilterEngine&, CSettings& s) { s.InvalidAction = 0; }, 0, kUnset},
    {"reply differs", With(kClean, "Reply-To: <other@example.com>"), 1000, kNone, 1,
     "Sender Address 'alice@example.com' does not equal Reply Address 'other@example.com'  "},
    {"reply differs in case only", With(kClean, "Reply-To: Alice@example.com"), 1000,
     [](CFilterEngine&, CSettings& s) { s.NotEqualsAction = 2; }, 2,
     "Sender Address 'alice@example.com' does not equal Reply Address 'Alice@example.com'  "},
    {"reply test off", With(kClean, "Reply-To: other@example.com"), 1000,
     [](CFilterEngine&, CSettings& s) { s.NotEqualsAction = 0; }, 0, kUnset},
    {"sent to oneself", With(kClean, "To: Me <alice@example.com>"), 1000, kNone, 1,
     "Sender Address 'alice@example.com' equals Recipient Address 'alice@example.com'  "},
    {"sent to oneself, test off", With(kClean, "To: alice@example.com"), 1000,
     [](CFilterEngine&, CSettings& s) { s.EqualsAction = 0; }, 0, kUnset},
};

} // namespace

TEST(CheckMessage, VerdictsAndReasons) {
    for (const CheckCase& c : kCases) {
        CSettings settings;
        CFilterEngine engine(settings);
        // Setup changes the settings after the engine was built from them, so the cases rely on
        // the engine reading them at check time. Settings and engine are new for each case, so no
        // rule or option carries over.
        c.setup(engine, settings);
        const CSpamVerdict verdict = engine.CheckMessage(Message(c.lines), c.size);
        EXPECT_EQ(Stored(verdict.eAction), c.verdict) << c.label;
        EXPECT_EQ(verdict.strReason, c.reason) << c.label;
    }
}

// A message that fails every stage; switching stages off one at a time from
// the first shows which one decides.
TEST(CheckMessage, StagesRunInOrder) {
    // Sender and recipient are the same and the reply address differs, so the last two stages
    // would both object. At 10 bytes the message is also too small.
    const std::vector<std::string> lines = {"From: spam@junk.org", "To: spam@junk.org",
                                            "Subject: win", "Reply-To: x@y.zz",
                                            "Content-Type: multipart/mixed"};
    // Each entry pairs the setup that makes a stage object with the reason expected once the
    // stages before it are off. The last five need no setup, since the message itself fails them
    // under the default settings. The order must match that of the off list, which is read with
    // the same index.
    const std::vector<std::pair<SetupFn, std::string>> stages = {
        {[](CFilterEngine& e, CSettings&) { e.SetBlacklist("spam@junk.org\r\n"); },
         "Senders Email Address 'spam@junk.org' is blacklisted  "},
        {[](CFilterEngine& e, CSettings&) { Rule(e, e.m_arrSender, FC_CONTAINS, "spam"); },
         "Sender-Email Address Contains \"spam\""},
        {[](CFilterEngine& e, CSettings&) { Rule(e, e.m_arrSubject, FC_EQUALS, "WIN"); },
         "Subject Equals \"WIN\""},
        {[](CFilterEngine& e, CSettings&) {
             // Number 14 is Reply-To, a header this message has.
             Rule(e, e.m_arrHeader, FC_IS_PRESENT, "").m_nHeader = 14;
         },
         "Header-Reply-To Is present "},
        {[](CFilterEngine&, CSettings&) {}, "Email is less than 100 bytes  "},
        {[](CFilterEngine&, CSettings&) {}, "Email has 1 or more attachments  "},
        {[](CFilterEngine&, CSettings&) {}, "Sender Address 'x' is an invalid format  "},
        {[](CFilterEngine&, CSettings&) {},
         "Sender Address 'spam@junk.org' does not equal Reply Address 'x@y.zz'  "},
        {[](CFilterEngine&, CSettings&) {},
         "Sender Address 'spam@junk.org' equals Recipient Address 'spam@junk.org'  "},
    };
    // Switches off stage i (and only that stage) for the next round.
    const std::vector<std::function<void(CFilterEngine&, CSettings&, std::vector<std::string>&)>>
        off = {
            [](CFilterEngine&, CSettings& s, auto&) { s.BlacklistCheck = 0; },
            [](CFilterEngine& e, CSettings&, auto&) { e.m_arrSender.Clear(); },
            [](CFilterEngine& e, CSettings&, auto&) { e.m_arrSubject.Clear(); },
            [](CFilterEngine& e, CSettings&, auto&) { e.m_arrHeader.Clear(); },
            [](CFilterEngine&, CSettings& s, auto&) { s.SmallMsgCheck = 0; },
            [](CFilterEngine&, CSettings& s, auto& l) {
                s.AttachmentCheck = 0;
                // The invalid-address stage needs a bad sender, but the two stages after it need
                // the real one. The bad sender is therefore put in for one round and taken out
                // again by the next entry.
                l[0] = "From: x"; // for the invalid-address stage
            },
            [](CFilterEngine&, CSettings& s, auto& l) {
                s.InvalidAction = 0;
                l[0] = "From: spam@junk.org";
            },
            [](CFilterEngine&, CSettings& s, auto&) { s.NotEqualsAction = 0; },
            [](CFilterEngine&, CSettings& s, auto&) { s.EqualsAction = 0; },
        };
    CSettings settings;
    CFilterEngine engine(settings);
    std::vector<std::string> current = lines;
    // All setups are applied before the first round, so in round i the later stages are still
    // ready to object.
    for (const auto& stage : stages)
        stage.first(engine, settings);
    // Round 0 has nine stages objecting and the blacklist must win; each round then switches off
    // the one that just decided. The reason in round i thus proves that stage i comes before all
    // later ones.
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const CSpamVerdict verdict = engine.CheckMessage(Message(current), 10);
        EXPECT_NE(verdict.eAction, FilterAction::Accept) << i;
        EXPECT_EQ(verdict.strReason, stages[i].second) << i;
        // The changes add up over the rounds, and this runs after the checks because stage i must
        // still be active for them.
        off[i](engine, settings, current);
    }
    // With all stages off, the same message must give a default verdict, with neither an action
    // nor a reason left over.
    EXPECT_EQ(engine.CheckMessage(Message(current), 10), CSpamVerdict{});
}

TEST(CheckMessage, FirstMatchCountsItsHitOnly) {
    CSettings settings;
    CFilterEngine engine(settings);
    CFilterElement& shield = Rule(engine, engine.m_arrSubject, FC_CONTAINS, "cheap", FA_ACCEPT);
    // The reference to the first rule is used again after this one is added, so the test relies on
    // rules keeping their address while the list grows.
    CFilterElement& later = Rule(engine, engine.m_arrSubject, FC_CONTAINS, "pills");
    CFilterElement& friendRule = Rule(engine, engine.m_arrFriend, FC_CONTAINS, "nobody");
    const CRawMessage message = Message(With(kClean, "Subject: cheap pills"));
    EXPECT_EQ(engine.ScanSubjectRules(message), FilterAction::Accept);
    // The second scan shows that hits add up over scans and are not reset by each one.
    EXPECT_EQ(engine.ScanSubjectRules(message), FilterAction::Accept);
    EXPECT_EQ(shield.m_nHits, 2);
    // This rule would match "cheap pills" too, but the scan ends at the first match, so it is
    // neither tested nor counted.
    EXPECT_EQ(later.m_nHits, 0);
    EXPECT_FALSE(engine.IsFriend(message));
    EXPECT_EQ(friendRule.m_nHits, 0);
}

TEST(CheckMessage, ACopyGivesADryRun) {
    CSettings settings;
    CFilterEngine engine(settings);
    CFilterElement& rule = Rule(engine, engine.m_arrSubject, FC_CONTAINS, "pills", FA_QUERY);
    LeaveRecord(engine, "before");
    const CRawMessage message = Message(With(kClean, "Subject: cheap pills"));

    // Copied after the rule and the record are in place, so the copy holds both. Its check must
    // count hits on its own rules and write its own record; the reference still points into the
    // first engine.
    CFilterEngine dryRun = engine;
    const CSpamVerdict expected{FilterAction::Query, "Subject Contains \"pills\""};
    EXPECT_EQ(dryRun.CheckMessage(message, 1000), expected);
    EXPECT_EQ(rule.m_nHits, 0);
    EXPECT_EQ(engine.LastTest().strValue, "before");

    // The real run gives the same verdict and does count, so the dry run took nothing away from
    // it.
    EXPECT_EQ(engine.CheckMessage(message, 1000), expected);
    EXPECT_EQ(rule.m_nHits, 1);
}

// One sender rule against one From value. The text in from follows "From: " in the message, the
// next three fields fill the rule, and matches tells whether it must hit.
struct ScanCase {
    const char* label;
    std::string from;
    std::int32_t addressPart;
    std::int32_t condition;
    std::string value;
    bool matches;
};

const ScanCase kSenderScans[] = {
    {"two at signs: no domain", "<a@b@c.com>", AP_DOMAIN_NAME, FC_IS_BLANK, "", true},
    {"two at signs: whole address", "<a@b@c.com>", AP_EMAIL_ADDRESS, FC_EQUALS, "a@b@c.com", true},
    {"domain of a plain address", "x <me@Host.org>", AP_DOMAIN_NAME, FC_EQUALS, "host.org", true},
    {"rules see no fallback for an empty address", "<>", AP_EMAIL_ADDRESS, FC_IS_BLANK, "", true},
    {"presence conditions never match senders", "me@host.org", AP_EMAIL_ADDRESS, FC_IS_PRESENT, "",
     false},
};

TEST(CheckMessage, SenderScanTestsAddressOrDomain) {
    for (const ScanCase& c : kSenderScans) {
        CSettings settings;
        CFilterEngine engine(settings);
        // The action is a query because a scan without a match returns Accept; an accepting rule
        // would make both outcomes look alike.
        CFilterElement& rule = Rule(engine, engine.m_arrSender, c.condition, c.value, FA_QUERY);
        rule.m_nAddressPart = c.addressPart;
        const FilterAction expected = c.matches ? FilterAction::Query : FilterAction::Accept;
        EXPECT_EQ(engine.ScanSenderRules(Message({"From: " + c.from})), expected) << c.label;
        EXPECT_EQ(rule.m_nHits, c.matches ? 1 : 0) << c.label;
        // Checked in the rows without a match too: the part tested is recorded either way.
        EXPECT_EQ(engine.LastTest().strField, engine.AddressPartName(c.addressPart)) << c.label;
    }
}

TEST(CheckMessage, HeaderPresenceIgnoresNameCase) {
    CSettings settings;
    CFilterEngine engine(settings);
    // A presence rule uses no pattern, so "stale" must not turn up in the record.
    Rule(engine, engine.m_arrHeader, FC_IS_PRESENT, "stale", FA_QUERY).m_nHeader = 25;
    LeaveRecord(engine, "left over");
    EXPECT_EQ(engine.ScanHeaderRules(Message({"x-mailer: Bulk"})), FilterAction::Query);
    // The recorded name is spelled as the engine knows it, not as the message wrote it.
    EXPECT_EQ(engine.LastTest().strField, "X-Mailer");
    EXPECT_EQ(engine.LastTest().strValue, "");
    EXPECT_EQ(engine.LastTest().nCondition, FC_IS_PRESENT);
    EXPECT_EQ(engine.ScanHeaderRules(Message({"Subject: x"})), FilterAction::Accept);
}

// After a scan that matched nothing, the record holds the last rule tested;
// an empty list leaves it alone.
TEST(CheckMessage, RecordAfterAScanWithoutMatch) {
    // The rules go into the subject list in the given order; value and condition are what
    // LastTest() must hold after the scan.
    struct RecordCase {
        const char* label;
        std::vector<std::pair<std::int32_t, std::string>> rules; // Subject list
        std::string value;
        std::int32_t condition;
    };
    // What is recorded depends on the condition. A contains pattern is folded, so "ABC" becomes
    // "abc", while an equals pattern stays as typed. An ends-with pattern of 28 characters is
    // longer than the 5 of "Lunch" and stays unfolded. With no rules, the "left" and FC_EQUALS set
    // by LeaveRecord remain.
    const RecordCase cases[] = {
        {"folded pattern last", {{FC_EQUALS, "XyZ"}, {FC_CONTAINS, "ABC"}}, "abc", FC_CONTAINS},
        {"pattern as typed last", {{FC_CONTAINS, "ABC"}, {FC_EQUALS, "XyZ"}}, "XyZ", FC_EQUALS},
        {"long ends-with pattern stays as typed",
         {{FC_ENDS_WITH, "MUCH LONGER THAN THE SUBJECT"}},
         "MUCH LONGER THAN THE SUBJECT",
         FC_ENDS_WITH},
        {"no pattern last", {{FC_CONTAINS, "ABC"}, {FC_IS_BLANK, "ignored"}}, "", FC_IS_BLANK},
        {"empty list", {}, "left", FC_EQUALS},
    };
    for (const RecordCase& c : cases) {
        CSettings settings;
        CFilterEngine engine(settings);
        for (const auto& [condition, value] : c.rules)
            Rule(engine, engine.m_arrSubject, condition, value);
        // Done after the rules are added and right before the scan, so a scan that recorded
        // nothing would show up as "left".
        LeaveRecord(engine, "left");
        EXPECT_EQ(engine.ScanSubjectRules(Message({"Subject: Lunch"})), FilterAction::Accept)
            << c.label;
        EXPECT_EQ(engine.LastTest().strValue, c.value) << c.label;
        EXPECT_EQ(engine.LastTest().nCondition, c.condition) << c.label;
    }

    CSettings settings;
    CFilterEngine engine(settings);
    // Keeps the default header, Cc, which the message lacks, so it does not match and the scan
    // goes on to the next rule.
    Rule(engine, engine.m_arrHeader, FC_CONTAINS, "ABC");
    Rule(engine, engine.m_arrHeader, FC_IS_MISSING, "ignored").m_nHeader = 17; // Subject
    // Subject is present, so the second rule fails as well, yet as the last one tested it decides
    // the recorded field and condition.
    EXPECT_EQ(engine.ScanHeaderRules(Message({"Subject: Lunch"})), FilterAction::Accept);
    EXPECT_EQ(engine.LastTest().strValue, "");
    EXPECT_EQ(engine.LastTest().strField, "Subject");
    EXPECT_EQ(engine.LastTest().nCondition, FC_IS_MISSING);
}

TEST(CheckMessage, ReasonKeepsEverySpace) {
    // The three parts are joined by single spaces that stay even when a part is empty, and quotes
    // appear only around a compared text that is not empty. This is why reasons without a
    // condition end in two spaces in the table above.
    const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
        {"Email has 1 or more attachments", "", "", "Email has 1 or more attachments  "},
        {"Header-X-Mailer", "Is missing", "", "Header-X-Mailer Is missing "},
        {"Subject", "Contains", "win", "Subject Contains \"win\""},
        {"Subject", "", "x", "Subject  \"x\""},
        {"", "", "", "  "},
    };
    for (const auto& [subject, condition, compared, reason] : cases)
        EXPECT_EQ(CFilterEngine::Reason(subject, condition, compared), reason);
}
