#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "package/PackageHeader.h"
#include "setup/UninstallGuards.h"
#include "../foundation/ScratchFolder.h"
#include "../support/UnixLinks.h"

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
    // The user's own folders, also where nothing is in them yet: an install
    // into one of them would delete it with its uninstall.
    PWSTR downloads = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &downloads)));
    EXPECT_TRUE(IsProtectedFolder(downloads));
    EXPECT_TRUE(IsProtectedFolder(std::wstring(downloads) + L"\\..")) << "the folder that holds Downloads";
    EXPECT_FALSE(IsProtectedFolder(std::wstring(downloads) + L"\\Rillvane")) << "a folder inside Downloads";
    CoTaskMemFree(downloads);
    for (int csidl : {CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO}) {
        wchar_t folder[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) << csidl;
        EXPECT_TRUE(IsProtectedFolder(folder)) << csidl;
    }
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

TEST(UninstallGuards, SameFolderWhateverTheSpelling)
{
    EXPECT_TRUE(IsSameFolder(L"C:\\Program Files\\Tarnix\\Rillvane", L"c:\\program files\\tarnix\\rillvane\\"));
    EXPECT_TRUE(IsSameFolder(L"C:/Apps/Rillvane", L"C:\\Apps\\Tools\\..\\Rillvane"));
    EXPECT_FALSE(IsSameFolder(L"C:\\Apps\\Rillvane", L"C:\\Apps\\Rillvane2"));
    EXPECT_FALSE(IsSameFolder(L"C:\\Apps\\Rillvane", L"C:\\Apps"));
    EXPECT_FALSE(IsSameFolder(L"", L""));
    EXPECT_FALSE(IsSameFolder(L"Rillvane", L"Rillvane")) << "a relative path names no folder";
}

TEST(UninstallGuards, OnlyATaggedHeaderWithAProductNameIsAPackageHeader)
{
    PackageHeader header;
    EXPECT_FALSE(IsValidPackageHeader(header)) << "a header that no read filled";
    std::strcpy(reinterpret_cast<char*>(header.bytes + PackageHeader::kProductName), "Rillvane Dazad");
    EXPECT_TRUE(IsValidPackageHeader(header));

    PackageHeader untagged = header;
    untagged.bytes[0] = 'X';
    EXPECT_FALSE(IsValidPackageHeader(untagged));

    PackageHeader unterminated = header;
    std::memset(unterminated.bytes + PackageHeader::kProductName, 'A', PackageHeader::kProductNameWidth);
    EXPECT_FALSE(IsValidPackageHeader(unterminated));
}

namespace {

// A folder whose header copy names "Rillvane Dazad", whose entry names it
// as its install location.
UninstallTargetFacts Install()
{
    UninstallTargetFacts facts;
    facts.folder = L"C:\\Downloads\\Rillvane";
    facts.uninstallerNamed = true;
    facts.headerCopyFound = true;
    facts.headerValid = true;
    facts.entry = "Rillvane Dazad";
    facts.location = L"C:\\Downloads\\Rillvane\\";
    return facts;
}

} // namespace

TEST(UninstallGuards, OnlyTheInstallFolderOfTheEntryTheHeaderCopyNamesMayGo)
{
    const std::vector<std::wstring> protectedFolders = {L"C:\\windows", L"C:\\users\\alice"};
    const UninstallVerdict allowed = JudgeUninstallTarget(Install(), protectedFolders);
    EXPECT_TRUE(allowed.allowed);
    EXPECT_EQ(allowed.error, "");
    EXPECT_EQ(allowed.reason, "");

    const struct {
        const char* what;
        void (*change)(UninstallTargetFacts&);
        const char* error;
        const char* reason;
    } kCases[] = {
        {"no uninstaller", [](UninstallTargetFacts& f) { f.uninstallerNamed = false; }, "NoUninstallerError",
         "no uninstaller was named with /file"},
        {"no header copy", [](UninstallTargetFacts& f) { f.headerCopyFound = false; }, "HeaderCopyError",
         "no header copy beside the uninstaller in (C:\\Downloads\\Rillvane)"},
        {"no package header", [](UninstallTargetFacts& f) { f.headerValid = false; }, "HeaderCopyError",
         "the header copy in (C:\\Downloads\\Rillvane) is no package header"},
        {"no entry name", [](UninstallTargetFacts& f) { f.entry.clear(); }, "HeaderCopyError",
         "the header copy in (C:\\Downloads\\Rillvane) names no product"},
        {"no entry", [](UninstallTargetFacts& f) { f.location.clear(); }, "NotInstallFolderError",
         "no uninstall entry (Rillvane Dazad) with an install location for (C:\\Downloads\\Rillvane)"},
        {"another folder", [](UninstallTargetFacts& f) { f.location = L"C:\\Program Files\\Tarnix\\Rillvane"; },
         "NotInstallFolderError",
         "(C:\\Downloads\\Rillvane) is not the install location (C:\\Program Files\\Tarnix\\Rillvane) of the "
         "uninstall entry (Rillvane Dazad)"},
        {"the folder's parent",
         [](UninstallTargetFacts& f) {
             f.folder = L"C:\\Downloads";
         },
         "NotInstallFolderError",
         "(C:\\Downloads) is not the install location (C:\\Downloads\\Rillvane\\) of the uninstall entry "
         "(Rillvane Dazad)"},
        {"the Windows folder",
         [](UninstallTargetFacts& f) {
             f.folder = L"C:\\windows";
             f.location = L"C:\\Windows";
         },
         "ProtectedFolderError", "protected folder (C:\\windows)"},
        {"a folder that holds a profile",
         [](UninstallTargetFacts& f) {
             f.folder = L"C:\\users";
             f.location = L"C:\\users";
         },
         "ProtectedFolderError", "protected folder (C:\\users)"},
    };
    for (const auto& c : kCases) {
        UninstallTargetFacts facts = Install();
        c.change(facts);
        const UninstallVerdict verdict = JudgeUninstallTarget(facts, protectedFolders);
        EXPECT_FALSE(verdict.allowed) << c.what;
        EXPECT_EQ(verdict.error, c.error) << c.what;
        EXPECT_EQ(verdict.reason, c.reason) << c.what;
    }
}

namespace {

// "Z:\..." for a folder: Wine's drive for the Unix root names every folder
// a second time, as a subst or mapped drive does on Windows.
std::wstring UnixDriveName(const std::wstring& folder)
{
    const std::string unixPath = unixlinks::UnixPathOf(folder);
    std::wstring name = L"Z:";
    for (char c : unixPath)
        name += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return name;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace

// One protected folder named every way a user or a caller may name it: each
// name that leads to it is refused, and so is each name of a folder that
// contains it; a sub-folder is allowed by any of its names.
TEST(UninstallGuards, AProtectedFolderIsKnownByEveryNameThatLeadsToIt)
{
    ScratchFolder root(L"guard_names");
    const std::wstring home = root / L"home";
    const std::wstring music = home + L"\\Music";
    CreateDirectoryTree(music);
    unixlinks::ScopedUnixLink homeLink(root / L"HomeLink", home);
    unixlinks::ScopedUnixLink musicLink(root / L"LinkToMusic", music);
    ASSERT_TRUE(homeLink.Made() && musicLink.Made());
    const std::wstring onDrive = music.substr(2); // "\users\...\Music" on C:
    ASSERT_EQ(music.compare(0, 2, L"C:"), 0);
    const std::vector<std::wstring> protectedFolders = {music};

    const struct {
        std::wstring folder;
        bool isProtected;
    } kCases[] = {
        {music, true},
        {music + L"\\", true},
        {root / L"HomeLink\\Music", true},
        {root / L"HomeLink\\Music\\", true},
        {root / L"LinkToMusic", true},
        {root / L"LinkToMusic\\", true},
        {UnixDriveName(music), true},
        {UnixDriveName(music) + L"\\", true},
        {L"\\\\?\\" + music, true},
        {L"\\\\.\\" + music, true},
        {L"\\\\localhost\\C$" + onDrive, true},
        {L"\\\\127.0.0.1\\c$" + onDrive + L"\\", true},
        {L"\\\\?\\UNC\\localhost\\C$" + onDrive, true},
        // The folders that contain it, by other names.
        {root / L"HomeLink", true},
        {UnixDriveName(home), true},
        {L"\\\\?\\" + home, true},
        {L"\\\\localhost\\C$", true},
        {L"\\\\?\\C:\\", true},
        {L"\\\\.\\C:", true},
        // What lies below it or beside it is not protected.
        {root / L"HomeLink\\Music\\Rillvane", false},
        {root / L"LinkToMusic\\Rillvane", false},
        {UnixDriveName(music) + L"\\Rillvane", false},
        {L"\\\\?\\" + music + L"\\Rillvane", false},
        {L"\\\\localhost\\C$" + onDrive + L"\\Rillvane", false},
        {root / L"HomeLink\\Other", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsProtectedFolderIn(c.folder, protectedFolders), c.isProtected) << Narrow(c.folder);

    // The same folder, however it is named.
    EXPECT_TRUE(IsSameFolder(root / L"LinkToMusic\\", UnixDriveName(music)));
    EXPECT_TRUE(IsSameFolder(L"\\\\?\\" + music, L"\\\\localhost\\C$" + onDrive));
    EXPECT_FALSE(IsSameFolder(root / L"LinkToMusic", home));
}

// The user's folders are protected because they are known folders, not
// because a list names them: those no list of the setup names among them.
TEST(UninstallGuards, EveryKnownFolderOfTheUserIsProtected)
{
    const std::vector<std::wstring> folders = GetProtectedFolders();
    for (REFKNOWNFOLDERID id : {FOLDERID_SavedGames, FOLDERID_Contacts, FOLDERID_Links, FOLDERID_Favorites,
                                FOLDERID_SavedSearches, FOLDERID_PublicDocuments, FOLDERID_Public}) {
        PWSTR path = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path);
        const std::wstring folder = path;
        CoTaskMemFree(path);
        EXPECT_TRUE(IsProtectedFolderIn(folder, folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(UnixDriveName(folder), folders)) << Narrow(folder);
        // The product may still go into a folder of its own below one.
        EXPECT_FALSE(IsProtectedFolderIn(folder + L"\\Rillvane", folders)) << Narrow(folder);
    }
}

// The temporary folders are no known folders; programs keep their files
// there all the same.  Each is protected by every name, not what is below.
TEST(UninstallGuards, TheTemporaryFoldersAreProtected)
{
    std::vector<std::wstring> temporary;
    wchar_t path[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, path), 0u);
    temporary.push_back(path);
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
        ASSERT_GT(GetEnvironmentVariableW(name, path, MAX_PATH), 0u) << Narrow(name);
        temporary.push_back(path);
    }
    ASSERT_GT(GetWindowsDirectoryW(path, MAX_PATH), 0u);
    temporary.push_back(std::wstring(path) + L"\\Temp");

    const std::vector<std::wstring> folders = GetProtectedFolders();
    for (std::wstring folder : temporary) {
        CreateDirectoryTree(folder);
        while (folder.size() > 3 && folder.back() == L'\\')
            folder.pop_back();
        EXPECT_TRUE(IsProtectedFolderIn(folder, folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(folder + L"\\", folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(UnixDriveName(folder), folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(L"\\\\?\\" + folder, folders)) << Narrow(folder);
        EXPECT_FALSE(IsProtectedFolderIn(folder + L"\\Rillvane", folders)) << Narrow(folder);
    }
}

// The uninstall meets the same judgement: an entry whose install location
// names a protected folder another way does not make it deletable.
TEST(UninstallGuards, AnInstallLocationThatNamesAProtectedFolderAnotherWayIsRefused)
{
    PWSTR path = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_PublicDocuments, 0, nullptr, &path)) && path);
    const std::wstring documents = path;
    CoTaskMemFree(path);
    UninstallTargetFacts facts = Install();
    facts.folder = UnixDriveName(documents);
    facts.location = facts.folder;
    const UninstallVerdict byDrive = JudgeUninstallTarget(facts, GetProtectedFolders());
    EXPECT_FALSE(byDrive.allowed);
    EXPECT_EQ(byDrive.error, "ProtectedFolderError");

    // The folder named one way, its entry the other: still the same folder,
    // and still protected.
    facts.folder = L"\\\\?\\" + documents;
    facts.location = UnixDriveName(documents) + L"\\";
    const UninstallVerdict byDevicePath = JudgeUninstallTarget(facts, GetProtectedFolders());
    EXPECT_FALSE(byDevicePath.allowed);
    EXPECT_EQ(byDevicePath.error, "ProtectedFolderError");
}
