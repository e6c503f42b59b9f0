#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "HelmkitFileTestSupport.h"
#include <winioctl.h>
#include "foundation/libhelmkit/HelmFileVersion.h"
#include "foundation/libhelmkit/HelmFiles.h"
#include "foundation/libhelmkit/HelmModulePath.h"

using namespace helmkit_test;
namespace hk = libhelmkit;

namespace {

class HelmkitFilesTest : public ::testing::Test {
protected:
    HelmkitFilesTest() : m_scratch(L"helmfile"), m_strRoot(SlashFolder(m_scratch)) {}

    ScratchFolder m_scratch;
    std::string m_strRoot;
};

TEST_F(HelmkitFilesTest, ExistenceAndOpening)
{
    const std::string strFile = m_strRoot + "f.txt";
    WriteText(strFile, "x");
    EXPECT_TRUE(hk::PathExists(strFile.c_str()));
    EXPECT_TRUE(hk::PathExists(m_strRoot.c_str()));
    EXPECT_FALSE(hk::PathExists((m_strRoot + "none").c_str()));
    EXPECT_FALSE(hk::PathExists(nullptr));
    EXPECT_TRUE(hk::FileCanBeOpened(strFile.c_str()));
    EXPECT_FALSE(hk::FileCanBeOpened((m_strRoot + "none").c_str()));

    // Even a file locked against every sharing opens without access rights.
    HANDLE hLocked = CreateFileA(strFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLocked);
    EXPECT_TRUE(hk::FileCanBeOpened(strFile.c_str()));
    CloseHandle(hLocked);

    const std::string strUtf8 = hk::AcpToUtf8(m_strRoot) + "\xCE\xB1\xE6\x97\xA5.txt";
    WriteWholeFile(hk::Utf8ToUtf16(strUtf8), "12345");
    EXPECT_TRUE(hk::PathExistsUtf8(strUtf8));
    EXPECT_TRUE(hk::FileCanBeOpenedUtf8(strUtf8));
    EXPECT_FALSE(hk::PathExistsUtf8("\xC3\x28"));
    EXPECT_FALSE(hk::FileCanBeOpenedUtf8("\xC3\x28"));
}

TEST_F(HelmkitFilesTest, SizesIn32And64Bits)
{
    const std::string strSmall = m_strRoot + "small";
    WriteText(strSmall, "12345");
    EXPECT_EQ(5, hk::GetFileSize32(strSmall.c_str()));
    EXPECT_EQ(5, hk::GetFileSize64(strSmall.c_str()));
    EXPECT_EQ(-1, hk::GetFileSize32((m_strRoot + "none").c_str()));
    EXPECT_EQ(-1, hk::GetFileSize64((m_strRoot + "none").c_str()));

    // A name no ANSI code page spells is still found through UTF-8.
    const std::string strUtf8 = hk::AcpToUtf8(m_strRoot) + "\xCE\xB1\xE6\x97\xA5.bin";
    WriteWholeFile(hk::Utf8ToUtf16(strUtf8), "1234567");
    EXPECT_EQ(7, hk::GetFileSizeUtf8(strUtf8));
    EXPECT_EQ(7, hk::GetFileSize64Utf8(strUtf8));
    EXPECT_EQ(-1, hk::GetFileSizeUtf8("\xC3\x28"));

    // A sparse file past 4 GB: the 32-bit form keeps the low part.
    const std::string strLarge = m_strRoot + "large";
    HANDLE hFile = CreateFileA(strLarge.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    DWORD dwReturned = 0;
    DeviceIoControl(hFile, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &dwReturned, nullptr);
    ASSERT_TRUE(hk::SetFilePosition64(hFile, 0x10, 1));
    EXPECT_EQ(0x100000010ull, hk::GetFilePosition64(hFile));
    EXPECT_EQ(0x10u, hk::GetFilePosition32(hFile));
    ASSERT_TRUE(SetEndOfFile(hFile));
    CloseHandle(hFile);
    EXPECT_EQ(0x100000010ll, hk::GetFileSize64(strLarge.c_str()));
    EXPECT_EQ(0x10, hk::GetFileSize32(strLarge.c_str()));
}

TEST_F(HelmkitFilesTest, PositionErrors)
{
    EXPECT_EQ(0xFFFFFFFFull, hk::GetFilePosition64(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(hk::SetFilePosition64(INVALID_HANDLE_VALUE, 0, 0));
}

TEST_F(HelmkitFilesTest, LongPathOfAShortName)
{
    const std::string strFile = m_strRoot + "a rather long file name.text";
    WriteText(strFile, "x");
    char szShort[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA(strFile.c_str(), szShort, MAX_PATH));
    char szLong[MAX_PATH] = {};
    DWORD dwLength = hk::GetLongPath(szShort, szLong, MAX_PATH);
    EXPECT_EQ(std::strlen(szLong), dwLength);
    EXPECT_NE(std::string::npos, std::string(szLong).find("a rather long file name.text"));
    EXPECT_EQ(0u, hk::GetLongPath((m_strRoot + "none").c_str(), szLong, MAX_PATH));
    char szTiny[4] = "abc";
    EXPECT_GT(hk::GetLongPath(szShort, szTiny, sizeof(szTiny)), sizeof(szTiny));
}

TEST_F(HelmkitFilesTest, WriteBufferToFile)
{
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    const std::string strFile = m_strRoot + "buffer.bin";
    EXPECT_EQ(1, hk::WriteBufferToFile(bytes.data(), bytes.size(), strFile.c_str()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadText(strFile));

    EXPECT_EQ(1, hk::WriteBufferToFile(nullptr, 0, strFile.c_str()));  // truncates
    EXPECT_EQ("", ReadText(strFile));
    EXPECT_EQ(0, hk::WriteBufferToFile(bytes.data(), bytes.size(), (m_strRoot + "no/such/file").c_str()));
    EXPECT_EQ(0, hk::WriteBufferToFile(nullptr, 5, strFile.c_str()));
}

TEST_F(HelmkitFilesTest, OpenFileUtf8)
{
    const std::string strUtf8 = hk::AcpToUtf8(m_strRoot) + "\xCE\xB1\xE6\x97\xA5.txt";
    std::FILE* pFile = hk::OpenFileUtf8(strUtf8.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    std::fputs("hello", pFile);
    std::fclose(pFile);
    EXPECT_EQ("hello", ReadWholeFile(hk::Utf8ToUtf16(strUtf8)));

    EXPECT_EQ(nullptr, hk::OpenFileUtf8(nullptr, "rb"));
    EXPECT_EQ(nullptr, hk::OpenFileUtf8(strUtf8.c_str(), nullptr));
    EXPECT_EQ(nullptr, hk::OpenFileUtf8((strUtf8 + ".none").c_str(), "rb"));
}

TEST_F(HelmkitFilesTest, FileVersionText)
{
    char szSystem[MAX_PATH];
    GetSystemDirectoryA(szSystem, MAX_PATH);
    char szVersion[64];
    EXPECT_NE(0, hk::GetFileVersionText((std::string(szSystem) + "\\kernel32.dll").c_str(), szVersion,
                                        sizeof(szVersion)));
    EXPECT_TRUE(std::regex_match(szVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << szVersion;

    const std::string strText = m_strRoot + "plain.txt";
    WriteText(strText, "no version here");
    std::strcpy(szVersion, "stale");
    EXPECT_EQ(0, hk::GetFileVersionText(strText.c_str(), szVersion, sizeof(szVersion)));
    EXPECT_STREQ("", szVersion);
}

TEST_F(HelmkitFilesTest, ExecutablePathAndFolder)
{
    char szPath[MAX_PATH];
    ASSERT_TRUE(hk::GetExePath(szPath, sizeof(szPath)));
    const std::string strPath = szPath;
    EXPECT_EQ(std::string::npos, strPath.find('\\'));
    EXPECT_NE(std::string::npos, strPath.find("foundation_tests.exe"));
    EXPECT_TRUE(hk::PathExists(szPath));

    char szModule[MAX_PATH];
    ASSERT_TRUE(hk::GetModuleFilePath(nullptr, szModule, sizeof(szModule)));
    EXPECT_EQ(strPath, szModule);
    ASSERT_TRUE(hk::GetModuleFilePath(GetModuleHandleW(L"kernel32.dll"), szModule, sizeof(szModule)));
    EXPECT_NE(std::string::npos, std::string(szModule).find("/kernel32.dll"));

    char szFolder[MAX_PATH];
    ASSERT_TRUE(hk::GetModuleFolder(szFolder, sizeof(szFolder)));
    EXPECT_EQ(strPath.substr(0, strPath.rfind('/') + 1), szFolder);
    std::string strFolderUtf8;
    ASSERT_TRUE(hk::GetModuleFolderUtf8(strFolderUtf8));
    EXPECT_EQ(hk::AcpToUtf8(szFolder), strFolderUtf8);

    char szUtf8[MAX_PATH];
    ASSERT_TRUE(hk::GetModulePathUtf8(szUtf8, sizeof(szUtf8)));
    EXPECT_EQ(hk::AcpToUtf8(strPath), szUtf8);
    ASSERT_TRUE(hk::GetModuleFolderUtf8Buffer(szUtf8, sizeof(szUtf8)));
    EXPECT_EQ(strFolderUtf8, szUtf8);

    // Buffers too small get an empty text, never a cut path.
    char szSmall[8] = "stale";
    EXPECT_FALSE(hk::GetExePath(szSmall, sizeof(szSmall)));
    EXPECT_STREQ("", szSmall);
    std::strcpy(szSmall, "stale");
    EXPECT_FALSE(hk::GetModulePathUtf8(szSmall, sizeof(szSmall)));
    EXPECT_STREQ("", szSmall);
    std::strcpy(szSmall, "stale");
    EXPECT_FALSE(hk::GetModuleFolder(szSmall, sizeof(szSmall)));
    EXPECT_STREQ("", szSmall);
    EXPECT_FALSE(hk::GetModuleFilePath(reinterpret_cast<HMODULE>(0x10), szModule, sizeof(szModule)));
    EXPECT_STREQ("", szModule);
}

}  // namespace
