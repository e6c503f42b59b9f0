// CMyRegKey against the real (Wine) registry, in a scratch key of HKCU.
#include "foundation/MyRegKey.h"

#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

using namespace services_test;

namespace {

class MyRegKeyTest : public ::testing::Test {
protected:
    MyRegKeyTest() : m_scratch(HKEY_CURRENT_USER, "Software\\" + UniqueName("FoundationRegTest")) {}
    const char* Path() const { return m_scratch.Path().c_str(); }

    ScopedKeyTree m_scratch;
};

TEST_F(MyRegKeyTest, CreateOnlyWithFlagAndOpenNeverCreates)
{
    CMyRegKey key;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Create(HKEY_CURRENT_USER, Path(), FALSE));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_CURRENT_USER, Path(), KEY_READ));
    EXPECT_EQ(nullptr, key.GetHandle());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Path()));

    EXPECT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path(), TRUE));
    EXPECT_NE(nullptr, key.GetHandle());
    EXPECT_EQ(m_scratch.Path(), key.GetSubKeyPath());
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Path()));
    key.Close();
    EXPECT_EQ(nullptr, key.GetHandle());
}

TEST_F(MyRegKeyTest, TypedValuesRoundTrip)
{
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path(), TRUE));
    key.SetString("Text", "C:\\Program Files\\Tarnix");
    EXPECT_EQ(ERROR_SUCCESS, key.SetDWORD("Flags", 0x1234));
    const BYTE bytes[] = {1, 0, 2, 0xFF};
    EXPECT_EQ(ERROR_SUCCESS, key.SetBinary("Blob", bytes, sizeof(bytes)));

    std::string text;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryString("Text", text));
    EXPECT_EQ("C:\\Program Files\\Tarnix", text);
    DWORD type = 0, size = 0;
    ASSERT_TRUE(ReadValueInfo(HKEY_CURRENT_USER, Path(), "Text", type, size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(static_cast<long>((text.size() + 1) * sizeof(wchar_t)), StoredTextBytes(HKEY_CURRENT_USER, Path(), "Text"))
        << "the terminator is stored";

    std::wstring wide;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryWString("Text", wide));
    EXPECT_EQ(L"C:\\Program Files\\Tarnix", wide);

    DWORD value = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryDWORD("Flags", value));
    EXPECT_EQ(0x1234u, value);
    value = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryDWORDValue("Flags", value));
    EXPECT_EQ(0x1234u, value);

    BYTE read[8] = {};
    DWORD cb = sizeof(read);
    EXPECT_EQ(ERROR_SUCCESS, key.QueryBinary("Blob", read, &cb));
    EXPECT_EQ(sizeof(bytes), cb);
    EXPECT_EQ(0, memcmp(bytes, read, sizeof(bytes)));
}

TEST_F(MyRegKeyTest, TypeChecksOfTheTypedReads)
{
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path(), TRUE));
    key.SetString("Abc", "abc");  // 4 bytes with the terminator
    key.SetDWORD("Number", 7);

    // A 4-byte string passes the plain read but not the typed one, which
    // still hands over the bytes it read.
    DWORD value = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryDWORD("Abc", value));
    EXPECT_EQ(0x00636261u, value);
    value = 0;
    EXPECT_EQ(-1, key.QueryDWORDValue("Abc", value));
    EXPECT_EQ(0x00636261u, value);

    char buffer[16] = {};
    DWORD cb = sizeof(buffer);
    EXPECT_EQ(-1, key.QueryStringValue("Number", buffer, &cb));
    EXPECT_EQ(4u, cb);
    cb = sizeof(buffer);
    EXPECT_EQ(ERROR_SUCCESS, key.QueryStringValue("Abc", buffer, &cb));
    EXPECT_STREQ("abc", buffer);

    // A failed read leaves the outputs alone.
    value = 99;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryDWORD("Missing", value));
    EXPECT_EQ(99u, value);
    std::string text = "kept";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryString("Missing", text));
    EXPECT_EQ("kept", text);
}

// The string read never looks past the bytes the registry delivered, and a
// value that does not fit is reported instead of being cut.
TEST_F(MyRegKeyTest, QueryStringAtTheBufferLimit)
{
    enum Outcome { Whole, TooLong, WholeOrTooLong };
    struct Case {
        const char* name;
        size_t chars;
        bool terminated;
        Outcome outcome;
    };
    const Case cases[] = {
        {"199 chars + NUL", 199, true, Whole},
        {"199 chars, no NUL", 199, false, Whole},
        // Exactly full without a terminator: Windows delivers the 200 bytes
        // as they are, Wine asks for room for a terminator.
        {"200 chars, no NUL", 200, false, WholeOrTooLong},
        {"200 chars + NUL", 200, true, TooLong},
        {"201 chars, no NUL", 201, false, TooLong},
        {"4000 chars + NUL", 4000, true, TooLong},
        {"empty", 0, false, Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stored(c.chars, 'x');
        DWORD cb = static_cast<DWORD>(c.chars + (c.terminated ? 1 : 0));
        ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_CURRENT_USER, Path(), "Edge", REG_SZ, stored.c_str(), cb));
        CMyRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path(), KEY_READ));
        std::string text = "previous";
        LONG status = key.QueryString("Edge", text);
        if (c.outcome == Whole || (c.outcome == WholeOrTooLong && status == ERROR_SUCCESS)) {
            EXPECT_EQ(ERROR_SUCCESS, status);
            EXPECT_EQ(stored, text);
        } else {
            EXPECT_EQ(ERROR_MORE_DATA, status);
            EXPECT_EQ("previous", text);
        }
    }
}

// Any length comes back whole, with or without a stored terminator, and a
// failed read leaves the output alone.
TEST_F(MyRegKeyTest, QueryWholeStringReadsAnyLength)
{
    struct Case {
        const char* name;
        size_t chars;
        bool terminated;
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"199 chars + NUL", 199, true},
        {"200 chars + NUL", 200, true},
        {"212 chars, no NUL", 212, false},
        {"32767 chars + NUL", 32767, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored(c.chars, 'x');
        const DWORD cb = static_cast<DWORD>(c.chars + (c.terminated ? 1 : 0));
        ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_CURRENT_USER, Path(), "Long", REG_SZ, stored.c_str(), cb));
        CMyRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path(), KEY_READ));
        std::string text = "previous";
        EXPECT_EQ(ERROR_SUCCESS, key.QueryWholeString("Long", text));
        EXPECT_EQ(stored, text);
    }
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, Path(), KEY_READ));
    std::string text = "kept";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryWholeString("Missing", text));
    EXPECT_EQ("kept", text);
}

// Wine never fills the string buffer without a terminator (it asks for
// room for one, above), so the registry cannot show a read that stops at the
// delivered bytes; the text is checked on its own: a buffer full to its end,
// with more text after it, gives the delivered part only.
TEST(DeliveredTextTest, StopsAtTheDeliveredBytes)
{
    char narrow[256];
    std::memset(narrow, 'x', 200);
    std::memset(narrow + 200, 'y', 55);
    narrow[255] = '\0';
    EXPECT_EQ(std::string(200, 'x'), DeliveredText(narrow, 200, 200));
    EXPECT_EQ(std::string(200, 'x'), DeliveredText(narrow, 400, 200)) << "never more than the buffer";
    EXPECT_EQ(std::string(150, 'x'), DeliveredText(narrow, 150, 200));
    narrow[10] = '\0';
    EXPECT_EQ(std::string(10, 'x'), DeliveredText(narrow, 200, 200)) << "up to the first NUL";

    wchar_t wide[256];
    std::wmemset(wide, L'x', 200);
    std::wmemset(wide + 200, L'y', 55);
    wide[255] = L'\0';
    EXPECT_EQ(std::wstring(200, L'x'), DeliveredText(wide, 400, 400));
    EXPECT_EQ(std::wstring(200, L'x'), DeliveredText(wide, 800, 400));
    EXPECT_EQ(std::wstring(99, L'x'), DeliveredText(wide, 199, 400)) << "an odd byte is no character";
}

TEST_F(MyRegKeyTest, QueryWStringAtTheBufferLimit)
{
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path(), TRUE));
    auto store = [&](const std::wstring& text, DWORD cb) {
        return RegSetValueExW(key.GetHandle(), L"Wide", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), cb);
    };
    std::wstring fits(199, L'\x00e9');
    ASSERT_EQ(ERROR_SUCCESS, store(fits, 398));  // no terminator stored
    std::wstring text;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryWString("Wide", text));
    EXPECT_EQ(fits, text);

    std::wstring longer(200, L'a');
    ASSERT_EQ(ERROR_SUCCESS, store(longer, 402));  // with its terminator
    text = L"previous";
    EXPECT_EQ(ERROR_MORE_DATA, key.QueryWString("Wide", text));
    EXPECT_EQ(L"previous", text);
}

TEST_F(MyRegKeyTest, EnumerationInformationAndSubKeyDelete)
{
    CMyRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, Path(), TRUE));
    {
        CMyRegKey child;
        ASSERT_EQ(ERROR_SUCCESS, child.Create(HKEY_CURRENT_USER, (m_scratch.Path() + "\\Child").c_str(), TRUE));
    }
    key.SetString("Name", "value");

    RegKeyInfoRecord info = {};
    info.dwReserved = 0xABCD;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryInfo(info));
    EXPECT_EQ(0xABCDu, info.dwReserved);
    EXPECT_EQ(1u, info.dwSubKeys);
    EXPECT_EQ(1u, info.dwValues);
    EXPECT_EQ(5u, info.dwMaxSubKeyLen);

    RegKeyNameRecord name = {};
    ASSERT_EQ(ERROR_SUCCESS, key.EnumKey(0, name));
    EXPECT_STREQ("Child", name.szName);
    EXPECT_EQ(256u, name.dwNameSize);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, key.EnumKey(1, name));

    RegValueRecord value = {};
    ASSERT_EQ(ERROR_SUCCESS, key.EnumValue(0, value));
    EXPECT_STREQ("Name", value.szValueName);
    EXPECT_EQ(4u, value.dwNameLen);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), value.dwType);
    EXPECT_EQ(6u, value.dwDataLen);
    EXPECT_STREQ("value", reinterpret_cast<const char*>(value.byData));

    EXPECT_EQ(ERROR_SUCCESS, key.DeleteSubKey("Child"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, m_scratch.Path() + "\\Child"));
}

TEST_F(MyRegKeyTest, OperationsOnAClosedKeyFailWithoutEffect)
{
    CMyRegKey key;
    DWORD value = 5;
    EXPECT_NE(ERROR_SUCCESS, key.QueryDWORD("x", value));
    EXPECT_EQ(5u, value);
    EXPECT_NE(ERROR_SUCCESS, key.SetDWORD("x", 1));
    key.Close();  // closing twice is harmless
}

TEST_F(MyRegKeyTest, Open64ReachesTheNativeView)
{
    const std::string path = "Software\\" + UniqueName("FoundationReg64");
    ScopedKeyTree cleanup(HKEY_LOCAL_MACHINE, path);
    DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_LOCAL_MACHINE, path, "View", REG_DWORD, &one, 4, KEY_WOW64_64KEY));

    CMyRegKey key;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Create(HKEY_LOCAL_MACHINE, path.c_str(), FALSE))
        << "a 32-bit process sees its own view by default";
    ASSERT_EQ(ERROR_SUCCESS, key.Open64(HKEY_LOCAL_MACHINE, path.c_str()));
    DWORD value = 0;
    EXPECT_EQ(ERROR_SUCCESS, key.QueryDWORD("View", value));
    EXPECT_EQ(1u, value);
}

}  // namespace
