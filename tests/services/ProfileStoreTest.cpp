/*
 * Tests that the in-memory profile store keeps integers and texts apart under a section and a
 * name, falls back to the caller's default on a mismatch, and can be told to refuse writes.
 */
#include <gtest/gtest.h>

#include "services/CMemoryProfileStore.h"

TEST(ProfileStore, ValuesKeepTheirKindAndMissingOnesReadAsTheDefault) {
    CMemoryProfileStore store;
    EXPECT_EQ(store.GetInt("S", "n", 42), 42);
    EXPECT_EQ(store.GetString("S", "s", "dflt"), "dflt");
    ASSERT_TRUE(store.WriteInt("S", "n", -7));
    ASSERT_TRUE(store.WriteString("S", "s", "text"));
    EXPECT_EQ(store.GetInt("S", "n", 42), -7);
    EXPECT_EQ(store.GetString("S", "s", "dflt"), "text");
    // The other kind, and the same name in another section.
    EXPECT_EQ(store.GetString("S", "n", "dflt"), "dflt");
    // Text is not converted to a number: asking for the other kind acts as if the value were
    // absent.
    EXPECT_EQ(store.GetInt("S", "s", 42), 42);
    EXPECT_EQ(store.GetInt("T", "n", 42), 42);
    // A rewrite may change the kind.
    ASSERT_TRUE(store.WriteString("S", "n", "now text"));
    EXPECT_EQ(store.GetInt("S", "n", 42), 42);
    EXPECT_TRUE(store.HasSection("S"));
    EXPECT_FALSE(store.HasSection("T"));
}

TEST(ProfileStore, FailingWritesDoNotTake) {
    CMemoryProfileStore store;
    store.WriteInt("A", "kept", 1);
    // This write comes before the block on the same name, so there is an old value, 1, that the
    // refused write of 2 must leave in place.
    store.FailWrites("A", "kept");
    store.FailWrites("B");
    EXPECT_FALSE(store.WriteInt("A", "kept", 2));
    EXPECT_FALSE(store.WriteString("B", "any", "x"));
    EXPECT_TRUE(store.WriteInt("A", "other", 3));
    EXPECT_EQ(store.GetInt("A", "kept", 0), 1);
    EXPECT_FALSE(store.Has("B", "any"));
    store.FailWrites("");
    EXPECT_FALSE(store.WriteInt("C", "n", 1));
}
