#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/TextConv.h"
#include "package/PackageHeader.h"
#include "setup/UninstallGuards.h"
#include "../foundation/ScratchFolder.h"
#include "../support/UnixLinks.h"

TEST(UninstallGuards, OnlyAnExistingFileNamedWithFileCounts)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"flows-guard-uninstall.exe";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::wstring missing = std::wstring(temp) + L"flows-guard-missing.exe";

    EXPECT_TRUE(IsSetupFileNamed(file, file));
    EXPECT_FALSE(IsSetupFileNamed(L"", file)) << "no /file at all";
    EXPECT_FALSE(IsSetupFileNamed(missing, missing)) << "file does not exist";
    EXPECT_FALSE(IsSetupFileNamed(file, missing)) << "a different setup file";
    EXPECT_FALSE(IsSetupFileNamed(temp, temp)) << "a folder";
    EXPECT_FALSE(IsSetupFileNamed(L"", L""));
    DeleteFileW(file.c_str());
}

// The folder to judge is the one every "/file" names, whether or not
// anything is there; values that name different files name none, in
// whichever order they come.
TEST(UninstallGuards, FileValuesNameOneUninstallerOrNone)
{
    const std::wstring install = L"C:\\Flows\\One\\Rillvane\\uninstall.exe";
    const std::wstring user = L"C:\\UserStuff\\uninstall.exe";
    const struct {
        const char* what;
        std::vector<std::wstring> values;
        std::wstring file;
        bool differing;
    } kCases[] = {
        {"none", {}, L"", false},
        {"one", {install}, install, false},
        {"the same twice, in another case", {install, L"c:\\flows\\one\\RILLVANE\\uninstall.exe"}, install, false},
        {"the install first", {install, user}, L"", true},
        {"the user's folder first", {user, install}, L"", true},
        {"a third that differs", {install, install, user}, L"", true},
    };
    for (const auto& c : kCases) {
        const NamedUninstaller named = NameUninstaller(c.values);
        EXPECT_EQ(named.file, c.file) << c.what;
        EXPECT_EQ(named.differing, c.differing ? c.values : std::vector<std::wstring>()) << c.what;
    }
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
        {"different files named",
         [](UninstallTargetFacts& f) {
             f.differingFiles = {L"C:\\Downloads\\Rillvane\\uninstall.exe", L"C:\\UserStuff\\uninstall.exe"};
         },
         "NoUninstallerError",
         "/file names different files (C:\\Downloads\\Rillvane\\uninstall.exe, C:\\UserStuff\\uninstall.exe)"},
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


// The uninstall meets the same judgement: an entry whose install location
// names a protected folder another way does not make it deletable, whichever
// name the folder and its entry give it.
TEST(UninstallGuards, AnInstallLocationThatNamesAProtectedFolderAnotherWayIsRefused)
{
    PWSTR path = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_PublicDocuments, 0, nullptr, &path)) && path);
    const std::wstring documents = path;
    CoTaskMemFree(path);
    const struct {
        const char* what;
        std::wstring folder;
        std::wstring location;
    } kCases[] = {
        {"both by another drive", unixlinks::UnixDriveName(documents), unixlinks::UnixDriveName(documents)},
        {"a device path, its entry another drive", L"\\\\?\\" + documents,
         unixlinks::UnixDriveName(documents) + L"\\"},
    };
    for (const auto& c : kCases) {
        UninstallTargetFacts facts = Install();
        facts.folder = c.folder;
        facts.location = c.location;
        const UninstallVerdict verdict = JudgeUninstallTarget(facts, GetProtectedFolders());
        EXPECT_FALSE(verdict.allowed) << c.what;
        EXPECT_EQ(verdict.error, "ProtectedFolderError") << c.what;
    }
}

// A folder that exists and cannot be opened (here a link that leads to
// itself) cannot be told from a user's folder: nothing of it goes, and the
// reason says what happened, not what a missing uninstaller would suggest.
TEST(UninstallGuards, AFolderThatCannotBeOpenedIsRefusedWithTheError)
{
    ScratchFolder root(L"guard_loop");
    unixlinks::ScopedUnixLink loop(root / L"Rillvane", root / L"Rillvane");
    ASSERT_TRUE(loop.Made());
    UninstallTargetFacts facts;
    facts.folder = root / L"Rillvane";
    facts.location = facts.folder;
    const UninstallVerdict verdict = JudgeUninstallTarget(facts, {});
    EXPECT_FALSE(verdict.allowed);
    EXPECT_EQ(verdict.error, "NotInstallFolderError");
    EXPECT_EQ(verdict.reason.find("(" + WideToAnsi(facts.folder) + ") cannot be judged: error 1921"), 0u)
        << verdict.reason;
}
