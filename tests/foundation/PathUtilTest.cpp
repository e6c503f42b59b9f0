#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    return WideToAnsi(text);
}

} // namespace

// A device path stands for a plain path only where it names a folder of a
// drive or a share; every other one keeps its prefix, so that no caller
// takes a volume or a pipe for a folder, or for a name below its current
// folder.
TEST(DevicePrefixTest, PlainPathOfADrivesOrAShareFolderOnly)
{
    const struct {
        std::wstring path;
        bool prefixed;
        std::wstring plain;
    } kCases[] = {
        {L"\\\\?\\C:\\Apps\\x", true, L"C:\\Apps\\x"},
        {L"\\\\.\\c:\\Apps", true, L"c:\\Apps"},
        {L"//?/C:/Apps", true, L"C:/Apps"},
        {L"\\\\?\\C:\\", true, L"C:\\"},
        {L"\\\\?\\UNC\\server\\share\\x", true, L"\\\\server\\share\\x"},
        {L"\\\\.\\UNC\\server\\share", true, L"\\\\server\\share"},
        {L"\\\\?\\unc/server", true, L"\\\\server"},
        // A volume, a pipe, an empty share: no folder's path.
        {L"\\\\?\\C:", true, L"\\\\?\\C:"},
        {L"\\\\.\\C:", true, L"\\\\.\\C:"},
        {L"\\\\?\\C:Apps", true, L"\\\\?\\C:Apps"},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Apps", true,
         L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Apps"},
        {L"\\\\.\\pipe\\Apps", true, L"\\\\.\\pipe\\Apps"},
        {L"\\\\?\\UNC\\", true, L"\\\\?\\UNC\\"},
        // No prefix: as it stands.
        {L"C:\\Apps", false, L"C:\\Apps"},
        {L"\\\\server\\share", false, L"\\\\server\\share"},
        {L"\\\\?", false, L"\\\\?"},
        {L"", false, L""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(HasDevicePrefix(c.path), c.prefixed) << Narrow(c.path);
        EXPECT_EQ(WithoutDevicePrefix(c.path), c.plain) << Narrow(c.path);
    }
}

// Two names of a place compare in one form: a share's device path is that
// share, and a device path of no folder is never taken for a name below the
// current folder.
TEST(DevicePrefixTest, ComparablePathOfDevicePaths)
{
    const struct {
        std::wstring path;
        std::wstring comparable;
    } kCases[] = {
        {L"\\\\?\\C:\\Apps\\x\\", L"C:\\Apps\\x"},
        {L"\\\\.\\C:/Apps/x", L"C:\\Apps\\x"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"\\\\.\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Apps",
         L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Apps"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ComparablePath(c.path), c.comparable) << Narrow(c.path);
}

// A drive's root keeps its separator in either form: without it the text
// names the drive's current folder, or the volume itself.
TEST(TrailingSeparatorsTest, RootKeepsItsSeparator)
{
    const struct {
        std::wstring path;
        std::wstring stripped;
        std::wstring keepingRoot;
    } kCases[] = {
        {L"C:\\Apps\\", L"C:\\Apps", L"C:\\Apps"},
        {L"C:\\Apps\\/\\", L"C:\\Apps", L"C:\\Apps"},
        {L"C:\\Apps", L"C:\\Apps", L"C:\\Apps"},
        {L"C:\\", L"C:", L"C:\\"},
        {L"C:", L"C:", L"C:\\"},
        {L"\\\\?\\C:\\", L"\\\\?\\C:", L"\\\\?\\C:\\"},
        {L"\\\\?\\C:\\Apps\\", L"\\\\?\\C:\\Apps", L"\\\\?\\C:\\Apps"},
        {L"\\\\server\\share\\", L"\\\\server\\share", L"\\\\server\\share"},
        {L"\\", L"", L""},
        {L"", L"", L""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(WithoutTrailingSeparators(c.path), c.stripped) << Narrow(c.path);
        EXPECT_EQ(WithoutTrailingSeparatorsKeepingRoot(c.path), c.keepingRoot) << Narrow(c.path);
    }
}

TEST(TrailingSeparatorsTest, NarrowPathLosesEveryTrailingSeparator)
{
    const struct {
        std::string path;
        std::string stripped;
    } kCases[] = {
        {"C:/Apps/", "C:/Apps"},
        {"C:\\Apps\\/", "C:\\Apps"},
        {"C:/Apps", "C:/Apps"},
        {"C:/", "C:"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(WithoutTrailingSeparatorsA(c.path), c.stripped) << c.path;
}

// The folder that holds a name, for the steps that open the folder and reach
// the name inside it: a drive's root is a folder that can be opened.
TEST(SplitParentAndNameTest, FolderAndName)
{
    const struct {
        std::wstring path;
        std::wstring parent;
        std::wstring name;
    } kCases[] = {
        {L"C:\\Apps\\Dazad", L"C:\\Apps", L"Dazad"},
        {L"C:\\Dazad", L"C:\\", L"Dazad"},
        {L"\\\\?\\C:\\Dazad", L"\\\\?\\C:\\", L"Dazad"},
        {L"\\\\?\\C:\\Apps\\Dazad", L"\\\\?\\C:\\Apps", L"Dazad"},
        {L"\\\\server\\share\\Dazad", L"\\\\server\\share", L"Dazad"},
        {L"C:\\Apps\\", L"C:\\Apps", L""},
        // Names below a folder.
        {L"plugins\\dazad\\note.txt", L"plugins\\dazad", L"note.txt"},
        {L"note.txt", L"", L"note.txt"},
        {L"", L"", L""},
    };
    for (const auto& c : kCases) {
        std::wstring parent = L"left over";
        std::wstring name = L"left over";
        SplitParentAndName(c.path, parent, name);
        EXPECT_EQ(parent, c.parent) << Narrow(c.path);
        EXPECT_EQ(name, c.name) << Narrow(c.path);
    }
}

// A path past MAX_PATH still names the same file: a drive's path and a
// share's get the long form of each, and a path that has a device prefix,
// or is short enough, stays as it is.  A short path that merely looks like
// a share's is never rewritten.
TEST(LongPathFormTest, OnlyALongPlainPathGetsTheLongForm)
{
    const std::wstring tail(MAX_PATH, L'a');
    const struct {
        std::wstring path;
        std::wstring form;
    } kCases[] = {
        {L"C:\\Apps\\x", L"C:\\Apps\\x"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {L"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
        {L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {L"\\\\?\\UNC\\server\\" + tail, L"\\\\?\\UNC\\server\\" + tail},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(LongPathForm(c.path), c.form) << Narrow(c.path.substr(0, 24));
}

// Names joined below a folder or onto a path: one backslash between them
// at any length, none more after a root's, and an empty part adds nothing.
TEST(JoinNamesTest, OneSeparatorBetweenNamesAtAnyLength)
{
    const std::wstring tail(MAX_PATH, L'a');
    const struct {
        std::wstring first;
        std::wstring second;
        std::wstring joined;
    } kCases[] = {
        {L"a\\b", L"c", L"a\\b\\c"},
        {L"C:\\", L"Apps", L"C:\\Apps"},
        {L"", L"c", L"c"},
        {L"a", L"", L"a"},
        {L"C:\\" + tail, L"x", L"C:\\" + tail + L"\\x"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(JoinNames(c.first, c.second), c.joined) << Narrow(c.first.substr(0, 24));
}
