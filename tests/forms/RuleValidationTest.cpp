// The rules for editing one rule that the Filter Setup dialog and tarnwick-cli
// share: offered conditions, the blank-friend refusal, and how an entry is stored.
#include <gtest/gtest.h>

#include "forms/CRuleValidation.h"

namespace {

// The expected lists are compared as ordered vectors, so the order in which conditions are offered
// is pinned along with their presence. Friends offers just two, Subject and Sender share one list
// of 13, and Header has 15 because a header, unlike a subject or a sender, can also be tested for
// being present or missing.
TEST(RuleValidation, EachListOffersItsConditions) {
    EXPECT_EQ(CRuleValidation::OfferedConditions(FilterList::Friends),
              (std::vector<std::int32_t>{FC_EQUALS, FC_CONTAINS}));
    const std::vector<std::int32_t> subject =
        CRuleValidation::OfferedConditions(FilterList::Subject);
    // This has to be an ASSERT: front() and back() below are undefined on an empty vector, so the
    // test must stop here if the size is wrong.
    ASSERT_EQ(subject.size(), 13u);
    EXPECT_EQ(subject.front(), FC_CONTAINS);
    EXPECT_EQ(subject.back(), FC_STARTS_WITH_NUMBER);
    EXPECT_EQ(CRuleValidation::OfferedConditions(FilterList::Sender), subject);
    EXPECT_EQ(CRuleValidation::OfferedConditions(FilterList::Header).size(), 15u);
    struct Case {
        FilterList list;
        std::int32_t condition;
        bool offered;
    };
    // Condition 0 and condition 16 probe just outside what Header offers, so a value that is no
    // condition at all must be turned down even by the longest list. The other rows pair a
    // condition one list offers with a list that leaves it out.
    const Case cases[] = {
        {FilterList::Subject, FC_IS_PRESENT, false},
        {FilterList::Subject, FC_IS_MISSING, false},
        {FilterList::Header, FC_IS_MISSING, true},
        {FilterList::Sender, FC_IS_PRESENT, false},
        {FilterList::Sender, FC_STARTS_WITH_NUMBER, true},
        {FilterList::Friends, FC_STARTS_WITH, false},
        {FilterList::Friends, FC_EQUALS, true},
        {FilterList::Header, 0, false},
        {FilterList::Header, 16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRuleValidation::IsOffered(c.list, c.condition), c.offered)
            << static_cast<int>(c.list) << " " << c.condition;
}

TEST(RuleValidation, BlankFriendsHeaderNamesAndComparisonTextsAreRefused) {
    // Rows are filled by position, and header stands before condition. A row that needs another
    // condition must therefore spell out a header too; the "" given in Friends, Subject and Sender
    // rows also shows that those lists ignore a blank header name.
    struct Case {
        FilterList list;
        std::int32_t part;
        const char* value;
        const char* refusal;
        // A valid name by default, so that Header rows about the comparison text are not refused
        // for their header first.
        const char* header = "Cc";
        std::int32_t condition = FC_CONTAINS;
    };
    const char* blank = CRuleValidation::kBlankValueRefusal;
    // An empty refusal means the entry is accepted. The row with an empty value and the header
    // "X-Spam: yes" expects the header name text, so the name is judged before the value. Blanks
    // around a name are tolerated ("  X-Spam-Flag\t" passes), but a blank, colon, line break or
    // non-ASCII byte inside it is not. A comparison text of one space counts as text and passes.
    const Case cases[] = {
        {FilterList::Friends, AP_EMAIL_ADDRESS, "", "The Email Address line cannot be blank"},
        {FilterList::Friends, AP_DOMAIN_NAME, "", "The Domain Name line cannot be blank"},
        {FilterList::Friends, AP_EMAIL_ADDRESS, "", "The Email Address line cannot be blank", "",
         FC_EQUALS},
        {FilterList::Friends, AP_EMAIL_ADDRESS, "pal@x.example", ""},
        // An empty comparison text matches every message (or none) for every
        // condition that compares text; the others never look at it.
        {FilterList::Subject, AP_EMAIL_ADDRESS, "", blank},
        {FilterList::Subject, AP_EMAIL_ADDRESS, "", blank, "", FC_NOT_CONTAINS},
        {FilterList::Subject, AP_EMAIL_ADDRESS, "", blank, "", FC_EQUALS},
        {FilterList::Subject, AP_EMAIL_ADDRESS, "", blank, "", FC_NOT_ENDS_WITH},
        {FilterList::Sender, AP_DOMAIN_NAME, "", blank},
        {FilterList::Sender, AP_EMAIL_ADDRESS, "", blank, "", FC_STARTS_WITH},
        {FilterList::Header, AP_EMAIL_ADDRESS, "", blank},
        {FilterList::Header, AP_EMAIL_ADDRESS, "", blank, "X-Mailer", FC_CONTAINS_WORD},
        {FilterList::Subject, AP_EMAIL_ADDRESS, "", "", "", FC_IS_BLANK},
        {FilterList::Subject, AP_EMAIL_ADDRESS, "", "", "", FC_IS_UPPERCASE},
        {FilterList::Sender, AP_EMAIL_ADDRESS, "", "", "", FC_STARTS_WITH_NUMBER},
        {FilterList::Header, AP_EMAIL_ADDRESS, "", "", "X-Spam-Flag", FC_IS_PRESENT},
        {FilterList::Subject, AP_EMAIL_ADDRESS, " ", ""},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", "The Header line cannot be blank", " \t "},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", "The Header line cannot be blank", ""},
        {FilterList::Subject, AP_EMAIL_ADDRESS, "x", "", ""},
        // The header line rather than its name, or a pasted line break.
        {FilterList::Header, AP_EMAIL_ADDRESS, "", CRuleValidation::kHeaderNameRefusal,
         "X-Spam: yes"},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", CRuleValidation::kHeaderNameRefusal,
         "X-Spam-Flag:"},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", CRuleValidation::kHeaderNameRefusal, "X Spam"},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", CRuleValidation::kHeaderNameRefusal,
         "X-Spam\r\nFrom"},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", CRuleValidation::kHeaderNameRefusal,
         "X-Sp\xC3\xA4m"},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", "", "  X-Spam-Flag\t"},
        {FilterList::Header, AP_EMAIL_ADDRESS, "x", "", "x-mailer"},
    };
    for (const Case& c : cases) {
        // A fresh entry per row keeps the action and the case flag at their defaults, so no row
        // inherits anything from the one before.
        CRuleEntry entry;
        entry.nAddressPart = c.part;
        entry.strValue = c.value;
        entry.strHeader = c.header;
        entry.nCondition = c.condition;
        EXPECT_EQ(CRuleValidation::Refusal(c.list, entry), c.refusal)
            << static_cast<int>(c.list) << " '" << c.value << "' " << c.condition;
    }
}

// Store does not judge the entry: the "x-mailer" row stores an empty text under FC_CONTAINS, which
// Refusal would turn down. Callers therefore have to ask Refusal first.
TEST(RuleValidation, StoreWritesWhatTheListUses) {
    struct Case {
        const char* name;
        FilterList list;
        CRuleEntry entry;
        CFilterElement expected;
    };
    // Builds the expected rule from a default CFilterElement, so a field not set here must come
    // out of Store with its default value, as the comparison covers the element as a whole.
    auto Rule = [](std::int32_t header, const char* headerName, std::int32_t part,
                   std::int32_t condition, std::int32_t action, std::int32_t caseMatters,
                   const char* value) {
        CFilterElement rule;
        rule.m_nHeader = header;
        rule.m_strHeader = headerName;
        rule.m_nAddressPart = part;
        rule.m_nCondition = condition;
        rule.m_nAction = action;
        rule.m_bCaseMatters = caseMatters;
        rule.m_strValue = value;
        return rule;
    };
    // A header name found in the table is stored as its number with an empty name: "X-Mailer"
    // becomes 25 and "". Another name is stored as -1 plus the trimmed text, and since the lookup
    // respects case, "x-mailer" takes that path. Designated initializers must follow the
    // declaration order of CRuleEntry, so reordering its fields breaks these rows.
    const Case cases[] = {
        {"header from the table",
         FilterList::Header,
         {.nCondition = FC_CONTAINS,
          .strValue = "Bulk",
          .nAction = FA_QUERY,
          .strHeader = "X-Mailer"},
         Rule(25, "", 0, FC_CONTAINS, FA_QUERY, 0, "Bulk")},
        {"typed header is trimmed and kept",
         FilterList::Header,
         {.nCondition = FC_IS_PRESENT, .strValue = "left over", .strHeader = "  X-Custom \t"},
         Rule(-1, "X-Custom", 0, FC_IS_PRESENT, FA_DELETE, 0, "")},
        {"header names compare with case",
         FilterList::Header,
         {.nCondition = FC_CONTAINS, .strValue = "", .strHeader = "x-mailer"},
         Rule(-1, "x-mailer", 0, FC_CONTAINS, FA_DELETE, 0, "")},
        {"sender domain with case",
         FilterList::Sender,
         {.nCondition = FC_ENDS_WITH,
          .strValue = ".biz",
          .bCaseMatters = true,
          .nAction = FA_ACCEPT,
          .nAddressPart = AP_DOMAIN_NAME,
          .strHeader = "X-Mailer"},
         Rule(0, "", AP_DOMAIN_NAME, FC_ENDS_WITH, FA_ACCEPT, 1, ".biz")},
        {"Is blank drops the hidden text",
         FilterList::Subject,
         {.nCondition = FC_IS_BLANK, .strValue = "still typed"},
         Rule(0, "", 0, FC_IS_BLANK, FA_DELETE, 0, "")},
        {"friend keeps the default action",
         FilterList::Friends,
         {.nCondition = FC_EQUALS, .strValue = "pal@x.example"},
         Rule(0, "", 0, FC_EQUALS, FA_DELETE, 0, "pal@x.example")},
    };
    for (const Case& c : cases) {
        // Store writes into an existing rule, so each case starts from a default one; reusing it
        // would let values of the previous case hide a field that was not written.
        CFilterElement rule;
        CRuleValidation::Store(c.list, c.entry, rule);
        EXPECT_EQ(rule, c.expected) << c.name;
    }
}

// The names are written out as literals so that renaming an enumerator cannot change them
// unnoticed. Friends is the odd one: its base name is the singular "Friend".
TEST(RuleValidation, ListsKeepTheirFileNames) {
    EXPECT_STREQ(CFilterNames::BaseName(FilterList::Subject), "Subject");
    EXPECT_STREQ(CFilterNames::BaseName(FilterList::Sender), "Sender");
    EXPECT_STREQ(CFilterNames::BaseName(FilterList::Header), "Header");
    EXPECT_STREQ(CFilterNames::BaseName(FilterList::Friends), "Friend");
}

} // namespace
