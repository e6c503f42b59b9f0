#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "setup/UninstallGuards.h"

TEST(UninstallGuards, ProtectedFoldersAndTheirParentsAreNeverDeleted)
{
    const std::vector<std::wstring> protectedFolders = {
        L"C:\\windows",
        L"C:\\Program Files",
        L"C:\\Program Files (x86)",
        L"C:\\users\\alice",
        L"C:\\users\\alice\\Documents",
        L"C:\\users\\alice\\Desktop",
        L"C:\\users\\alice\\AppData\\Roaming",
        L"C:\\users\\alice\\AppData\\Local",
        L"C:\\ProgramData",
    };
    const struct {
        const wchar_t* folder;
        bool isProtected;
    } kCases[] = {
        {L"", true},
        {L"relative\\folder", true},
        {L"C:", true},
        {L"C:\\", true},
        {L"D:\\", true},
        {L"c:/", true},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\", true},
        {L"C:\\Windows", true},
        {L"c:\\WINDOWS\\", true},
        {L"C:\\Program Files", true},
        {L"C:\\Program Files\\", true},
        {L"C:\\Program Files (x86)", true},
        {L"C:\\Users", true},
        {L"C:\\Users\\Alice", true},
        {L"C:\\Users\\alice\\Documents", true},
        {L"C:\\Users\\alice\\Desktop", true},
        {L"C:\\Users\\alice\\AppData", true},
        {L"C:\\Users\\alice\\AppData\\Roaming", true},
        {L"C:\\Program Files\\Tarnix\\..", true},
        {L"C:\\Program Files\\Tarnix\\Rillvane\\..\\..", true},
        {L"C:\\Program Files\\Tarnix\\Rillvane", false},
        {L"C:\\Program Files (x86)\\Tarnix\\Rillvane\\", false},
        {L"C:\\Users\\alice\\AppData\\Roaming\\Tarnix\\Rillvane", false},
        {L"C:\\Users\\alice\\Documents\\Tarnix", false},
        {L"D:\\Apps\\Rillvane", false},
        {L"\\\\server\\share\\apps", false},
        {L"C:\\Program Files Extra", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsProtectedFolderIn(c.folder, protectedFolders), c.isProtected) << std::string(
            c.folder, c.folder + wcslen(c.folder));
}

TEST(UninstallGuards, ThisMachinesSystemAndUserFoldersAreProtected)
{
    const std::vector<std::wstring> folders = GetProtectedFolders();
    EXPECT_GE(folders.size(), 6u);
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_TRUE(IsProtectedFolder(windows));
    for (const std::wstring& folder : folders)
        EXPECT_TRUE(IsProtectedFolder(folder)) << std::string(folder.begin(), folder.end());
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    EXPECT_FALSE(IsProtectedFolder(std::wstring(temp) + L"flows-some-product"));
}

TEST(UninstallGuards, OnlyAnExistingFileNamedWithFileCounts)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"flows-guard-uninstall.exe";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::wstring missing = std::wstring(temp) + L"flows-guard-missing.exe";

    EXPECT_TRUE(IsSetupFileFromCommandLine({L"/uninstall", L"/file" + file}, file));
    EXPECT_TRUE(IsSetupFileFromCommandLine({L"/file" + file, L"/very_silent"}, file));
    EXPECT_FALSE(IsSetupFileFromCommandLine({L"/uninstall"}, file)) << "no /file at all";
    EXPECT_FALSE(IsSetupFileFromCommandLine({L"/file" + missing}, missing)) << "file does not exist";
    EXPECT_FALSE(IsSetupFileFromCommandLine({L"/file" + file}, missing)) << "a different setup file";
    EXPECT_FALSE(IsSetupFileFromCommandLine({L"/file" + std::wstring(temp)}, temp)) << "a folder";
    EXPECT_FALSE(IsSetupFileFromCommandLine({L"/file"}, L""));
    DeleteFileW(file.c_str());
}
