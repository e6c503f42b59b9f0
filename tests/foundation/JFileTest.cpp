#include <gtest/gtest.h>

#include <cerrno>

#include "ScratchFolder.h"

TEST(JFileMode, FlagsBuildTheRunTimeMode)
{
    const struct {
        unsigned int nFlags;
        const wchar_t* szMode;
    } kCases[] = {
        {0x201, L"rb"}, {0x202, L"wb"}, {0x103, L"at"}, {0x101, L"rt"},
        {0x102, L"wt"}, {0x203, L"wrb"}, {0x301, L"rt"}, {0x001, L"r"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(JFile::BuildMode(c.nFlags), c.szMode) << std::hex << c.nFlags;
}

TEST(JFileOpen, MissingFileForReadingFailsAndCreatesNothing)
{
    ScratchFolder folder(L"jfile");
    const std::wstring strPath = folder / L"sub\\missing.bin";
    JFile file;
    EXPECT_FALSE(file.Open(strPath, 0x201));
    EXPECT_EQ(file.GetErrorCode(), -1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(PathExists(folder / L"sub"));
}

TEST(JFileOpen, WritingCreatesTheFoldersAndTruncates)
{
    ScratchFolder folder(L"jfile");
    const std::wstring strPath = folder / L"a\\b\\out.bin";
    {
        JFile file;
        ASSERT_TRUE(file.Open(strPath, 0x202));
        EXPECT_EQ(file.GetErrorCode(), 0);
        EXPECT_EQ(file.Write("line\n", 5), 5);
        file.Close();
    }
    EXPECT_EQ(ReadWholeFile(strPath), "line\n");  // binary: no CR added

    JFile file;
    ASSERT_TRUE(file.Open(strPath, 0x202));
    EXPECT_EQ(file.Write("xy", 2), 2);
    file.Close();
    EXPECT_EQ(ReadWholeFile(strPath), "xy");
}

TEST(JFileOpen, AppendTextModeAddsAtTheEndWithCrLf)
{
    ScratchFolder folder(L"jfile");
    const std::wstring strPath = folder / L"log\\install.log";
    for (const char* szLine : {"one\n", "two\n"}) {
        JFile file;
        ASSERT_TRUE(file.Open(strPath, 0x103));
        file.Write(szLine, strlen(szLine));
        file.Close();
    }
    EXPECT_EQ(ReadWholeFile(strPath), "one\r\ntwo\r\n");
}

TEST(JFileOpen, ModeTheRunTimeRejectsFailsCleanly)
{
    ScratchFolder folder(L"jfile");
    WriteWholeFile(folder / L"f.bin", "data");
    JFile file;
    EXPECT_FALSE(file.Open(folder / L"f.bin", 0x203));  // "wrb"
    EXPECT_EQ(file.GetErrorCode(), EINVAL);
    EXPECT_FALSE(file.Open(folder / L"f.bin", 0x200));  // "b"
    EXPECT_EQ(ReadWholeFile(folder / L"f.bin"), "data");
}

TEST(JFileOpen, PathOutsideTheAnsiCodePage)
{
    ScratchFolder folder(L"jfile");
    const std::wstring strPath = folder / L"\u0414\u0430\u043d\u043d\u044b\u0435-\u6d4b\u8bd5\\\u00e9\U0001F600.bin";
    JFile file;
    ASSERT_TRUE(file.Open(strPath, 0x202));
    file.Write("abc", 3);
    file.Close();
    ASSERT_TRUE(file.Open(strPath, 0x201));
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
    EXPECT_STREQ(buffer, "abc");
    file.Close();
}

TEST(JFileStream, SizeSeekAndTellUseSixtyFourBitsAndKeepThePosition)
{
    ScratchFolder folder(L"jfile");
    WriteWholeFile(folder / L"f.bin", "0123456789");
    JFile file;
    ASSERT_TRUE(file.Open(folder / L"f.bin", 0x201));
    EXPECT_EQ(file.Seek(4, SEEK_SET), 0);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 4);
    char ch = 0;
    EXPECT_EQ(file.Read(&ch, 1), 1);
    EXPECT_EQ(ch, '4');
    EXPECT_EQ(file.SeekToEnd(), 0);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Read(&ch, 1), 0);
    EXPECT_EQ(file.SeekToBegin(), 0);
    EXPECT_EQ(file.Tell(), 0);
    // Positions past 4 GiB are not cut to 32 bits.
    const int64_t nFar = 0x140000000LL;
    EXPECT_EQ(file.Seek(nFar, SEEK_SET), 0);
    EXPECT_EQ(file.Tell(), nFar);
    file.Close();
}

TEST(JFileStream, ClosedFileOrNullBufferGivesMinusOne)
{
    JFile file;
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), -1);
    EXPECT_EQ(file.Write(buffer, 4), -1);
    EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(file.SeekToEnd(), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), -1);

    ScratchFolder folder(L"jfile");
    ASSERT_TRUE(file.Open(folder / L"f.bin", 0x202));
    EXPECT_EQ(file.Read(nullptr, 4), -1);
    EXPECT_EQ(file.Write(nullptr, 4), -1);
    file.Close();
    file.Close();  // a second close is harmless
}

TEST(JFileStream, DestructorClosesAForgottenStream)
{
    ScratchFolder folder(L"jfile");
    const std::wstring strPath = folder / L"f.bin";
    {
        JFile file;
        ASSERT_TRUE(file.Open(strPath, 0x202));
        file.Write("kept", 4);
    }
    // The data was flushed and the file is free to be deleted.
    EXPECT_EQ(ReadWholeFile(strPath), "kept");
    EXPECT_TRUE(DeleteFileW(strPath.c_str()));
}

TEST(JFileOpen, WritersExcludeEveryOtherOpenWhileReadersShare)
{
    ScratchFolder folder(L"jfile");
    const std::wstring strPath = folder / L"f.bin";
    WriteWholeFile(strPath, "data");

    JFile writer;
    ASSERT_TRUE(writer.Open(strPath, 0x103));
    JFile other;
    EXPECT_FALSE(other.Open(strPath, 0x103));
    EXPECT_NE(other.GetErrorCode(), 0);
    EXPECT_FALSE(other.Open(strPath, 0x201));
    writer.Close();

    JFile reader;
    ASSERT_TRUE(reader.Open(strPath, 0x201));
    EXPECT_TRUE(other.Open(strPath, 0x201));
    other.Close();
    EXPECT_FALSE(other.Open(strPath, 0x202));
    reader.Close();
    EXPECT_EQ(ReadWholeFile(strPath), "data");
}
