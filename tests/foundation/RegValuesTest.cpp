// The uninstall-entry values, RunOnce, the icon refresh and the file-type
// writer against the real (Wine) registry. This 32-bit program sees HKLM
// SOFTWARE through the 32-bit view; the checks look at both views.
#include "foundation/RegValues.h"
#include "foundation/ShellIcons.h"

#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace services_test;

namespace {

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kUninstallWow = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class UninstallValuesTest : public ::testing::Test {
protected:
    UninstallValuesTest()
        : m_entry(UniqueName("FoundationTest Entry")),
          m_main(HKEY_LOCAL_MACHINE, kUninstall + m_entry),
          m_wow(HKEY_LOCAL_MACHINE, kUninstallWow + m_entry)
    {
    }

    bool EntryKeyExistsAnywhere() const
    {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            if (KeyExists(HKEY_LOCAL_MACHINE, kUninstall + m_entry, view) ||
                KeyExists(HKEY_LOCAL_MACHINE, kUninstallWow + m_entry, view))
                return true;
        }
        return false;
    }

    std::string m_entry;
    ScopedKeyTree m_main;
    ScopedKeyTree m_wow;
};

TEST_F(UninstallValuesTest, WritesCreateTheEntryInThe32BitView)
{
    EXPECT_EQ(1, SetUninstallString(m_entry, "DisplayName", "Rillvane Dazad"));
    EXPECT_EQ(1, SetUninstallDWORD(m_entry, "cfg_flag", 6));

    DWORD type = 0, size = 0;
    ASSERT_TRUE(ReadValueInfo(HKEY_LOCAL_MACHINE, kUninstall + m_entry, "DisplayName", type, size, KEY_WOW64_32KEY));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(static_cast<long>(sizeof(L"Rillvane Dazad")),
              StoredTextBytes(HKEY_LOCAL_MACHINE, kUninstall + m_entry, "DisplayName", KEY_WOW64_32KEY))
        << "the terminator is stored";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstall + m_entry, KEY_WOW64_64KEY));

    DWORD flags = 0;
    EXPECT_EQ(1, GetUninstallDWORD(m_entry, "cfg_flag", flags));
    EXPECT_EQ(6u, flags);
    int nFlags = -1;
    EXPECT_EQ(1, GetUninstallDWORD(m_entry, "cfg_flag", nFlags));
    EXPECT_EQ(6, nFlags);
}

// Looking up an entry that is not there must not make it exist: an empty
// entry key would make the next run count as an earlier install.
TEST_F(UninstallValuesTest, LookupsOfAMissingEntryCreateNoKey)
{
    int nFlags = -1;
    EXPECT_EQ(0, GetUninstallDWORD(m_entry, "cfg_flag", nFlags));
    EXPECT_EQ(-1, nFlags);

    std::string location;
    EXPECT_EQ(0, GetInstallLocation(m_entry, location));
    EXPECT_TRUE(location.empty());
    EXPECT_EQ(0, IsInstalledVersion(m_entry, "1072"));

    EXPECT_FALSE(EntryKeyExistsAnywhere());
}

TEST_F(UninstallValuesTest, MissingValuesOfAnExistingEntry)
{
    ASSERT_EQ(1, SetUninstallString(m_entry, "DisplayName", "x"));
    int nFlags = -1;
    EXPECT_EQ(1, GetUninstallDWORD(m_entry, "cfg_flag", nFlags)) << "the entry itself exists";
    EXPECT_EQ(-1, nFlags);
    std::string location;
    EXPECT_EQ(0, GetInstallLocation(m_entry, location));
    EXPECT_TRUE(location.empty());
}

TEST_F(UninstallValuesTest, InstallLocationAndVersion)
{
    ASSERT_EQ(1, SetUninstallString(m_entry, "InstallLocation", "C:\\Program Files\\Tarnix\\Rillvane"));
    ASSERT_EQ(1, SetUninstallString(m_entry, "Version", "1.0.7.2"));

    std::string location;
    EXPECT_EQ(1, GetInstallLocation(m_entry, location));
    EXPECT_EQ("C:\\Program Files\\Tarnix\\Rillvane", location);

    EXPECT_EQ(1, IsInstalledVersion(m_entry, "1072"));
    EXPECT_EQ(0, IsInstalledVersion(m_entry, "1.0.7.2"));
    EXPECT_EQ(0, IsInstalledVersion(m_entry, "1073"));
}

// A location is read back whole, however long the path the system allows:
// an entry whose location came back empty could never be uninstalled.
TEST_F(UninstallValuesTest, InstallLocationOfAnyLengthIsReadWhole)
{
    for (size_t length : {199u, 200u, 212u, 259u, 1000u}) {
        SCOPED_TRACE(length);
        const std::string folder = "C:\\" + std::string(length - 3, 'a');
        ASSERT_EQ(1, SetUninstallString(m_entry, "InstallLocation", folder.c_str()));
        std::string location;
        EXPECT_EQ(1, GetInstallLocation(m_entry, location));
        EXPECT_EQ(folder, location);
    }
}

// This 32-bit program reads the entry of the 32-bit view, which a 64-bit
// program writes under its WOW6432Node spelling; an entry of the same name
// in the 64-bit view is never read. (The WOW6432Node twin that the lookup
// falls back to names this same 32-bit key on 64-bit Windows, so the
// fallback itself can only show on a 32-bit system.)
TEST_F(UninstallValuesTest, ReadsThe32BitViewsEntryOnly)
{
    const char location32[] = "D:\\Apps\\Rillvane";
    const char location64[] = "E:\\Other\\Rillvane";
    ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_LOCAL_MACHINE, kUninstallWow + m_entry, "InstallLocation", REG_SZ,
                                           location32, sizeof(location32), KEY_WOW64_64KEY));
    ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_LOCAL_MACHINE, kUninstall + m_entry, "InstallLocation", REG_SZ,
                                           location64, sizeof(location64), KEY_WOW64_64KEY));
    std::string text;
    EXPECT_EQ(1, GetInstallLocation(m_entry, text));
    EXPECT_EQ(location32, text);

    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (kUninstall + m_entry).c_str(), KEY_WOW64_32KEY, 0));
    text.clear();
    EXPECT_EQ(0, GetInstallLocation(m_entry, text)) << "the 64-bit view's entry is another one";
    EXPECT_EQ("", text);
}

TEST_F(UninstallValuesTest, DeleteReportsOneWhetherOrNotTheEntryExists)
{
    EXPECT_EQ(1, DeleteUninstallKey(m_entry));
    ASSERT_EQ(1, SetUninstallString(m_entry, "DisplayName", "x"));
    EXPECT_EQ(1, DeleteUninstallKey(m_entry));
    EXPECT_FALSE(EntryKeyExistsAnywhere());
}

// An empty name would address the uninstall root itself.
TEST_F(UninstallValuesTest, EmptyEntryNameIsRefused)
{
    const std::string name = UniqueName("FoundationTestValue");
    EXPECT_EQ(0, SetUninstallString("", name, "x"));
    EXPECT_EQ(0, SetUninstallDWORD("", name, 1));
    DWORD value = 0;
    EXPECT_EQ(0, GetUninstallDWORD("", name, value));
    EXPECT_EQ(1, DeleteUninstallKey(""));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstall));
    DWORD type = 0, size = 0;
    EXPECT_FALSE(ReadValueInfo(HKEY_LOCAL_MACHINE, kUninstall, name.c_str(), type, size));
}

TEST(RunOnceTest, AddsTheCommandAsAValue)
{
    const std::string name = UniqueName("FoundationTestRunOnce");
    const std::string runOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    ASSERT_EQ(1, AddRunOnceValue(name, "\"C:\\x\\setup.exe\" /cleanup"));

    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, runOnce.c_str(), 0, KEY_ALL_ACCESS, &hKey));
    char text[100] = {};
    DWORD cb = sizeof(text);
    DWORD type = 0;
    LONG status = RegQueryValueExA(hKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &cb);
    RegDeleteValueA(hKey, name.c_str());  // never left for the next boot of the prefix
    RegCloseKey(hKey);
    ASSERT_EQ(ERROR_SUCCESS, status);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_STREQ("\"C:\\x\\setup.exe\" /cleanup", text);
}

// Keeps the prefix's icon size as it was around each test.
class ShellIconsTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Control Panel\\Desktop\\WindowMetrics";

    void SetUp() override
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr);
        ASSERT_NE(nullptr, m_hKey);
        m_cbSaved = sizeof(m_saved);
        m_bHadValue = RegQueryValueExA(m_hKey, "Shell Icon Size", nullptr, &m_dwSavedType, m_saved, &m_cbSaved) ==
                      ERROR_SUCCESS;
    }
    void TearDown() override
    {
        if (m_bHadValue)
            RegSetValueExA(m_hKey, "Shell Icon Size", 0, m_dwSavedType, m_saved, m_cbSaved);
        else
            RegDeleteValueA(m_hKey, "Shell Icon Size");
        RegCloseKey(m_hKey);
    }

    // The stored text, read through a key of its own.
    static std::string Current()
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return "<no key>";
        char text[64] = {};
        DWORD cb = sizeof(text) - 1;
        const LONG status =
            RegQueryValueExA(hKey, "Shell Icon Size", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb);
        RegCloseKey(hKey);
        return status == ERROR_SUCCESS ? std::string(text, strnlen(text, cb)) : "<none>";
    }

    // Runs the refresh and returns the stored text right after each of its
    // writes, in order.
    static std::vector<std::string> RefreshAndRecord()
    {
        s_written.clear();
        SetShellIconSizeWrittenHook([] { s_written.push_back(Current()); });
        RefreshShellIcons();
        SetShellIconSizeWrittenHook(nullptr);
        return s_written;
    }

    static std::vector<std::string> s_written;
    HKEY m_hKey = nullptr;
    bool m_bHadValue = false;
    DWORD m_dwSavedType = 0;
    BYTE m_saved[64] = {};
    DWORD m_cbSaved = 0;
};

std::vector<std::string> ShellIconsTest::s_written;

TEST_F(ShellIconsTest, BumpsTheSizeByOneAndRestoresIt)
{
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(m_hKey, "Shell Icon Size", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>("48"), 3));
    EXPECT_EQ((std::vector<std::string>{"49", "48"}), RefreshAndRecord());
    EXPECT_EQ("48", Current());
}

TEST_F(ShellIconsTest, MissingOrUnusableSizeCountsAs32)
{
    for (const char* stored : {static_cast<const char*>(nullptr), "", "0", "-5", "abc"}) {
        SCOPED_TRACE(stored ? stored : "<none>");
        if (stored)
            RegSetValueExA(m_hKey, "Shell Icon Size", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored),
                           static_cast<DWORD>(strlen(stored) + 1));
        else
            RegDeleteValueA(m_hKey, "Shell Icon Size");
        EXPECT_EQ((std::vector<std::string>{"33", "32"}), RefreshAndRecord());
        EXPECT_EQ("32", Current());
    }
}

TEST(RegisterFileTypeTest, WritesTheAssociationKeys)
{
    const std::string ext = "svct" + CreateGuidString().substr(0, 6);
    ScopedKeyTree dotKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\." + ext);
    ScopedKeyTree typeKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\" + ext + "file");

    ASSERT_EQ(1, RegisterFileType(ext, "C:\\app\\app.exe,0", "\"C:\\app\\app.exe\""));

    auto defaultValue = [](const std::string& path) {
        char text[260] = {};
        LONG cb = sizeof(text);
        if (RegQueryValueA(HKEY_LOCAL_MACHINE, path.c_str(), text, &cb) != ERROR_SUCCESS)
            return std::string("<missing>");
        return std::string(text);
    };
    EXPECT_EQ(ext + "file", defaultValue("SOFTWARE\\Classes\\." + ext));
    EXPECT_EQ("C:\\app\\app.exe,0", defaultValue("SOFTWARE\\Classes\\" + ext + "file\\DefaultIcon"));
    EXPECT_EQ("\"C:\\app\\app.exe\" %1", defaultValue("SOFTWARE\\Classes\\" + ext + "file\\shell\\open\\command"));
}

}  // namespace
