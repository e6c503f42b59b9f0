#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "foundation/DesktopUser.h"
#include "foundation/Folders.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/FolderJudgement.h"
#include "../foundation/ScratchFolder.h"
#include "../support/UnixLinks.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    return WideToAnsi(text);
}

// An environment variable of this process set for one test.
class ScopedVariable
{
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        wchar_t old[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(name, old, MAX_PATH);
        m_had = length > 0 && length < MAX_PATH;
        m_old = old;
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* m_name;
    std::wstring m_old;
    bool m_had = false;
};

// Names of a folder as a share shows them: its final path tells nothing
// the text does not (it names the server, not the folder), so only the
// identity is left to tell which folder it is.
FolderNames AsAShareShowsThem(const std::wstring& path)
{
    FolderNames names = NameFolder(path);
    names.final = names.text;
    return names;
}

} // namespace

TEST(FolderJudgement, ProtectedFoldersAndTheirParentsAreNeverDeleted)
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

TEST(FolderJudgement, ThisMachinesSystemAndUserFoldersAreProtected)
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
    EXPECT_FALSE(IsProtectedFolder(GetTempFolder() + L"flows-some-product"));
}

TEST(FolderJudgement, SameFolderWhateverTheSpelling)
{
    EXPECT_TRUE(IsSameFolder(L"C:\\Program Files\\Tarnix\\Rillvane", L"c:\\program files\\tarnix\\rillvane\\"));
    EXPECT_TRUE(IsSameFolder(L"C:/Apps/Rillvane", L"C:\\Apps\\Tools\\..\\Rillvane"));
    EXPECT_FALSE(IsSameFolder(L"C:\\Apps\\Rillvane", L"C:\\Apps\\Rillvane2"));
    EXPECT_FALSE(IsSameFolder(L"C:\\Apps\\Rillvane", L"C:\\Apps"));
    EXPECT_FALSE(IsSameFolder(L"", L""));
    EXPECT_FALSE(IsSameFolder(L"Rillvane", L"Rillvane")) << "a relative path names no folder";
}

// One protected folder named every way a user or a caller may name it: each
// name that leads to it is refused, and so is each name of a folder that
// contains it; a sub-folder is allowed by any of its names.
TEST(FolderJudgement, AProtectedFolderIsKnownByEveryNameThatLeadsToIt)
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
        {unixlinks::UnixDriveName(music), true},
        {unixlinks::UnixDriveName(music) + L"\\", true},
        {L"\\\\?\\" + music, true},
        {L"\\\\.\\" + music, true},
        {L"\\\\localhost\\C$" + onDrive, true},
        {L"\\\\127.0.0.1\\c$" + onDrive + L"\\", true},
        {L"\\\\?\\UNC\\localhost\\C$" + onDrive, true},
        // The folders that contain it, by other names.
        {root / L"HomeLink", true},
        {unixlinks::UnixDriveName(home), true},
        {L"\\\\?\\" + home, true},
        {L"\\\\localhost\\C$", true},
        {L"\\\\?\\C:\\", true},
        {L"\\\\.\\C:", true},
        // What lies below it or beside it is not protected.
        {root / L"HomeLink\\Music\\Rillvane", false},
        {root / L"LinkToMusic\\Rillvane", false},
        {unixlinks::UnixDriveName(music) + L"\\Rillvane", false},
        {L"\\\\?\\" + music + L"\\Rillvane", false},
        {L"\\\\localhost\\C$" + onDrive + L"\\Rillvane", false},
        {root / L"HomeLink\\Other", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsProtectedFolderIn(c.folder, protectedFolders), c.isProtected) << Narrow(c.folder);

    // The same folder, however it is named.
    EXPECT_TRUE(IsSameFolder(root / L"LinkToMusic\\", unixlinks::UnixDriveName(music)));
    EXPECT_TRUE(IsSameFolder(L"\\\\?\\" + music, L"\\\\localhost\\C$" + onDrive));
    EXPECT_FALSE(IsSameFolder(root / L"LinkToMusic", home));
}


// The user's folders are protected because they are known folders, not
// because a list names them: those no list of the setup names among them.
TEST(FolderJudgement, EveryKnownFolderOfTheUserIsProtected)
{
    const std::vector<std::wstring> folders = GetProtectedFolders();
    for (REFKNOWNFOLDERID id : {FOLDERID_SavedGames, FOLDERID_Contacts, FOLDERID_Links, FOLDERID_Favorites,
                                FOLDERID_SavedSearches, FOLDERID_PublicDocuments, FOLDERID_Public}) {
        PWSTR path = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path);
        const std::wstring folder = path;
        CoTaskMemFree(path);
        EXPECT_TRUE(IsProtectedFolderIn(folder, folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(unixlinks::UnixDriveName(folder), folders)) << Narrow(folder);
        // The product may still go into a folder of its own below one.
        EXPECT_FALSE(IsProtectedFolderIn(folder + L"\\Rillvane", folders)) << Narrow(folder);
    }
}


// The temporary folders are no known folders; programs keep their files
// there all the same.  Each of this machine's is protected by every name,
// not what is below.
TEST(FolderJudgement, TheTemporaryFoldersAreProtected)
{
    std::vector<std::wstring> temporary = {GetTempFolder()};
    wchar_t path[MAX_PATH] = {};
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
        ASSERT_GT(GetEnvironmentVariableW(name, path, MAX_PATH), 0u) << Narrow(name);
        temporary.push_back(path);
    }
    ASSERT_GT(GetWindowsDirectoryW(path, MAX_PATH), 0u);
    temporary.push_back(std::wstring(path) + L"\\Temp");

    const std::vector<std::wstring> folders = GetProtectedFolders();
    for (const std::wstring& name : temporary) {
        CreateDirectoryTree(name);
        const std::wstring folder = WithoutTrailingSeparators(name);
        EXPECT_TRUE(IsProtectedFolderIn(folder, folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(folder + L"\\", folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(unixlinks::UnixDriveName(folder), folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(L"\\\\?\\" + folder, folders)) << Narrow(folder);
        EXPECT_FALSE(IsProtectedFolderIn(folder + L"\\Rillvane", folders)) << Narrow(folder);
    }
}

// Under Wine the system's answer, TEMP and TMP are one folder, so that a
// name left out of the list would go unseen: here each names a folder of
// its own, and each is protected.
TEST(FolderJudgement, EachNameOfTheTemporaryFoldersIsProtectedOnItsOwn)
{
    ScratchFolder root(L"temporary_names");
    TemporaryFolderNames names;
    names.tempPath = root / L"answer\\";
    names.tempVariable = root / L"temp";
    names.tmpVariable = root / L"tmp";
    names.windowsTemp = root / L"windows\\Temp";
    names.desktopUser = {root / L"desktop user\\temp", root / L"desktop user\\tmp"};
    const std::vector<std::wstring> folders = MakeProtectedFolders(names, nullptr);
    for (const std::wstring& name : {names.tempPath, names.tempVariable, names.tmpVariable, names.windowsTemp,
                                     names.desktopUser[0], names.desktopUser[1]}) {
        CreateDirectoryTree(name);
        const std::wstring folder = WithoutTrailingSeparators(name);
        EXPECT_TRUE(IsProtectedFolderIn(folder, folders)) << Narrow(folder);
        EXPECT_TRUE(IsProtectedFolderIn(unixlinks::UnixDriveName(folder), folders)) << Narrow(folder);
        EXPECT_FALSE(IsProtectedFolderIn(folder + L"\\Rillvane", folders)) << Narrow(folder);
    }
    EXPECT_TRUE(IsProtectedFolderIn(root / L"desktop user", folders)) << "holds two of them";
    EXPECT_FALSE(IsProtectedFolderIn(root / L"other", folders));
}

// Elevated as another account, the process's TEMP and TMP name that
// account's folders; the desktop user's own, as that user's environment
// names them, stay protected.  Wine runs no shell as another account: this
// process's token stands in for the desktop user's, and its environment
// names the temporary folder this process started with.
TEST(FolderJudgement, TheDesktopUsersTemporaryFolderIsProtectedWhateverTheRunsOwnEnvironmentSays)
{
    HANDLE opened = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &opened));
    const libhelmkit::ScopedHandle token(opened);
    const std::wstring desktopUserTemp = WithoutTrailingSeparators(GetTempFolder());
    // The other account's folders, outside the desktop user's (a folder
    // that holds them would be protected for that alone).
    const std::wstring admin = L"C:\\flows-elevated-" + std::to_wstring(GetCurrentProcessId());
    const ScopedVariable temp(L"TEMP", admin + L"\\temp");
    const ScopedVariable tmp(L"TMP", admin + L"\\tmp");

    const std::vector<std::wstring> userFolders = GetUserTemporaryFolders(token.Get());
    ASSERT_FALSE(userFolders.empty());
    for (const std::wstring& folder : userFolders)
        EXPECT_TRUE(EqualsNoCase(WithoutTrailingSeparators(folder), desktopUserTemp)) << Narrow(folder);

    const std::vector<std::wstring> accountOnly = MakeProtectedFolders(ReadTemporaryFolderNames(nullptr), nullptr);
    EXPECT_FALSE(IsProtectedFolderIn(desktopUserTemp, accountOnly)) << "the case this test is about";
    const std::vector<std::wstring> folders =
        MakeProtectedFolders(ReadTemporaryFolderNames(token.Get()), token.Get());
    EXPECT_TRUE(IsProtectedFolderIn(desktopUserTemp, folders)) << Narrow(desktopUserTemp);
    EXPECT_TRUE(IsProtectedFolderIn(admin + L"\\temp", folders));
    EXPECT_TRUE(IsProtectedFolderIn(admin + L"\\tmp", folders));
    EXPECT_FALSE(IsProtectedFolderIn(desktopUserTemp + L"\\Rillvane", folders));
}

// Where both folders exist, their identities tell, also where no name
// does: a share of this machine under a name no text shows.
TEST(FolderJudgement, TwoNamesOfOneFolderAreOneByIdentityWhereNoNameTells)
{
    ScratchFolder root(L"judged_identity");
    const std::wstring home = root / L"home";
    const std::wstring music = home + L"\\Music";
    CreateDirectoryTree(music + L"\\Rillvane");
    unixlinks::ScopedUnixLink link(root / L"LinkToMusic", music);
    ASSERT_TRUE(link.Made());

    const struct {
        std::wstring first;
        std::wstring second;
        bool same;
    } kCases[] = {
        {music, root / L"LinkToMusic", true},
        {music, unixlinks::UnixDriveName(music), true},
        {home, unixlinks::UnixDriveName(home) + L"\\", true},
        {music, home, false},
        {music, root / L"LinkToMusic\\Rillvane", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsSameFolder(AsAShareShowsThem(c.first), AsAShareShowsThem(c.second)), c.same)
            << Narrow(c.first) << " ~ " << Narrow(c.second);

    // A protected folder, and each folder that holds it, by identity.
    const std::vector<std::wstring> protectedFolders = {music};
    EXPECT_TRUE(IsProtectedFolderIn(AsAShareShowsThem(root / L"LinkToMusic"), protectedFolders));
    EXPECT_TRUE(IsProtectedFolderIn(AsAShareShowsThem(unixlinks::UnixDriveName(home)), protectedFolders));
    EXPECT_FALSE(IsProtectedFolderIn(AsAShareShowsThem(root / L"LinkToMusic\\Rillvane"), protectedFolders));

    // A folder that is one of the given folders or lies below one, by
    // identity: the folder itself, or one that holds it, is one of them.
    const struct {
        std::wstring folder;
        bool inOrBelow;
    } kBelowCases[] = {
        {root / L"LinkToMusic", true},
        {root / L"LinkToMusic\\Rillvane", true},
        {root / L"LinkToMusic\\Rillvane\\still to be made", true},
        {unixlinks::UnixDriveName(home), false},
        {unixlinks::UnixDriveName(home) + L"\\Other", false},
    };
    for (const auto& c : kBelowCases)
        EXPECT_EQ(IsFolderInOrBelow(AsAShareShowsThem(c.folder), {music}), c.inOrBelow) << Narrow(c.folder);
}

// What cannot be judged is never the same folder as anything, and always
// protected: here a link that leads to itself.
TEST(FolderJudgement, AFolderThatCannotBeJudgedIsProtectedAndNoOtherFolder)
{
    ScratchFolder root(L"judged_loop");
    unixlinks::ScopedUnixLink loop(root / L"loop", root / L"loop");
    ASSERT_TRUE(loop.Made());
    const std::wstring folder = root / L"loop\\Rillvane";
    EXPECT_TRUE(IsProtectedFolderIn(folder, {}));
    EXPECT_FALSE(IsSameFolder(folder, folder));
    EXPECT_EQ(DescribeFolderError(ERROR_CANT_RESOLVE_FILENAME).compare(0, 11, "error 1921 "), 0)
        << DescribeFolderError(ERROR_CANT_RESOLVE_FILENAME);
}
