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
