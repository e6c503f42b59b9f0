#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/FolderIdentity.h"
#include "foundation/TextConv.h"
#include "ScratchFolder.h"
#include "support/UnixLinks.h"

namespace {

std::wstring ThisComputersName()
{
    wchar_t name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return GetComputerNameExW(ComputerNameNetBIOS, name, &size) ? std::wstring(name, size) : std::wstring();
}

} // namespace

// A share of a drive is that drive only when the server is this machine: a
// name that merely starts like a loopback address belongs to whoever owns
// that name.
TEST(FolderIdentity, OnlyALoopbackAddressOrThisMachinesNameReachesThisMachine)
{
    const std::wstring computer = ThisComputersName();
    ASSERT_FALSE(computer.empty());
    const struct {
        std::wstring server;
        bool isThisMachine;
    } kCases[] = {
        {L"localhost", true},
        {L"LOCALHOST", true},
        {L"127.0.0.1", true},
        {L"127.1.2.3", true},
        {L"127.255.255.255", true},
        {computer, true},
        {L"127.evil.example", false},
        {L"127.0.0.1.evil.example", false},
        {L"127.0.0", false},
        {L"127.0.0.256", false},
        {L"127.0.0.1.", false},
        {L"127..0.1", false},
        {L"1270.0.0.1", false},
        {L"128.0.0.1", false},
        {L"localhost.evil.example", false},
        {computer + L".evil.example", false},
        {L"", false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(IsThisMachine(c.server), c.isThisMachine) << WideToAnsi(c.server);
        const std::wstring share = L"\\\\" + c.server + L"\\C$\\Apps\\Rillvane";
        if (c.isThisMachine) {
            EXPECT_EQ(FolderText(share), L"c:\\apps\\rillvane") << WideToAnsi(c.server);
        } else if (!c.server.empty()) {
            EXPECT_EQ(FolderText(share).compare(0, 2, L"\\\\"), 0) << WideToAnsi(FolderText(share));
        }
    }
}

// Two names of one folder (a link in its path, another drive letter, a
// device path) lead to one identity; a folder beside it, or one that does
// not exist yet, has none of its.
TEST(FolderIdentity, EveryNameOfAFolderHasItsIdentity)
{
    ScratchFolder root(L"identity_names");
    const std::wstring folder = root / L"real\\folder";
    CreateDirectoryTree(folder);
    CreateDirectoryTree(root / L"real\\beside");
    unixlinks::ScopedUnixLink link(root / L"link", root / L"real");
    ASSERT_TRUE(link.Made());

    const FolderNames names = NameFolder(folder);
    ASSERT_TRUE(names.exists);
    EXPECT_EQ(names.error, static_cast<DWORD>(ERROR_SUCCESS));
    for (const std::wstring& other : {root / L"link\\folder", unixlinks::UnixDriveName(folder) + L"\\",
                                      L"\\\\?\\" + folder, root / L"real\\beside\\..\\folder"}) {
        const FolderNames otherNames = NameFolder(other);
        EXPECT_TRUE(otherNames.exists) << WideToAnsi(other);
        EXPECT_TRUE(otherNames.identity == names.identity) << WideToAnsi(other);
        EXPECT_EQ(otherNames.final, names.final) << WideToAnsi(other);
    }
    EXPECT_FALSE(NameFolder(root / L"real\\beside").identity == names.identity);
    const FolderNames toBeMade = NameFolder(root / L"link\\folder\\new\\deeper");
    EXPECT_FALSE(toBeMade.exists);
    EXPECT_EQ(toBeMade.final, names.final + L"\\new\\deeper");
}

// A path is judged only when each part that exists can be opened: a part
// that is not there yet is the path's own to make, while one that exists
// and cannot be opened (here a link that leads to itself) hides where the
// path leads, and says why.
TEST(FolderIdentity, APartThatExistsAndCannotBeOpenedLeavesThePathUnjudged)
{
    ScratchFolder root(L"identity_loop");
    unixlinks::ScopedUnixLink loop(root / L"loop", root / L"loop");
    ASSERT_TRUE(loop.Made());
    wchar_t missingDrive[] = L"Q:\\Apps";
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
        if (!(GetLogicalDrives() & (1u << (letter - L'A'))))
            missingDrive[0] = letter;
    const struct {
        std::wstring path;
        bool judged;
    } kCases[] = {
        {root / L"missing\\deeper", true},
        {missingDrive, true},
        {L"\\\\nowhere.invalid\\share\\apps", true},
        {root / L"loop", false},
        {root / L"loop\\Rillvane", false},
        {root / L"loop\\..\\loop\\Rillvane", false},
    };
    for (const auto& c : kCases) {
        const FolderNames names = NameFolder(c.path);
        EXPECT_FALSE(names.text.empty()) << WideToAnsi(c.path);
        EXPECT_EQ(names.error == ERROR_SUCCESS, c.judged) << WideToAnsi(c.path) << " error " << names.error;
        EXPECT_FALSE(names.exists) << WideToAnsi(c.path);
    }
}
