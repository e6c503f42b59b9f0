#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/ResolvedPath.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "ScratchFolder.h"
#include "support/UnixLinks.h"

namespace {

std::wstring ShortName(const std::wstring& path)
{
    wchar_t shortName[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), shortName, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(shortName, length) : std::wstring();
}

} // namespace

// Every name of a folder (a link in a parent, a short 8.3 name, another
// drive letter, a device path) resolves to the one name the folder has of
// its own, in its own case; the parts still to be made follow as given.
TEST(ResolvedPath, EveryNameOfAFolderResolvesToItsOwnLongName)
{
    ScratchFolder root(L"resolve_names");
    const std::wstring folder = root / L"Real Folder\\Long Named Folder";
    CreateDirectoryTree(folder);
    unixlinks::ScopedUnixLink link(root / L"link", root / L"Real Folder");
    ASSERT_TRUE(link.Made());
    const ResolvedPath own = ResolvePath(folder);
    ASSERT_EQ(own.error, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(EqualsNoCase(own.path, folder)) << WideToAnsi(own.path);
    const std::wstring shortName = ShortName(folder);
    ASSERT_NE(shortName.find(L'~'), std::wstring::npos) << WideToAnsi(shortName);

    const struct {
        std::wstring given;
        std::wstring resolved;
    } kCases[] = {
        {root / L"link\\Long Named Folder", own.path},
        {root / L"LINK\\long named folder", own.path},
        {shortName, own.path},
        {unixlinks::UnixDriveName(folder), own.path},
        {L"\\\\?\\" + folder, own.path},
        {root / L"link\\Long Named Folder\\New\\Deeper", own.path + L"\\New\\Deeper"},
        {shortName + L"\\New", own.path + L"\\New"},
    };
    for (const auto& c : kCases) {
        const ResolvedPath resolved = ResolvePath(c.given);
        EXPECT_EQ(resolved.error, static_cast<DWORD>(ERROR_SUCCESS)) << WideToAnsi(c.given);
        EXPECT_EQ(resolved.path, c.resolved) << WideToAnsi(c.given);
    }
}

// Where a part exists and cannot be opened (a link that leads to itself),
// nothing tells where the path leads: it is not resolved, and says why.
// Where nothing of it exists, not even its drive, it stands as given.
TEST(ResolvedPath, APathIsResolvedOnlyWhereWhatExistsOfItOpens)
{
    ScratchFolder root(L"resolve_loop");
    unixlinks::ScopedUnixLink loop(root / L"loop", root / L"loop");
    ASSERT_TRUE(loop.Made());
    for (const std::wstring& path : {root / L"loop", root / L"loop\\Rillvane"}) {
        const ResolvedPath resolved = ResolvePath(path);
        EXPECT_EQ(resolved.path, L"") << WideToAnsi(path);
        EXPECT_EQ(resolved.error, static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME)) << WideToAnsi(path);
    }

    std::wstring missingDrive = L"Q:\\Apps\\Rillvane";
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
        if (!(GetLogicalDrives() & (1u << (letter - L'A'))))
            missingDrive[0] = letter;
    const ResolvedPath resolved = ResolvePath(missingDrive);
    EXPECT_EQ(resolved.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(resolved.path, missingDrive);
}
