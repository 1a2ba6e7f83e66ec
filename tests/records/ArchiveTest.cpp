/*
 * Pins the byte format that CArchiveWriter produces and checks that CArchiveReader takes it back.
 * Fixed hex strings hold the writer to exact bytes for string lengths and object tags, and the
 * same bytes then go through a reader, so a change made alike on both sides still shows. Hand-made
 * damaged bytes test the reader alone. The last two tests read through a file descriptor instead
 * of a buffer, after CSafeFile has written the file, and need XDG_DATA_HOME to be set.
 */
#include <gtest/gtest.h>

#include "HexBytes.h"

#include "records/CArchiveReader.h"
#include "records/CArchiveWriter.h"
#include "records/CSafeFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

TEST(Archive, StringPrefixesFollowTheLengthBoundaries) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Lengths up to 254 take one byte. FF announces a 16-bit length, and FFFF in that place a
    // 32-bit one, low byte first. 0xFFFD still fits the middle form, while 0xFFFE already takes
    // the long one. 70000 is 0x11170, hence 70 11 01 00.
    const Case cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FFFF00"},
        {0xFFFD, "FFFDFF"},
        {0xFFFE, "FFFFFFFEFF0000"},
        {70000, "FFFFFF70110100"},
    };
    for (const Case& c : cases) {
        CArchiveWriter writer;
        writer.WriteString(std::string(c.length, 'x'));
        EXPECT_EQ(Hex(writer.Bytes().substr(0, c.prefix.size() / 2)), c.prefix) << c.length;
        EXPECT_EQ(writer.Bytes().size(), c.prefix.size() / 2 + c.length) << c.length;

        CArchiveReader reader(writer.Bytes());
        std::string back;
        ASSERT_TRUE(reader.ReadString(back)) << c.length;
        EXPECT_EQ(back.size(), c.length);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(Archive, ObjectTagsShareOneRunningCount) {
    CArchiveWriter writer;
    writer.WriteObjectTag("CPopAccounts"); // class 1, object 2
    writer.WriteObjectTag("CPopAccounts"); // object 3
    writer.WriteObjectTag("CMessageInfo"); // class 4, object 5
    writer.WriteObjectTag("CMessageInfo");
    // A new class writes FFFF, schema 1, the name's length 12 and the name. A repeat writes only
    // the class number with the top bit set: class 1 gives 0x8001 and class 4 gives 0x8004, low
    // byte first.
    EXPECT_EQ(Hex(writer.Bytes()), "FFFF01000C00" + Hex("CPopAccounts") + "0180" + "FFFF01000C00" +
                                       Hex("CMessageInfo") + "0480");

    CArchiveReader reader(writer.Bytes());
    EXPECT_TRUE(reader.ReadObjectTag("CPopAccounts"));
    EXPECT_TRUE(reader.ReadObjectTag("CPopAccounts"));
    EXPECT_TRUE(reader.ReadObjectTag("CMessageInfo"));
    EXPECT_TRUE(reader.ReadObjectTag("CMessageInfo"));
    EXPECT_TRUE(reader.AtEnd());
}

TEST(Archive, ClassNumbersFrom0x7FFFUseTheBigTag) {
    CArchiveWriter writer;
    writer.WriteObjectTag("CPopAccounts");
    for (int i = 0; i < 0x7FFF; ++i)
        writer.WriteObjectTag("CPopAccounts");
    // The first tag takes numbers 1 and 2, and the loop's 0x7FFF objects take 3 to 0x8001.
    writer.WriteObjectTag("CMessageInfo"); // class number 0x8002
    const std::size_t before = writer.Bytes().size();
    writer.WriteObjectTag("CMessageInfo");
    // 0x8002 does not fit in 15 bits below the class flag, so 0x7FFF comes first, then the 32-bit
    // value 0x80008002 with the flag in its top bit.
    EXPECT_EQ(Hex(writer.Bytes().substr(before)), "FF7F02800080");

    CArchiveReader reader(writer.Bytes());
    for (int i = 0; i < 0x8000; ++i)
        ASSERT_TRUE(reader.ReadObjectTag("CPopAccounts"));
    EXPECT_TRUE(reader.ReadObjectTag("CMessageInfo"));
    EXPECT_TRUE(reader.ReadObjectTag("CMessageInfo"));
}

TEST(Archive, DamagedInputFailsWithoutReadingPastTheEnd) {
    struct Case {
        std::string bytes;
        std::string expectedClass;
    };
    // In order: another class's name, schema 2, a name length of 64 with four bytes left, a
    // reference to class 5 that was never read, an object number instead of a class, and half a
    // tag. Lengths are explicit because the bytes contain zeros, and the literals are split
    // because \x00 would otherwise swallow the C as a hex digit.
    const Case cases[] = {
        {std::string("\xFF\xFF\x01\x00\x0C\x00"
                     "CMessageInfo",
                     18),
         "CPopAccounts"},
        {std::string("\xFF\xFF\x02\x00\x0C\x00"
                     "CPopAccounts",
                     18),
         "CPopAccounts"},
        {std::string("\xFF\xFF\x01\x00\x40\x00"
                     "CPop",
                     10),
         "CPopAccounts"},
        {std::string("\x05\x80", 2), "CPopAccounts"},
        {std::string("\x02\x00", 2), "CPopAccounts"},
        {std::string("\xFF", 1), "CPopAccounts"},
    };
    for (const Case& c : cases) {
        CArchiveReader reader(c.bytes);
        EXPECT_FALSE(reader.ReadObjectTag(c.expectedClass)) << Hex(c.bytes);
        EXPECT_TRUE(reader.Failed());
        EXPECT_FALSE(reader.Error().empty());
    }
    // Announces 0x7FFFFFFF bytes of text with none behind them.
    const std::string shortBytes("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7);
    CArchiveReader shortString(shortBytes);
    std::string text;
    EXPECT_FALSE(shortString.ReadString(text));
    EXPECT_TRUE(text.empty());
}

TEST(Archive, ReadingFromAFileGivesWhatTheBufferGives) {
    // Fields around and beyond the size of the reader's window onto the file.
    const std::size_t lengths[] = {3, (1 << 20) - 3, 0, 2 << 20, 254, 0xFFFE, 1 << 20, 7};
    CArchiveWriter writer;
    writer.WriteObjectTag("CMessageInfo");
    for (std::size_t length : lengths) {
        writer.WriteString(std::string(length, static_cast<char>('a' + length % 26)));
        // The number after the string shows that the reader stopped at the right byte.
        writer.WriteInt32(static_cast<std::int32_t>(length));
    }
    const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/archive";
    std::string error;
    ASSERT_TRUE(CSafeFile::Write(path, writer.Bytes(), error)) << error;

    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CArchiveReader reader(fd, writer.Bytes().size());
    EXPECT_EQ(reader.Remaining(), writer.Bytes().size());
    EXPECT_TRUE(reader.ReadObjectTag("CMessageInfo"));
    for (std::size_t length : lengths) {
        std::string text;
        std::int32_t stored = 0;
        ASSERT_TRUE(reader.ReadString(text) && reader.ReadInt32(stored)) << reader.Error();
        EXPECT_EQ(text, std::string(length, static_cast<char>('a' + length % 26)));
        EXPECT_EQ(static_cast<std::size_t>(stored), length);
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Position(), writer.Bytes().size());
    std::uint16_t more = 0;
    EXPECT_FALSE(reader.ReadUInt16(more));
    ::close(fd);
}

TEST(Archive, AFileShorterThanItsSizeFailsCleanly) {
    const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/short";
    std::string error;
    // The length 5 promises more than the three bytes present but fits in the 100 claimed below,
    // so only the read itself can meet the end. The split literal keeps abc out of the hex escape.
    ASSERT_TRUE(CSafeFile::Write(path,
                                 std::string("\x05"
                                             "abc",
                                             4),
                                 error));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CArchiveReader reader(fd, 100); // the file shrank after its size was taken
    std::string text;
    EXPECT_FALSE(reader.ReadString(text));
    EXPECT_EQ(reader.Error(), "the file ends too early");
    ::close(fd);
}
