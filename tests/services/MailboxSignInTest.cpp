// A mailbox's sign-in method in the profile: what is stored under which
// name, and how a rename and a removal carry it.
#include <gtest/gtest.h>

#include "services/CMailboxSignIn.h"
#include "services/CMemoryProfileStore.h"

namespace {

using Method = CMailboxSignIn::Method;

TEST(MailboxSignInTest, StoredPerMailboxAndReadBack) {
    CMemoryProfileStore profile;
    CMailboxSignIn gmail;
    gmail.m_method = Method::OAuth2;
    gmail.m_strProvider = "google";
    gmail.m_strClientId = "123.apps.example";
    ASSERT_TRUE(gmail.Save(profile, "My Gmail/2"));
    CMailboxSignIn helper;
    helper.m_method = Method::TokenCommand;
    helper.m_strTokenCommand = "oauth-helper --account me";
    ASSERT_TRUE(helper.Save(profile, "Work"));

    // The mailbox name is percent-encoded and the field name joined to it with a dot: the space
    // becomes %20 and the slash %2F, so "My Gmail/2" stays one key inside the section. OAuth2 is
    // stored as the number 2, so renumbering the methods would change the meaning of profiles
    // already written. The fallback of -1 would reveal a missing key.
    EXPECT_EQ(profile.GetInt("Sign-in", "My%20Gmail%2F2.Method", -1), 2);
    EXPECT_EQ(profile.GetString("Sign-in", "My%20Gmail%2F2.Provider", ""), "google");
    const CMailboxSignIn back = CMailboxSignIn::Load(profile, "My Gmail/2");
    EXPECT_EQ(back.m_method, Method::OAuth2);
    EXPECT_EQ(back.m_strClientId, "123.apps.example");
    EXPECT_TRUE(back.UsesToken());
    EXPECT_EQ(CMailboxSignIn::Load(profile, "Work").m_strTokenCommand, "oauth-helper --account me");
    // A mailbox never given a method, and one with a value of a later
    // version, sign in with their password.
    EXPECT_EQ(CMailboxSignIn::Load(profile, "Home").m_method, Method::Password);
    // The number 9 belongs to none of the methods, and Load must turn it into Password rather than
    // pass an unknown value on.
    profile.WriteInt("Sign-in", "Later.Method", 9);
    EXPECT_EQ(CMailboxSignIn::Load(profile, "Later").m_method, Method::Password);
}

TEST(MailboxSignInTest, RenameMovesAndRemoveForgets) {
    CMemoryProfileStore profile;
    CMailboxSignIn plain;
    plain.m_method = Method::Plain;
    ASSERT_TRUE(plain.Save(profile, "Old"));
    ASSERT_TRUE(CMailboxSignIn::Rename(profile, "Old", "New"));
    EXPECT_EQ(CMailboxSignIn::Load(profile, "New").m_method, Method::Plain);
    // A mailbox with nothing stored loads as Password, so this shows that the old name's value is
    // gone. The test stores Plain because Password could not be told apart from a lost value.
    EXPECT_EQ(CMailboxSignIn::Load(profile, "Old").m_method, Method::Password);
    // Renaming to the same name has to succeed and keep the value; writing the new keys and then
    // removing the old ones would erase it.
    ASSERT_TRUE(CMailboxSignIn::Rename(profile, "New", "New"));
    EXPECT_EQ(CMailboxSignIn::Load(profile, "New").m_method, Method::Plain);
    ASSERT_TRUE(CMailboxSignIn::Remove(profile, "New"));
    EXPECT_EQ(CMailboxSignIn::Load(profile, "New").m_method, Method::Password);
}

// What the dialogs refuse before a sign-in is kept.
TEST(MailboxSignInTest, ProblemsOfTheValues) {
    struct SCase {
        const char* label;
        Method method;
        std::string provider, clientId, command;
        std::string problem; // "" when the values can sign in
    };
    // Exactly at the limit, which the message below gives as 256. One more c makes 257 and is
    // refused.
    const std::string longest(CMailboxSignIn::kMaxClientId, 'c');
    const SCase cases[] = {
        {"password", Method::Password, "", "", "", ""},
        {"OAuth2", Method::OAuth2, "google", "", "", ""},
        {"OAuth2 without a provider", Method::OAuth2, "", "", "",
         "Please choose the OAuth2 provider of this mailbox."},
        {"the longest client id", Method::OAuth2, "google", longest, "", ""},
        {"a client id longer than that", Method::OAuth2, "google", longest + "c", "",
         "The client id must be at most 256 characters long."},
        {"a client id with a line break", Method::OAuth2, "google", "a\nb", "",
         "The client id must not hold control characters."},
        {"a blank token command", Method::TokenCommand, "", "", " \t ",
         "Please enter the token command: the program that prints the access token, and its "
         "arguments."},
        {"an open quote", Method::TokenCommand, "", "", "helper 'me",
         "The token command cannot be used: a quote is not closed"},
        {"a token command", Method::TokenCommand, "", "", "helper --user me", ""},
    };
    for (const SCase& c : cases) {
        CMailboxSignIn signIn;
        signIn.m_method = c.method;
        signIn.m_strProvider = c.provider;
        signIn.m_strClientId = c.clientId;
        signIn.m_strTokenCommand = c.command;
        // Which values are needed depends on the method: an empty provider is refused for OAuth2
        // but accepted for Password and for a usable token command.
        EXPECT_EQ(signIn.Problem(), c.problem) << c.label;
    }
}

TEST(MailboxSignInTest, Words) {
    for (Method m : {Method::Password, Method::Plain, Method::OAuth2, Method::TokenCommand}) {
        // Starting from Password means that, for the other three methods, a FromWord that returned
        // true without setting its result would fail here.
        Method back = Method::Password;
        ASSERT_TRUE(CMailboxSignIn::FromWord(CMailboxSignIn::Word(m), back));
        EXPECT_EQ(back, m);
    }
    Method m = Method::Plain;
    EXPECT_TRUE(CMailboxSignIn::FromWord("OAuth2", m));
    EXPECT_EQ(m, Method::OAuth2);
    // An unknown word returns false and leaves the output as it was, here OAuth2 from the call
    // before, so a caller can keep its current method.
    EXPECT_FALSE(CMailboxSignIn::FromWord("kerberos", m));
    EXPECT_EQ(m, Method::OAuth2);
    EXPECT_STREQ(CMailboxSignIn::Word(Method::TokenCommand), "command");
}

} // namespace
