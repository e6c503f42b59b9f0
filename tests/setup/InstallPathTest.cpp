#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <array>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/Folders.h"
#include "setup/RillvaneDazadSetupDlg.h"
#include "setup/SetupOptions.h"

namespace {

const char* const kUninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::wstring TempFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name;
    CreateDirectoryTree(folder);
    return folder;
}

void TouchFile(const std::wstring& path)
{
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

// An uninstall entry with an install location, removed again at the end.
struct SeededEntry
{
    SeededEntry(const std::string& name, const std::string& location) : key(kUninstallRoot + name)
    {
        HKEY handle = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
        RegSetValueExA(handle, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                       static_cast<DWORD>(location.size() + 1));
        RegCloseKey(handle);
    }
    ~SeededEntry() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()); }
    std::string key;
};

bool KeyExists(const std::string& path, REGSAM view = 0)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

using optionstest::OptionsFromArgs;

// Takes away the user identity's keys in the 64-bit view that were not there
// before, and the identity kept for the process, however the test ends.
class UserIdentityCleanup
{
public:
    UserIdentityCleanup()
    {
        ForgetUserIdentity();
        for (const char* key : kKeys)
            m_existed.push_back(KeyExists(key, KEY_WOW64_64KEY));
    }
    ~UserIdentityCleanup()
    {
        for (size_t i = 0; i < kKeys.size(); ++i)
            if (!m_existed[i])
                RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kKeys[i], KEY_WOW64_64KEY, 0);
        ForgetUserIdentity();
    }
    UserIdentityCleanup(const UserIdentityCleanup&) = delete;
    UserIdentityCleanup& operator=(const UserIdentityCleanup&) = delete;

private:
    // Deepest first: a key goes only once it holds no other.
    static constexpr std::array<const char*, 3> kKeys = {"Software\\Tarnix\\RegInfo\\Username",
                                                         "Software\\Tarnix\\RegInfo", "Software\\Tarnix"};
    std::vector<bool> m_existed;
};

} // namespace

TEST(InstallFolder, MainProductsEntriesAreLookedUpWithoutLeavingKeys)
{
    RillvaneDazadSetupDlg dialog;
    EXPECT_EQ(dialog.FindOldInstallPath(), "");
    EXPECT_FALSE(KeyExists(std::string(kUninstallRoot) + "Rillvane (x64)"));
    EXPECT_FALSE(KeyExists(std::string(kUninstallRoot) + "Rillvane"));
    EXPECT_FALSE(KeyExists("Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rillvane"));

    {
        SeededEntry plain("Rillvane", "C:\\Plain");
        EXPECT_EQ(dialog.FindOldInstallPath(), "C:\\Plain");
        SeededEntry x64("Rillvane (x64)", "C:\\Wide");
        EXPECT_EQ(dialog.FindOldInstallPath(), "C:\\Wide") << "the 64-bit build's entry comes first";
    }
    {
        SeededEntry emptyX64("Rillvane (x64)", "");
        SeededEntry plain("Rillvane", "C:\\Plain");
        EXPECT_EQ(dialog.FindOldInstallPath(), "C:\\Plain") << "an empty location counts as none";
    }
}

TEST(InstallFolder, DefaultIsBelowProgramFiles)
{
    RillvaneDazadSetupDlg dialog;
    const std::wstring programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
    EXPECT_EQ(dialog.GetDefaultInstallPath(), programFiles + L"\\Tarnix\\Rillvane");
}

TEST(InstallFolder, ChoiceOrder)
{
    const std::wstring earlier = TempFolder(L"flows-earlier-install");
    std::string earlierAnsi(earlier.begin(), earlier.end());
    SeededEntry entry("Rillvane", earlierAnsi);
    {
        // Only a silent run takes the caller's folder, even over an earlier install.
        OptionsFromArgs options({L"setup.exe", L"/install", L"/very_silent", L"/install_pathD:\\Given"});
        RillvaneDazadSetupDlg dialog;
        dialog.ChooseInstallPath();
        EXPECT_EQ(dialog.strInstallPath(), L"D:\\Given");
    }
    {
        OptionsFromArgs options({L"setup.exe", L"/install", L"/install_pathD:\\Given"});
        RillvaneDazadSetupDlg dialog;
        dialog.ChooseInstallPath();
        EXPECT_EQ(dialog.strInstallPath(), earlier);
    }
    DeleteDirectoryTree(earlier);
    {
        // An earlier folder that is gone: the default.
        OptionsFromArgs options({L"setup.exe", L"/install"});
        RillvaneDazadSetupDlg dialog;
        dialog.ChooseInstallPath();
        EXPECT_EQ(dialog.strInstallPath(), dialog.GetDefaultInstallPath());
    }
}

TEST(InstallFolder, NewInstallUnlessSomethingWasLeft)
{
    RillvaneDazadSetupDlg dialog;
    const std::wstring folder = TempFolder(L"flows-new-install");
    EXPECT_TRUE(dialog.IsNewInstall(folder));
    TouchFile(folder + L"\\uninstall.exe");
    EXPECT_FALSE(dialog.IsNewInstall(folder)) << "an uninstaller of an earlier install";
    DeleteFileW((folder + L"\\uninstall.exe").c_str());

    const std::wstring appData = ShellFolder(CSIDL_APPDATA) + L"\\Tarnix\\Rillvane";
    const bool hadAppData = PathIsDirectoryW(appData.c_str()) != FALSE;
    CreateDirectoryTree(appData);
    EXPECT_FALSE(dialog.IsNewInstall(folder)) << "the product's data folder";
    if (!hadAppData)
        DeleteDirectoryTree(ShellFolder(CSIDL_APPDATA) + L"\\Tarnix");
    DeleteDirectoryTree(folder);
}

TEST(InstallFolder, InstallStateFromRegistryAndData)
{
    const std::wstring documents = ShellFolder(CSIDL_PERSONAL) + L"\\Tarnix\\Rillvane";
    const std::wstring settings = documents + L"\\settings.ini";
    CreateDirectoryTree(documents);
    DeleteFileW(settings.c_str());
    InstallStateChecker checker;
    // Only the setup's own log (or nothing) in the Documents folder: new.
    EXPECT_EQ(checker.GetInstallState(), 0);
    TouchFile(settings);
    EXPECT_EQ(checker.GetInstallState(), 1);
    {
        SeededEntry entry("Rillvane Dazad (x64)", "C:\\Somewhere");
        EXPECT_EQ(checker.GetInstallState(), 2);
    }
    DeleteFileW(settings.c_str());
    EXPECT_FALSE(KeyExists(std::string(kUninstallRoot) + "Rillvane Dazad"));
}

TEST(InstallFolder, UserIdentityFromEitherView)
{
    // The identity is kept for the process once found: this test looks up
    // afresh, and leaves nothing kept for the next one.
    UserIdentityCleanup cleanup;
    RillvaneDazadSetupDlg dialog;
    const char* path = "Software\\Tarnix\\RegInfo\\Username";
    EXPECT_EQ(dialog.GetUserIdentity(), "");
    EXPECT_FALSE(KeyExists(path)) << "a lookup creates no key";

    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    const char identity[] = "someone@tarnix.example";
    RegSetValueExA(handle, "Key", 0, REG_SZ, reinterpret_cast<const BYTE*>(identity), sizeof(identity));
    RegCloseKey(handle);
    EXPECT_EQ(dialog.GetUserIdentity(), identity) << "found in the 64-bit view";
}

TEST(ReadOnlyTree, EveryFileBelowBecomesWritable)
{
    const std::wstring folder = TempFolder(L"flows-read-only");
    CreateDirectoryTree(folder + L"\\a\\b");
    const std::vector<std::wstring> files = {folder + L"\\top.txt", folder + L"\\a\\mid.txt",
                                             folder + L"\\a\\b\\deep.txt"};
    for (const std::wstring& file : files) {
        TouchFile(file);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    }
    ClearReadOnlyTree(folder);
    for (const std::wstring& file : files) {
        const DWORD attributes = GetFileAttributesW(file.c_str());
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_ARCHIVE) << "other attributes are kept";
    }
    DeleteDirectoryTree(folder);
    EXPECT_FALSE(PathIsDirectoryW(folder.c_str()));
}
