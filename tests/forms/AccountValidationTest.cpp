// The mailbox field rules and the Amend Mailbox dialog's checks and store.
#include <gtest/gtest.h>

#include "CRecordingHost.h"
#include "forms/CAccountValidation.h"
#include "forms/CAmendMailbox.h"
#include "records/CAccountList.h"

namespace {

using V = CAccountValidation;

// Tries the rules for a mailbox's typed fields at two levels: first the number and text rules
// alone, then the dialog object that applies them to a whole set of fields. The fixture builds a
// list of three accounts, two of which share a name. A dialog test loads one account into the
// dialog object, overwrites its text fields as a user would, and asks Validate for the message and
// the field at fault. Store comes last and writes the values into the account.
TEST(AccountValidationTest, NumbersAreWholeDecimalsInRange) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    };
    const Case cases[] = {
        {"1", true, 1},    {"600", true, 600},
        {"0", false, 0},   {"601", false, 0},
        {"-5", false, 0},  {"", false, 0},
        {"12a", false, 0}, {" 12", false, 0},
        {"+12", false, 0}, {"99999999999999999999", false, 0},
        {"007", true, 7},
    };
    for (const Case& c : cases) {
        // -1 lies outside 1 to 600, so it shows whether a refused text wrote to the output: after
        // "601" or "12a" the value must still be -1. "007" must give 7, so leading zeros are
        // dropped.
        std::int64_t value = -1;
        EXPECT_EQ(V::ParseNumber(c.text, 1, 600, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text;
    }
    // A minus sign is accepted when the range reaches below zero. "-5" fails in the table above
    // because it is under 1, not because of its sign.
    std::int64_t negative = 0;
    EXPECT_TRUE(V::ParseNumber("-4", -10, 10, negative));
    EXPECT_EQ(negative, -4);
}

TEST(AccountValidationTest, TextRules) {
    EXPECT_EQ(V::Trim(" \t Home \r\n"), "Home");
    EXPECT_EQ(V::Trim("   "), "");
    EXPECT_TRUE(V::HasControl("Ho\nme"));
    // DEL, 0x7F, counts as a control character although it lies above the printable ASCII range.
    EXPECT_TRUE(V::HasControl(std::string("a\x7F", 2)));
    // In UTF-8 the ü is made of bytes above 0x7F. Taken as signed char they are negative, and a
    // plain "below 0x20" test would wrongly refuse the name.
    EXPECT_FALSE(V::HasControl("Zürich Home"));
    EXPECT_TRUE(V::ServerHasBlank("pop example.com"));
    EXPECT_TRUE(V::ServerHasBlank("pop\texample.com"));
    EXPECT_FALSE(V::ServerHasBlank("pop.example.com"));
    EXPECT_FALSE(V::PasswordSendable("se\ncret"));
    EXPECT_FALSE(V::PasswordSendable("se\rcret"));
    // The explicit length 7 keeps the zero byte and the text after it. Without it the string would
    // end at "se" and the check would have nothing to refuse.
    EXPECT_FALSE(V::PasswordSendable(std::string("se\0cret", 7)));
    EXPECT_TRUE(V::PasswordSendable("sécret €"));
    EXPECT_EQ(V::RangeMessage(1, 600), "Please enter an integer between 1 and 600.");
}

class AmendMailboxTest : public testing::Test {
protected:
    void SetUp() override {
        // The accounts get the indexes 0 Home, 1 Work and 2 Home. The repeated name is needed for
        // the case of an unchanged name that another account also has.
        for (const char* name : {"Home", "Work", "Home"}) {
            CPopAccounts* account = m_accounts.NewAccount(m_sink);
            ASSERT_TRUE(account);
            account->SetAccountName(name);
        }
    }
    // The index must be one of the three made in SetUp, since the account pointer is dereferenced
    // without a check.
    CAmendMailbox Opened(int index) {
        CAmendMailbox amend;
        amend.Load(*m_accounts.AccountAt(index));
        return amend;
    }

    // Declared before the list, so it is built first and destroyed last: the accounts are created
    // with this sink.
    CRecordingHost m_sink;
    CAccountList m_accounts;
};

TEST_F(AmendMailboxTest, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* label;
        int index;
        const char* name;
        const char* port;
        const char* timeout;
        const char* server;
        const char* password;
        const char* message;
        // Where the dialog puts the cursor.
        CAmendMailbox::Field field = CAmendMailbox::Field::None;
    };
    using F = CAmendMailbox::Field;
    // The rows also fix the order of the checks: an empty name with port "0" reports the port. An
    // unchanged name passes even when shared, so index 0 may stay "Home" although account 2 has it
    // too, while index 1 changed to "Home" is refused.
    const Case cases[] = {
        {"unchanged name shared with another account", 0, "Home", "110", "30", "h", "p", "",
         F::None},
        {"renamed onto another account", 1, "Home", "110", "30", "h", "p",
         CAmendMailbox::kNameInUse, F::Name},
        {"renamed onto another account after trimming", 1, " Home ", "110", "30", "h", "p",
         CAmendMailbox::kNameInUse, F::Name},
        {"case counts", 1, "home", "110", "30", "h", "p", "", F::None},
        {"blank name", 1, "   ", "110", "30", "h", "p", CAmendMailbox::kNameMissing, F::Name},
        {"timeout 0", 1, "Work", "110", "0", "h", "p", "Please enter an integer between 1 and 600.",
         F::Timeout},
        {"timeout 601", 1, "Work", "110", "601", "h", "p",
         "Please enter an integer between 1 and 600.", F::Timeout},
        {"timeout 600", 1, "Work", "110", "600", "h", "p", "", F::None},
        {"timeout letters", 1, "Work", "110", "ten", "h", "p",
         "Please enter an integer between 1 and 600.", F::Timeout},
        {"port of 20 digits", 1, "Work", "12345678901234567890", "30", "h", "p",
         "Please enter an integer between 1 and 65535.", F::Port},
        {"port empty", 1, "Work", "", "30", "h", "p",
         "Please enter an integer between 1 and 65535.", F::Port},
        {"range checks come before the name", 1, "", "0", "30", "h", "p",
         "Please enter an integer between 1 and 65535.", F::Port},
        {"pasted line break in the name", 1, "Wo\nrk", "110", "30", "h", "p",
         "The account name must not contain line breaks or tabs.", F::Name},
        {"server with a blank inside", 1, "Work", "110", "30", "pop example.com", "p",
         "The POP3 server name must not contain blanks, line breaks or tabs.", F::Server},
        {"server with blanks around", 1, "Work", "110", "30", " pop.example.com ", "p", "",
         F::None},
        {"password with a line break", 1, "Work", "110", "30", "h", "a\r\nQUIT",
         "The password must not contain a line break: the POP3 server could not be sent it.",
         F::Password},
        {"password not in ASCII", 1, "Work", "110", "30", "h", "pässwörd", "", F::None},
    };
    for (const Case& c : cases) {
        CAmendMailbox amend = Opened(c.index);
        amend.m_strAccountName = c.name;
        amend.m_strPort = c.port;
        amend.m_strTimeout = c.timeout;
        amend.m_strServer = c.server;
        amend.m_strPassword = c.password;
        // Starts at a field that a valid row must overwrite. If Validate left the output alone on
        // success, the rows with an empty message would read Timeout instead of None.
        CAmendMailbox::Field field = F::Timeout;
        EXPECT_EQ(amend.Validate(m_accounts, &field), c.message) << c.label;
        EXPECT_EQ(field, c.field) << c.label;
    }
}

TEST_F(AmendMailboxTest, LoadShowsSecondsAndStoreTrimsAndKeepsThePasswordAsTyped) {
    CPopAccounts& account = *m_accounts.AccountAt(1);
    account.m_dwTimeout = 45999;
    account.m_nPort = 995;
    ASSERT_TRUE(account.SetPassword("old"));
    CAmendMailbox amend = Opened(1);
    // 45999 milliseconds show as 45 seconds: the remainder is dropped, not rounded up to 46.
    EXPECT_EQ(amend.m_strTimeout, "45");
    EXPECT_EQ(amend.m_strPort, "995");
    EXPECT_EQ(amend.m_strPassword, "old");
    EXPECT_EQ(amend.m_strNameAtOpening, "Work");

    amend.m_strAccountName = "  Office ";
    amend.m_strServer = " pop.example.com\t";
    amend.m_strUserName = " alice ";
    // Blanks can belong to a password, so these must survive Store, while the ones around the
    // name, server and user name go.
    amend.m_strPassword = " pä ss ";
    amend.m_strTimeout = "600";
    amend.m_strPort = "110";
    amend.m_bAlwaysFilter = 0;
    ASSERT_EQ(amend.Validate(m_accounts), "");
    // Nothing reaches the account before Store.
    EXPECT_EQ(account.GetAccountName(), "Work");
    ASSERT_TRUE(amend.Store(account));
    EXPECT_EQ(account.GetAccountName(), "Office");
    EXPECT_EQ(account.GetServer(), "pop.example.com");
    EXPECT_EQ(account.GetUserName(), "alice");
    EXPECT_EQ(account.GetPassword(), " pä ss ");
    // Seconds go back to milliseconds: 600 * 1000 = 600000.
    EXPECT_EQ(account.m_dwTimeout, 600000u);
    EXPECT_EQ(account.m_nPort, 110);
    EXPECT_EQ(account.m_bAlwaysFilter, 0);
}

} // namespace
