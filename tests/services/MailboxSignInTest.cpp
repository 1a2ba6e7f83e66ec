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
    EXPECT_EQ(CMailboxSignIn::Load(profile, "Old").m_method, Method::Password);
    ASSERT_TRUE(CMailboxSignIn::Rename(profile, "New", "New"));
    EXPECT_EQ(CMailboxSignIn::Load(profile, "New").m_method, Method::Plain);
    ASSERT_TRUE(CMailboxSignIn::Remove(profile, "New"));
    EXPECT_EQ(CMailboxSignIn::Load(profile, "New").m_method, Method::Password);
}

TEST(MailboxSignInTest, Words) {
    for (Method m : {Method::Password, Method::Plain, Method::OAuth2, Method::TokenCommand}) {
        Method back = Method::Password;
        ASSERT_TRUE(CMailboxSignIn::FromWord(CMailboxSignIn::Word(m), back));
        EXPECT_EQ(back, m);
    }
    Method m = Method::Plain;
    EXPECT_TRUE(CMailboxSignIn::FromWord("OAuth2", m));
    EXPECT_EQ(m, Method::OAuth2);
    EXPECT_FALSE(CMailboxSignIn::FromWord("kerberos", m));
    EXPECT_EQ(m, Method::OAuth2);
    EXPECT_STREQ(CMailboxSignIn::Word(Method::TokenCommand), "command");
}

} // namespace
