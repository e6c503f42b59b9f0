#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/libhelmkit/HelmRegKey.h"

using libhelmkit::CMyRegKey;

namespace {

// A key of its own below HKCU for each test, removed with its tree.
class HelmRegKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_strPath = std::string("Software\\HelmRegKeyTest\\") + info->name() + "_" +
                    std::to_string(GetCurrentProcessId());
        SHDeleteKeyA(HKEY_CURRENT_USER, m_strPath.c_str());
    }
    void TearDown() override
    {
        SHDeleteKeyA(HKEY_CURRENT_USER, m_strPath.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\HelmRegKeyTest");  // only when no other run uses it
    }

    std::string Path(const std::string& strChild = std::string()) const
    {
        return strChild.empty() ? m_strPath : m_strPath + "\\" + strChild;
    }

    static bool Exists(const std::string& strPath)
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, strPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        RegCloseKey(hKey);
        return true;
    }

    // Writes exact bytes, creating the key. (A string value is stored as
    // given only when the byte after it is not NUL: the system counts a
    // terminator in that a caller seems to have forgotten.)
    void WriteRaw(const std::string& strPath, const char* pszName, DWORD dwType, const void* pData, DWORD cbData)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, strPath.c_str(), &hKey));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), cbData));
        RegCloseKey(hKey);
    }

    std::string m_strPath;
};

TEST_F(HelmRegKeyTest, OpenOfAMissingKeyFailsAndKeepsTheEarlierKey)
{
    DWORD dwOne = 1;
    WriteRaw(Path(), "v", REG_DWORD, &dwOne, sizeof(dwOne));

    CMyRegKey key;
    EXPECT_EQ(nullptr, key.GetHandle());
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path().c_str()));
    HKEY hHeld = key.GetHandle();
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_CURRENT_USER, Path("missing").c_str()));
    EXPECT_EQ(hHeld, key.GetHandle());
    DWORD dwValue = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryDword("v", dwValue));
    EXPECT_EQ(1u, dwValue);

    // Reading never creates: the missing key is still missing.
    EXPECT_FALSE(Exists(Path("missing")));
    EXPECT_EQ(ERROR_SUCCESS, key.Close());
    EXPECT_EQ(nullptr, key.GetHandle());
    EXPECT_EQ(ERROR_SUCCESS, key.Close());
}

TEST_F(HelmRegKeyTest, OpenIsForReadingAndCreateForWriting)
{
    CMyRegKey writer;
    ASSERT_EQ(ERROR_SUCCESS, writer.Create(HKEY_CURRENT_USER, Path("made").c_str()));
    EXPECT_TRUE(Exists(Path("made")));
    EXPECT_EQ(ERROR_SUCCESS, writer.SetString("s", "text"));

    CMyRegKey reader;
    ASSERT_EQ(ERROR_SUCCESS, reader.Open(HKEY_CURRENT_USER, Path("made").c_str()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, reader.SetString("s", "other"));
    char szBuffer[16] = {};
    DWORD cb = sizeof(szBuffer);
    EXPECT_EQ(ERROR_SUCCESS, reader.QueryString("s", szBuffer, &cb));
    EXPECT_STREQ("text", szBuffer);
    EXPECT_EQ(5u, cb);  // the terminator is stored

    CMyRegKey full;
    ASSERT_EQ(ERROR_SUCCESS, full.OpenEx(HKEY_CURRENT_USER, Path("made").c_str(), KEY_ALL_ACCESS));
    EXPECT_EQ(ERROR_SUCCESS, full.SetString("s", "other"));
    EXPECT_TRUE(reader.SubKeyExists(""));
    EXPECT_FALSE(reader.SubKeyExists("nope"));
    EXPECT_FALSE(Exists(Path("made\\nope")));
}

TEST_F(HelmRegKeyTest, QueryStringChecksTypeAndAlwaysTerminates)
{
    DWORD dwValue = 0x64636261;  // "abcd"
    WriteRaw(Path(), "dword", REG_DWORD, &dwValue, sizeof(dwValue));
    WriteRaw(Path(), "bare", REG_SZ, "xyz!", 3);  // stored without a terminator
    WriteRaw(Path(), "long", REG_SZ, "0123456789", 11);

    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path().c_str()));

    char szBuffer[16];
    DWORD cb = sizeof(szBuffer);
    EXPECT_EQ(CMyRegKey::kWrongType, key.QueryString("dword", szBuffer, &cb));
    EXPECT_EQ(4u, cb);
    EXPECT_EQ(0, std::memcmp(szBuffer, "abcd", 4));  // the data is there all the same

    // The value really is stored without its terminator.
    BYTE raw[8] = {};
    DWORD cbRaw = sizeof(raw);
    ASSERT_EQ(ERROR_SUCCESS, key.QueryValue("bare", raw, &cbRaw));
    ASSERT_EQ(3u, cbRaw);

    std::memset(szBuffer, '#', sizeof(szBuffer));
    cb = sizeof(szBuffer);
    EXPECT_EQ(ERROR_SUCCESS, key.QueryString("bare", szBuffer, &cb));
    EXPECT_STREQ("xyz", szBuffer);

    // No room for a terminator after the data: reported, not left open.
    char szSmall[4] = {'#', '#', '#', '#'};
    cb = 3;
    EXPECT_EQ(ERROR_MORE_DATA, key.QueryString("bare", szSmall, &cb));
    EXPECT_EQ('#', szSmall[3]);  // nothing written past the given size

    // Asking only whether the value is there, and of which kind: no buffer,
    // no size.
    EXPECT_EQ(ERROR_SUCCESS, key.QueryString("bare", nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, key.QueryString("long", nullptr, nullptr));
    EXPECT_EQ(CMyRegKey::kWrongType, key.QueryString("dword", nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryString("missing", nullptr, nullptr));
    cb = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryString("long", nullptr, &cb));
    EXPECT_EQ(11u, cb);

    cb = 4;
    EXPECT_EQ(ERROR_MORE_DATA, key.QueryString("long", szBuffer, &cb));
    cb = sizeof(szBuffer);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryString("missing", szBuffer, &cb));
}

TEST_F(HelmRegKeyTest, QueryDwordTakesTheBytesButReportsTheWrongType)
{
    DWORD dwSeven = 7;
    const BYTE two[2] = {0x11, 0x22};
    const BYTE eight[8] = {};
    WriteRaw(Path(), "dword", REG_DWORD, &dwSeven, sizeof(dwSeven));
    WriteRaw(Path(), "sz", REG_SZ, "abc", 4);
    WriteRaw(Path(), "two", REG_BINARY, two, sizeof(two));
    WriteRaw(Path(), "eight", REG_BINARY, eight, sizeof(eight));

    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path().c_str()));
    struct Case
    {
        const char* name;
        LONG result;
        DWORD value;
    };
    const Case cases[] = {
        {"dword", ERROR_SUCCESS, 7},
        {"sz", CMyRegKey::kWrongType, 0x00636261},
        {"two", CMyRegKey::kWrongType, 0x2211},
        {"eight", ERROR_MORE_DATA, 0xDEAD},
        {"missing", ERROR_FILE_NOT_FOUND, 0xDEAD},
    };
    for (const Case& c : cases)
    {
        DWORD dwValue = 0xDEAD;
        EXPECT_EQ(c.result, key.QueryDword(c.name, dwValue)) << c.name;
        EXPECT_EQ(c.value, dwValue) << c.name;
    }
}

TEST_F(HelmRegKeyTest, QueryMultiStringKeepsEveryStringOfTheValue)
{
    struct Case
    {
        const char* name;
        std::string data;
        std::vector<std::string> strings;
    };
    const Case cases[] = {
        {"usual", std::string("a\0b\0\0", 5), {"a", "b"}},
        {"one_nul_short", std::string("a\0b\0", 4), {"a", "b"}},
        {"no_final_nul", std::string("a\0b", 3), {"a", "b"}},
        {"single", std::string("only", 4), {"only"}},
        {"empty", std::string(), {}},
        {"nul", std::string("\0", 1), {}},
        {"two_nuls", std::string("\0\0", 2), {}},
        {"inner_empty", std::string("a\0\0b\0\0", 6), {"a", "", "b"}},
    };
    for (const Case& c : cases)
        WriteRaw(Path(), c.name, REG_MULTI_SZ, c.data.data(), static_cast<DWORD>(c.data.size()));
    WriteRaw(Path(), "sz", REG_SZ, "a", 2);

    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path().c_str()));
    for (const Case& c : cases)
    {
        std::vector<std::string> values = {"stale"};
        EXPECT_EQ(ERROR_SUCCESS, key.QueryMultiString(values, c.name)) << c.name;
        EXPECT_EQ(c.strings, values) << c.name;
        EXPECT_TRUE(key.IsMultiString(c.name)) << c.name;
    }

    std::vector<std::string> untouched = {"keep"};
    EXPECT_EQ(CMyRegKey::kWrongType, key.QueryMultiString(untouched, "sz"));
    EXPECT_EQ(CMyRegKey::kWrongType, key.QueryMultiString(untouched, "missing"));
    EXPECT_EQ(std::vector<std::string>{"keep"}, untouched);
    EXPECT_FALSE(key.IsMultiString("sz"));
    EXPECT_FALSE(key.IsMultiString("missing"));
}

TEST_F(HelmRegKeyTest, WritersStoreExactBytes)
{
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path().c_str()));
    EXPECT_EQ(ERROR_SUCCESS, key.SetMultiString({"a", "b"}, "multi"));
    EXPECT_EQ(CMyRegKey::kWrongType, key.SetMultiString({}, "none"));
    EXPECT_EQ(ERROR_SUCCESS, key.SetDword("dword", 0x01020304));
    const BYTE bytes[3] = {1, 0, 2};
    EXPECT_EQ(ERROR_SUCCESS, key.SetBinary("bin", bytes, sizeof(bytes)));

    char data[16] = {};
    DWORD cb = sizeof(data);
    ASSERT_EQ(ERROR_SUCCESS, key.QueryValue("multi", data, &cb));
    EXPECT_EQ(std::string("a\0b\0\0", 5), std::string(data, cb));
    std::vector<std::string> back;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryMultiString(back, "multi"));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), back);

    DWORD dwValue = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryDword("dword", dwValue));
    EXPECT_EQ(0x01020304u, dwValue);
    cb = sizeof(data);
    ASSERT_EQ(ERROR_SUCCESS, key.QueryValue("bin", data, &cb));
    EXPECT_EQ(std::string("\1\0\2", 3), std::string(data, cb));

    EXPECT_TRUE(key.ValueFits("bin"));
    std::vector<BYTE> big(20000, 0xAB);
    EXPECT_EQ(ERROR_SUCCESS, key.SetBinary("big", big.data(), static_cast<DWORD>(big.size())));
    EXPECT_FALSE(key.ValueFits("big"));
    EXPECT_FALSE(key.ValueFits("none"));

    EXPECT_EQ(ERROR_SUCCESS, key.DeleteValue("bin"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.DeleteValue("bin"));
}

TEST_F(HelmRegKeyTest, SubKeyDefaultsAreWrittenAndRead)
{
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path().c_str()));
    EXPECT_EQ(ERROR_SUCCESS, key.SetSubKeyDefault("child\\grand", "hello"));
    EXPECT_TRUE(Exists(Path("child\\grand")));
    char szBuffer[32] = {};
    LONG cb = sizeof(szBuffer);
    EXPECT_EQ(ERROR_SUCCESS, key.QuerySubKeyDefault("child\\grand", szBuffer, &cb));
    EXPECT_STREQ("hello", szBuffer);
    cb = sizeof(szBuffer);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QuerySubKeyDefault("absent", szBuffer, &cb));
    EXPECT_FALSE(Exists(Path("absent")));
}

TEST_F(HelmRegKeyTest, InfoAndEnumerationFillTheirRecords)
{
    DWORD dwOne = 1;
    WriteRaw(Path("alpha"), "x", REG_DWORD, &dwOne, sizeof(dwOne));
    WriteRaw(Path("beta"), nullptr, REG_SZ, "d", 2);
    WriteRaw(Path(), "name", REG_SZ, "value", 6);

    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path().c_str()));
    libhelmkit::RegKeyInfoRecord info;
    info.dwReserved = 0x5A5A;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryInfo(info));
    EXPECT_EQ(0x5A5Au, info.dwReserved);
    EXPECT_EQ(2u, info.dwSubKeys);
    EXPECT_EQ(1u, info.dwValues);
    EXPECT_EQ(5u, info.dwMaxSubKeyLen);
    EXPECT_STREQ("", info.szClass);

    std::vector<std::string> names;
    libhelmkit::RegKeyNameRecord name = {};
    for (DWORD i = 0; key.EnumSubKey(i, name) == ERROR_SUCCESS; ++i)
    {
        names.push_back(name.szName);
        EXPECT_EQ(256u, name.dwNameSize);
    }
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), names);

    libhelmkit::RegValueRecord value = {};
    ASSERT_EQ(ERROR_SUCCESS, key.EnumValue(0, value));
    EXPECT_STREQ("name", value.szValueName);
    EXPECT_EQ(4u, value.dwNameLen);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), value.dwType);
    EXPECT_EQ(6u, value.dwDataLen);
    EXPECT_STREQ("value", reinterpret_cast<const char*>(value.byData));
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, key.EnumValue(1, value));
}

TEST_F(HelmRegKeyTest, DeleteKeyTreeRemovesEverythingBelow)
{
    DWORD dwOne = 1;
    WriteRaw(Path("tree"), "a", REG_DWORD, &dwOne, sizeof(dwOne));
    WriteRaw(Path("tree"), "b", REG_SZ, "x", 2);
    WriteRaw(Path("tree"), "c", REG_SZ, "y", 2);
    WriteRaw(Path("tree\\one\\deep"), "v", REG_DWORD, &dwOne, sizeof(dwOne));
    WriteRaw(Path("tree\\two"), "v", REG_DWORD, &dwOne, sizeof(dwOne));
    WriteRaw(Path("sibling"), "v", REG_DWORD, &dwOne, sizeof(dwOne));

    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.OpenEx(HKEY_CURRENT_USER, Path().c_str(), KEY_ALL_ACCESS));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.DeleteKeyTree("absent"));
    EXPECT_TRUE(Exists(Path("tree\\one\\deep")));

    EXPECT_EQ(ERROR_SUCCESS, key.DeleteKeyTree("tree"));
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_TRUE(Exists(Path("sibling")));

    EXPECT_EQ(ERROR_SUCCESS, key.DeleteSubKey("sibling"));
    EXPECT_FALSE(Exists(Path("sibling")));
}

TEST_F(HelmRegKeyTest, CopyTreeToCreatesTheTargetAndCopiesAll)
{
    DWORD dwSeven = 7;
    const BYTE bytes[2] = {9, 8};
    WriteRaw(Path("src"), "dw", REG_DWORD, &dwSeven, sizeof(dwSeven));
    WriteRaw(Path("src"), "bin", REG_BINARY, bytes, sizeof(bytes));
    WriteRaw(Path("src\\child\\leaf"), "s", REG_SZ, "deep", 5);
    std::string longName(300, 'n');
    WriteRaw(Path("src"), longName.c_str(), REG_SZ, "long", 5);

    CMyRegKey source;
    ASSERT_EQ(ERROR_SUCCESS, source.Open(HKEY_CURRENT_USER, Path("src").c_str()));
    EXPECT_FALSE(Exists(Path("dst")));
    EXPECT_EQ(ERROR_SUCCESS, source.CopyTreeTo(HKEY_CURRENT_USER, Path("dst").c_str()));

    CMyRegKey copy;
    ASSERT_EQ(ERROR_SUCCESS, copy.Open(HKEY_CURRENT_USER, Path("dst").c_str()));
    DWORD dwValue = 0;
    EXPECT_EQ(ERROR_SUCCESS, copy.QueryDword("dw", dwValue));
    EXPECT_EQ(7u, dwValue);
    BYTE back[4] = {};
    DWORD cb = sizeof(back);
    EXPECT_EQ(ERROR_SUCCESS, copy.QueryValue("bin", back, &cb));
    EXPECT_EQ(2u, cb);
    EXPECT_EQ(9, back[0]);
    char szText[16] = {};
    cb = sizeof(szText);
    EXPECT_EQ(ERROR_SUCCESS, copy.QueryString(longName.c_str(), szText, &cb));
    EXPECT_STREQ("long", szText);

    CMyRegKey leaf;
    ASSERT_EQ(ERROR_SUCCESS, leaf.Open(HKEY_CURRENT_USER, Path("dst\\child\\leaf").c_str()));
    cb = sizeof(szText);
    EXPECT_EQ(ERROR_SUCCESS, leaf.QueryString("s", szText, &cb));
    EXPECT_STREQ("deep", szText);

    EXPECT_EQ(ERROR_INVALID_HANDLE, libhelmkit::CopyKeyTree(nullptr, copy.GetHandle()));
    EXPECT_EQ(ERROR_INVALID_HANDLE, libhelmkit::CopyKeyTree(copy.GetHandle(), nullptr));
}

TEST(HelmSharedTextTest, HoldsTheLastText)
{
    libhelmkit::SetSharedText("first");
    libhelmkit::SetSharedText("second");
    EXPECT_EQ("second", libhelmkit::GetSharedText());
    libhelmkit::SetSharedText("");
    EXPECT_EQ("", libhelmkit::GetSharedText());
}

}  // namespace
